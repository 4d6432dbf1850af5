// The game's real start-up and frame loop in a shown window, with the roster filled to ten
// enemies that stand still, so every frame draws the same scene as the reference does.
//   mvx_still_game [frames]   (2000 unless given)
// MVX_RENDERER=gl3|gles3|gl2|gles2 forces a renderer row, as the test driver can; the report is
// then named still_game_<row>. The game itself reads no such variable.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core/game.h"
#include "engine/app.h"
#include "frame_stats.h"
#include "world/world.h"

namespace {

mvx_bench::FrameStats* stats = nullptr;

// Stands in for the game's update hook, so the enemies stay put. Every call but the first
// comes just after a frame has been drawn and swapped.
void count_frame() {
    static bool first_call = true;
    if (first_call) {
        first_call = false;
        return;
    }
    if (!stats->frame_done()) engine::quit();
}

engine::Renderer renderer_asked(std::string_view name) {
    using engine::Renderer;
    for (const auto& [row, row_name] : {std::pair{Renderer::gl3, "gl3"},
                                        {Renderer::gles3, "gles3"},
                                        {Renderer::gl2, "gl2"},
                                        {Renderer::gles2, "gles2"}})
        if (name == row_name) return row;
    return Renderer::automatic;
}

}  // namespace

int main(int argc, char** argv) {
    mvx_bench::FrameStats frame_stats(mvx_bench::frames_argument(argc, argv, 2000));
    stats = &frame_stats;
    const char* row = std::getenv("MVX_RENDERER");  // NOLINT(concurrency-mt-unsafe): before any thread
    const engine::Renderer renderer = renderer_asked(row ? row : "");
    const std::string name = renderer == engine::Renderer::automatic ? "still_game" : std::string("still_game_") + row;
    try {
        mvx::start_up({.width = 1280, .height = 720, .vsync = false, .paced = false, .renderer = renderer});
        while (mvx::enemies.size() < std::size_t(mvx::max_enemies)) mvx::spawn_enemy();
        const engine::Vec3 centre = mvx::player.position();
        for (std::size_t i = 0; i < mvx::enemies.size(); ++i) {
            // In front of the player, as spawns are, and out of striking range.
            const double a = (-70 + 140 * double(i) / double(mvx::enemies.size() - 1)) * 3.14159265358979 / 180;
            mvx::enemies[i].object.set_position({centre.x + 25 * std::sin(a), 1, centre.z + 25 * std::cos(a)});
        }
        engine::set_hooks(count_frame, nullptr);
        engine::run();
        frame_stats.report(name.c_str());
        engine::close_application();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mvx_still_game: %s\n", error.what());
        engine::close_application();
        return 1;
    }
}
