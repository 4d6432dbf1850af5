#include <chrono>

#include "game_fixture.h"

#include "engine/sound.h"

namespace engine {
inline void PrintTo(const DrawingCounts& c, std::ostream* out) {
    *out << c.fonts << " fonts, " << c.textures << " textures of " << c.texture_bytes << " bytes, " << c.materials
         << " materials, " << c.render_targets << " render targets, " << c.depth_buffers << " depth buffers";
}
}  // namespace engine

namespace mvx_test {
namespace {

using Window = Game;
using WindowOnEachRenderer = GameOnEachRenderer;
ON_EACH_RENDERER(WindowOnEachRenderer);

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
    void add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++count;
    }
    double centre_x() const { return (x0 + x1) / 2.0; }
};

template <class Pred>
Box find_pixels(const engine::Image& f, int y_from, int y_to, Pred pred, int x_to = 1 << 30) {
    Box box;
    for (int y = y_from; y < y_to; ++y)
        for (int x = 0; x < std::min(f.width, x_to); ++x)
            if (pred(f.at(x, y, 0), f.at(x, y, 1), f.at(x, y, 2))) box.add(x, y);
    return box;
}

TEST_P(WindowOnEachRenderer, OtherSizesKeepTheHudLayoutAndAnUnstretchedView) {
    clear_field();
    place_enemy({0, 1, 8});  // 1 wide, 2 tall, straight ahead
    mvx::gun.set_enabled(false);
    for (const auto& [w, h] : {std::pair{960, 720}, {1152, 720}, {1680, 720}, {1280, 720}, {1600, 900}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::resize_window(w, h);
        step(0, 2, true);
        const engine::Image f = engine::capture_frame();
        ASSERT_EQ(f.width, w);
        ASSERT_EQ(f.height, h);
        const Box title =
            find_pixels(f, 0, h / 8, [](int r, int g, int b) { return b > 200 && g > 90 && g < 170 && r < 60; });
        ASSERT_GT(title.count, 100);
        EXPECT_NEAR(title.centre_x(), w / 2.0, 3);
        EXPECT_GT(title.y0, 0);
        // The left half: the exit button's caption is white too.
        const Box counters =
            find_pixels(f, 0, h / 4, [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; }, w / 2);
        ASSERT_GT(counters.count, 100);
        EXPECT_GT(counters.x0, 0) << "inside the left edge";
        EXPECT_LT(counters.x1, w / 4) << "near the upper-left corner";
        const Box enemy = find_pixels(f, h / 4, h, [](int r, int g, int b) { return r > 120 && g < 60 && b < 60; });
        ASSERT_GT(enemy.count, 100);
        const double aspect = double(enemy.y1 - enemy.y0 + 1) / double(enemy.x1 - enemy.x0 + 1);
        EXPECT_NEAR(aspect, 2 * 8 / 7.5, 0.15) << "a 1 by 2 box seen square-on keeps its shape";
        EXPECT_NEAR(enemy.centre_x(), w / 2.0, 2);
    }
}

// The button sits in the top-right corner, wherever that is after a resize, and only a click
// with the pointer free reaches it: during play a click is a shot.
TEST_F(Window, TheExitButtonQuitsWhenClickedWithThePointerFree) {
    engine::resize_window(960, 720);
    step(0, 1, true);
    const engine::Image f = engine::capture_frame();
    const int bx = 960 - 10, by = 9;  // inside the button, clear of its caption
    EXPECT_GT(int(f.at(bx, by, 2)), int(f.at(bx, by, 1)) + 10) << "the button's blue-grey, not the sky";
    EXPECT_LT(int(f.at(bx, by, 2)), 170);

    const auto sounds = engine::sounds_played();
    engine::inject_click(bx, by);
    EXPECT_FALSE(engine::quit_requested());
    EXPECT_EQ(engine::sounds_played() - sounds, 1) << "while playing, the click fires";

    lose();
    ASSERT_FALSE(engine::mouse_held());
    engine::inject_click(480, 360);
    engine::inject_click(960 - 120, by);
    EXPECT_FALSE(engine::quit_requested()) << "clicks beside the button";
    engine::inject_click(bx, by);
    EXPECT_TRUE(engine::quit_requested());
}

TEST_F(Window, TheFrameRateCounterReadsTheRateOfTheFramesDrawn) {
    EXPECT_EQ(engine::frame_rate_caption(), "FPS: --");
    step(1.0 / 50, 40, true);
    EXPECT_EQ(engine::frame_rate_caption(), "FPS: 50");
    step(1.0 / 25, 20, true);
    EXPECT_EQ(engine::frame_rate_caption(), "FPS: 25");
    step(1.0 / 10, 20, false);
    EXPECT_EQ(engine::frame_rate_caption(), "FPS: 25") << "frames not drawn are not counted";
}

TEST_F(Window, FocusLostReleasesTheMouseAndFocusRegainedLocksItOnlyWhilePlaying) {
    EXPECT_TRUE(engine::mouse_held());
    engine::inject_focus(false);
    EXPECT_FALSE(engine::mouse_held());
    engine::inject_input("w");
    engine::inject_focus(false);
    step(0.5);
    expect_near(mvx::player.position(), {0, 0, 0}, 1e-9);
    engine::inject_focus(true);
    EXPECT_TRUE(engine::mouse_held());
    lose();
    engine::inject_focus(false);
    engine::inject_focus(true);
    EXPECT_FALSE(engine::mouse_held());
}

bool overlap(engine::PixelBox a, engine::PixelBox b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// The frame-rate counter and the exit button are sized like the HUD, from the largest 16:9 area in
// the window: from a small window to a 4K one, each keeps its share, inside the window and clear
// of the counters and the title.
TEST_P(WindowOnEachRenderer, TheExtrasKeepTheirShareOfTheWindowAtAnySize) {
    double button_share = 0, counter_share = 0;
    for (const auto& [w, h] : {std::pair{1280, 720},
                               {320, 180},
                               {640, 360},
                               {1920, 1080},
                               {3840, 2160},
                               {960, 720},
                               {1680, 720},
                               {400, 900}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::resize_window(w, h);
        step(0, 1, true);
        const double area = std::min(double(h), w * 9.0 / 16.0);
        const engine::PixelBox button = engine::exit_button_box(), counter = engine::frame_rate_counter_box();
        for (const engine::PixelBox& box : {button, counter}) {
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.left + box.width, w);
            EXPECT_LE(box.top + box.height, h);
            for (const engine::HudText& text : {mvx::title_text, mvx::hp_text, mvx::score_text})
                EXPECT_FALSE(overlap(box, engine::box(text))) << "covers the text \"" << engine::text(text) << "\"";
        }
        EXPECT_FALSE(overlap(button, counter));
        if (button_share == 0) {
            button_share = button.width / area;
            counter_share = counter.height / area;
        }
        // Whole pixels of text make small windows a little coarser.
        const double tolerance = area < 300 ? 0.3 : 0.12;
        EXPECT_NEAR(button.width / area, button_share, button_share * tolerance);
        EXPECT_NEAR(counter.height / area, counter_share, counter_share * tolerance);
        // What is drawn there is the button: blue-grey, not the sky around it.
        const engine::Image frame = engine::capture_frame();
        const int x = button.left + 1, y = button.top + 1;
        EXPECT_GT(int(frame.at(x, y, 2)), int(frame.at(x, y, 1)));
        EXPECT_LT(int(frame.at(x, y, 2)), 170);
    }
}

// A player who leaves the game open all evening takes its window through every size and back.
// What the engine holds for drawing must level off: back at its own size after any number of
// sizes, it holds what it held after one trip to 1920x1080 and back, the fonts of two window
// sizes, whatever the game shows meanwhile.
TEST_P(WindowOnEachRenderer, WhatItHoldsForDrawingLevelsOffThroughResizes) {
    struct Situation {
        const char* name;
        double view_scale;
        void (*set_up)();
    };
    const Situation situations[] = {
        {"in play", 1, [] {}},
        {"the view drawn at 0.6 of the window", 0.6, [] {}},
        {"paused", 1, [] { engine::inject_focus(false); }},
        {"after a game over", 1, [] { lose(); }},
    };
    // Frames of no time, so that nothing spawns and what is counted is the window's doing.
    const auto at_size = [](int width, int height) {
        engine::resize_window(width, height);
        step(0, 1, true);
    };
    // Heights from the smallest to past a 1080p screen, in shapes from tall to wide; the second
    // spell goes through sizes the first did not. Each ends with full screen and back.
    const auto spell = [&](int offset) {
        for (int i = 0; i < 24; ++i) at_size(480 + (i * 373 + offset) % 1900, 270 + (i * 149 + offset) % 1100);
        at_size(1920, 1080);
        at_size(1280, 720);
    };
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.name);
        open_game(driver_settings());
        engine::hold_view_scale(situation.view_scale);
        situation.set_up();
        step(0, 2, true);
        const engine::DrawingCounts one_size = engine::drawing_counts();
        at_size(1920, 1080);
        at_size(1280, 720);
        const engine::DrawingCounts two_sizes = engine::drawing_counts();
        EXPECT_LE(two_sizes.fonts, 2 * one_size.fonts);
        spell(0);
        EXPECT_EQ(engine::drawing_counts(), two_sizes) << "after the first spell";
        spell(50);
        EXPECT_EQ(engine::drawing_counts(), two_sizes) << "after the second";
        engine::hold_view_scale(1);
        step(0, 1, true);
        EXPECT_EQ(engine::drawing_counts().render_targets, 1) << "the window's alone, the view at full size";
    }
}

