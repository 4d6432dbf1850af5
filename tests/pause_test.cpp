// A game left alone waits: while the window is away mid-game, nothing in the game moves and no
// time passes for it; the player sees that it is paused, and play goes on where it stood.

#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/sound.h"
#include "game_fixture.h"

namespace mvx_test {
namespace {

using Pause = Game;
using PauseOnEachRenderer = GameOnEachRenderer;
ON_EACH_RENDERER(PauseOnEachRenderer);

// Everything a frame could change.
struct Snapshot {
    std::vector<Vec3> enemies;
    int hp = 0, score = 0;
    Vec3 gun;
    engine::SceneCounts counts;
    long sounds = 0;

    static Snapshot take() {
        Snapshot s{
            {}, mvx::player_hp, mvx::score, mvx::gun.position(), engine::scene_counts(), engine::sounds_played()};
        for (const mvx::Enemy& e : mvx::enemies) s.enemies.push_back(e.object.position());
        return s;
    }
};

void expect_same(const Snapshot& a, const Snapshot& b) {
    ASSERT_EQ(a.enemies.size(), b.enemies.size());
    for (std::size_t i = 0; i < a.enemies.size(); ++i) expect_near(a.enemies[i], b.enemies[i], 0);
    EXPECT_EQ(a.hp, b.hp);
    EXPECT_EQ(a.score, b.score);
    expect_near(a.gun, b.gun, 0);
    EXPECT_EQ(a.counts.objects, b.counts.objects);
    EXPECT_EQ(a.counts.tweens, b.counts.tweens);
    EXPECT_EQ(a.counts.pending_destructions, b.counts.pending_destructions);
    EXPECT_EQ(a.sounds, b.sounds);
}

TEST_F(Pause, AwayMidGameNothingMovesUntilThePlayerIsBack) {
    const struct {
        const char* way;
        void (*leave)();
        void (*come_back)();
    } ways[] = {
        {"focus lost", [] { engine::inject_focus(false); }, [] { engine::inject_focus(true); }},
        {"minimised", [] { engine::inject_minimised(true); }, [] { engine::inject_minimised(false); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        clear_field();
        mvx::player_hp = 100;
        for (int i = 0; i < 4; ++i) place_enemy({double(i) * 3 - 4, 1, 10 + double(i)});
        // A recoil, a hit's flash and a contact's flash under way: tweens and a delayed destruction.
        mvx::shoot();
        mvx::damage_player(10);
        step(0.02);
        const Snapshot before = Snapshot::take();
        ASSERT_GT(before.counts.tweens, 0);
        ASSERT_EQ(before.counts.pending_destructions, 1);

        way.leave();
        EXPECT_TRUE(engine::paused());
        step(1.0 / 60, 1800);            // half a minute away
        engine::inject_click(640, 360);  // a click on a window the player has left fires nothing
        step(1.0 / 60, 60, true);
        expect_same(before, Snapshot::take());

        way.come_back();
        EXPECT_FALSE(engine::paused());
        EXPECT_TRUE(engine::mouse_held());
        const Vec3 first = mvx::enemies[0].object.position();
        step(0.1);
        EXPECT_NEAR(mvx::distance_xz(first, mvx::enemies[0].object.position()), 0.15, 1e-9) << "walks again";
        EXPECT_EQ(engine::scene_counts().pending_destructions, 0) << "the flash went when its time was up";
        EXPECT_EQ(mvx::player_hp, 90);
    }
}

TEST_F(Pause, AtGameOverLeavingChangesNothing) {
    lose();
    step(0.2);
    engine::inject_focus(false);
    EXPECT_FALSE(engine::paused());
    step(1.0 / 60, 30, true);
    EXPECT_TRUE(engine::enabled(mvx::game_over_text));
    EXPECT_FALSE(engine::mouse_locked());
    engine::inject_focus(true);
    EXPECT_FALSE(engine::mouse_held());
    engine::inject_input("r");
    EXPECT_EQ(mvx::player_hp, 100) << "R still restarts";
}

// Of the pixels in a box, those that are near white.
int white_pixels(const engine::Image& frame, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += frame.at(x, y, 0) > 220 && frame.at(x, y, 1) > 220 && frame.at(x, y, 2) > 220;
    return n;
}

TEST_P(PauseOnEachRenderer, ThePausedPictureIsDimmedAndSaysSo) {
    clear_field();
    step(1.0 / 60, 1, true);
    const engine::Image playing = engine::capture_frame();
    engine::inject_focus(false);
    step(1.0 / 60, 1, true);
    const engine::Image paused = engine::capture_frame();
    // The sky above the HUD's title, and the field below the centre: about half as bright.
    for (const auto& [x, y] : {std::pair{100, 120}, std::pair{640, 600}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(paused.at(x, y, c), playing.at(x, y, c) / 2.0, 3);
    }
    // The word, white, across the middle of the window.
    EXPECT_EQ(white_pixels(playing, 440, 300, 840, 420), 0);
    EXPECT_GT(white_pixels(paused, 440, 300, 840, 420), 2000);
    EXPECT_EQ(white_pixels(paused, 0, 300, 440, 420), 0) << "centred";

    // A window resized while paused is drawn again, the mark laid out afresh for its size.
    engine::resize_window(960, 540);
    step(1.0 / 60, 1, true);
    const engine::Image resized = engine::capture_frame();
    ASSERT_EQ(resized.width, 960);
    EXPECT_GT(white_pixels(resized, 330, 225, 630, 315), 1000);
    EXPECT_EQ(white_pixels(resized, 0, 225, 330, 315), 0) << "centred";
    EXPECT_EQ(white_pixels(resized, 630, 225, 960, 315), 0) << "centred";
    engine::resize_window(1280, 720);

    engine::inject_focus(true);
    step(1.0 / 60, 1, true);
    const engine::Image back = engine::capture_frame();
    EXPECT_EQ(white_pixels(back, 440, 300, 840, 420), 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.at(100, 120, c), playing.at(100, 120, c), 1);
}

// The real frame loop: the window is away for two seconds in the middle of a run.
TEST(PausedLoop, SleepsAndCountsNoneOfTheTimeAway) {
    using clock = std::chrono::steady_clock;
    struct Frame {
        clock::time_point at;
        double frame_time, cpu;
    };
    static std::vector<Frame> frames;
    static std::thread comes_back;
    frames.clear();
    open_game();
    engine::set_hooks(
        [] {
            timespec cpu{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            frames.push_back({clock::now(), engine::frame_time(), double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9});
            mvx::update();
            if (frames.size() == 10) {
                engine::queue_focus_change(false);
                comes_back = std::thread([] {
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                    engine::queue_focus_change(true);
                });
            }
            if (frames.size() == 20) engine::quit();
        },
        mvx::input);
    engine::run();
    if (comes_back.joinable()) comes_back.join();
    engine::close_application();

    ASSERT_EQ(frames.size(), 20u);
    const Frame &left = frames[9], &back = frames[10];
    EXPECT_GE(back.at - left.at, std::chrono::milliseconds(1900)) << "no frame ran while away";
    EXPECT_LT(back.frame_time, 0.05) << "the first frame after it is an ordinary one";
    EXPECT_GT(back.frame_time, 0.005);
    // Sleeping, not spinning: a fraction of the two seconds of processor time.
    EXPECT_LT(back.cpu - left.cpu, 0.2);
    double played = 0;
    for (const Frame& f : frames) played += f.frame_time;
    EXPECT_LT(played, 1.0) << "none of the time away was counted";
}

}  // namespace
}  // namespace mvx_test
