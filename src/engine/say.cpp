// How the engine speaks to the player: one line on standard error, behind the program's name.

#include "say.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "internal.h"

namespace engine::detail {

void say(const char* format, ...) {
    const Engine* e = engine_if_open();
    std::string line =
        (e && !e->settings.name.empty() ? e->settings.name : std::string(program_invocation_short_name)) + ": ";
    va_list arguments;
    va_start(arguments, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    line += text;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace engine::detail
