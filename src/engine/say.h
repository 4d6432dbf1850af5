#pragma once
// Private to src/engine: how the engine speaks to the player, in one line on standard error each,
// behind the program's name (AppSettings::name), as a command-line tool's messages are.

namespace engine::detail {

[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

}  // namespace engine::detail