// The player's own keys for full screen, F11 and Alt+Enter: the window covers its screen and
// comes back as it was, the mouse held while playing and free after a game over. With no window
// manager, as on this test's display (1920x1200), the window does it by itself.
TEST(FullScreen, F11AndAltEnterCoverTheScreenAndComeBackAsTheWindowWas) {
    open_game({.width = 1280, .height = 720});
    const auto drawn_after = [](const char* key, bool alt) {
        engine::inject_key(key, alt);
        engine::Image frame;
        for (int i = 0; i < 50; ++i) {  // until the X server has resized the window
            engine::step_frame(0, true);
            frame = engine::capture_frame();
            if (frame.width != 1280 && engine::fullscreen()) break;
            if (frame.width == 1280 && !engine::fullscreen()) break;
        }
        return frame;
    };
    for (const auto& [key, alt] : {std::pair{"F11", false}, {"Return", true}, {"Keypad Enter", true}}) {
        SCOPED_TRACE(key);
        const engine::Image full = drawn_after(key, alt);
        EXPECT_TRUE(engine::fullscreen());
        EXPECT_EQ(full.width, 1920);
        EXPECT_EQ(full.height, 1200);
        EXPECT_TRUE(engine::mouse_held());
        const engine::Image back = drawn_after(key, alt);
        EXPECT_FALSE(engine::fullscreen());
        EXPECT_EQ(back.width, 1280);
        EXPECT_EQ(back.height, 720);
        EXPECT_TRUE(engine::mouse_held());
    }
    engine::inject_key("Return");
    EXPECT_FALSE(engine::fullscreen()) << "Enter alone is no one's full screen";
    mvx::player_hp = 10;
    mvx::damage_player(10);
    ASSERT_FALSE(engine::mouse_held());
    EXPECT_EQ(drawn_after("F11", false).width, 1920);
    EXPECT_FALSE(engine::mouse_held()) << "after a game over the pointer stays free";
    EXPECT_EQ(drawn_after("F11", false).width, 1280);
    EXPECT_FALSE(engine::mouse_held());
    engine::close_application();
}

// The software renderer draws a small window hundreds of times a second: the loop must hold it to
// the display's refresh, 60 a second where the display does not say (as under Xvfb), even though
// that driver does not wait for the display, so that no frame is drawn that no one sees.
TEST(Pacing, ASmallWindowDrawsNoFasterThanTheDisplayRefreshes) {
    open_game({.width = 320, .height = 180});
    static int frames = 0;
    static std::chrono::steady_clock::time_point first;
    engine::set_hooks(
        [] {
            const auto now = std::chrono::steady_clock::now();
            if (frames++ == 0) first = now;
            if (now - first >= std::chrono::milliseconds(1500)) engine::quit();
        },
        nullptr);
    engine::run();
    engine::close_application();
    // 1.5 s at 60 a second, and the frame that ends it.
    EXPECT_LE(frames, 91);
    EXPECT_GE(frames, 10) << "the loop ran";
}

}  // namespace
}  // namespace mvx_test
