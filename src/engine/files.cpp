// Where the engine finds what it reads: the game's files, Ogre's render systems and the typeface,
// each found from the program's own folder, never from the working folder, so the game runs from
// anywhere. An installed game (games/ or bin/ under a prefix) finds its files in share/ beside that
// folder; a build tree, and an unpacked portable folder, keep them beside the program.

#include <string>
#include <system_error>

#include "internal.h"

namespace engine::detail {

std::filesystem::path program_folder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : exe.parent_path();
}

std::filesystem::path data_file(const std::string& relative_path) {
    const std::filesystem::path folder = program_folder();
    std::filesystem::path beside = folder / relative_path;
    const std::string& data_folder = engine().settings.data_folder;
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error) || data_folder.empty()) return beside;
    const auto installed = folder.parent_path() / "share" / data_folder / relative_path;
    return std::filesystem::is_regular_file(installed, error) ? installed : beside;
}

// The build names the folder: the system's, where Ogre was found, or one under the program's own
// (a portable build's lib/OGRE).
std::filesystem::path ogre_plugin_folder() {
    const std::filesystem::path folder = MVX_OGRE_PLUGIN_DIR;
    return folder.is_absolute() ? folder : program_folder() / folder;
}

std::string plugin_file(const RendererRow& row) {
    return plugin_library_file((ogre_plugin_folder() / row.plugin).string());
}

// The game's own copy where it carries one (fonts/ beside the program, or in its data folder), else
// the system's, where the build found it.
std::filesystem::path typeface_file() {
    const std::filesystem::path system = MVX_FONT_FILE;
    const std::filesystem::path own = data_file("fonts/" + system.filename().string());
    std::error_code error;
    return std::filesystem::is_regular_file(own, error) ? own : system;
}

}  // namespace engine::detail
