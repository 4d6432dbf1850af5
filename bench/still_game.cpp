// The game's real start-up and frame loop in a shown window, with the roster filled to ten
// enemies that stand still, so every frame draws the same scene as the reference does.
//   mvx_still_game [frames]   (2000 unless given)
// MVX_RENDERER=gl3|gles3|gl2|gles2 forces a renderer row, as the test driver can; the report is
// then named still_game_<row>. MVX_WINDOW=WIDTHxHEIGHT opens a window of that size (1280x720
// unless given), and MVX_VIEW_SCALE=s holds the 3-D view at that share of it, as the test driver
// can; without it the game chooses, as it does in play, and the report says where it settled.
// MVX_PACED=1 paces the frames to the display as the game does; MVX_SETTLE_FRAMES=n leaves the
// first n frames out of the figures, so that they are of the scale settled on. The game itself
// reads no such variable.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core/game.h"
#include "engine/app.h"
#include "engine/test_driver.h"
#include "frame_stats.h"

namespace {

mvx_bench::FrameStats* stats = nullptr;
int frames_to_settle = 0;

// Stands in for the game's update hook, so the enemies stay put. Every call but the first
// comes just after a frame has been drawn and swapped.
void count_frame() {
    static bool first_call = true;
    if (first_call) {
        first_call = false;
        return;
    }
    if (frames_to_settle > 0) {
        --frames_to_settle;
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
    int width = 1280, height = 720;
    if (const char* size = std::getenv("MVX_WINDOW")) {  // NOLINT(concurrency-mt-unsafe): before any thread
        if (std::sscanf(size, "%dx%d", &width, &height) != 2 || width < 1 || height < 1) width = 1280, height = 720;
    }
    const char* held = std::getenv("MVX_VIEW_SCALE");  // NOLINT(concurrency-mt-unsafe): before any thread
    const std::string name = renderer == engine::Renderer::automatic ? "still_game" : std::string("still_game_") + row;
    try {
        const bool paced = std::getenv("MVX_PACED") != nullptr;     // NOLINT(concurrency-mt-unsafe): before any thread
        if (const char* settle = std::getenv("MVX_SETTLE_FRAMES"))  // NOLINT(concurrency-mt-unsafe): before any thread
            frames_to_settle = std::max(0, std::atoi(settle));
        engine::drive_next_application(
            {.width = width, .height = height, .vsync = false, .paced = paced, .renderer = renderer});
        mvx::start_up();
        if (held) engine::hold_view_scale(std::strtod(held, nullptr));
        while (mvx::enemies.size() < std::size_t(mvx::max_enemies)) mvx::spawn_enemy();
        const engine::Vec3 centre = mvx::player.position();
        for (std::size_t i = 0; i < mvx::enemies.size(); ++i) {
            // In front of the player, as spawns are, and out of striking range.
            const double a = (-70 + 140 * double(i) / double(mvx::enemies.size() - 1)) * 3.14159265358979 / 180;
            mvx::enemies[i].object.set_position({centre.x + 25 * std::sin(a), 1, centre.z + 25 * std::cos(a)});
        }
        engine::set_hooks(count_frame, nullptr);
        engine::run();
        frame_stats.report(name.c_str(), engine::view_scale());
        engine::close_application();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mvx_still_game: %s\n", error.what());
        engine::close_application();
        return 1;
    }
}
