// Where the window opens on screens of every kind: the Raspberry Pi's touchscreen to a scaled
// 4K desktop, with panels and title bars, and on screens too small for the game.

#include "engine/window_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::FrameExtents;
using engine::ScreenRect;

struct Screen {
    const char* name;
    ScreenRect usable;
    double dots_per_inch;
    FrameExtents frame;
    ScreenRect client;  // where the game's picture should be
};

const FrameExtents no_frame{};
const FrameExtents title_bar{1, 1, 24, 4};

const Screen screens[] = {
    {"1920x1080 at 96 dpi", {0, 0, 1920, 1080}, 96, no_frame, {320, 180, 1280, 720}},
    {"a bare 1280x720 X server", {0, 0, 1280, 720}, 96, no_frame, {0, 0, 1280, 720}},
    {"the Pi's 800x480 touchscreen", {0, 0, 800, 480}, 96, no_frame, {0, 15, 800, 450}},
    {"800x480 with a title bar", {0, 0, 800, 480}, 96, title_bar, {1, 25, 798, 449}},
    {"1366x768 with a 32-pixel panel at the bottom", {0, 0, 1366, 736}, 96, no_frame, {43, 8, 1280, 720}},
    {"1366x768 with a panel and a title bar", {0, 0, 1366, 736}, 96, title_bar, {54, 24, 1258, 708}},
    {"1366x768 with a panel at the top", {0, 28, 1366, 740}, 96, no_frame, {43, 38, 1280, 720}},
    {"3840x2160 scaled twice", {0, 0, 3840, 2160}, 192, no_frame, {640, 360, 2560, 1440}},
    {"3840x2160 at 96 dpi", {0, 0, 3840, 2160}, 96, no_frame, {1280, 720, 1280, 720}},
    {"2560x1440 scaled 1.5 times, with a title bar", {0, 0, 2560, 1440}, 144, title_bar, {320, 190, 1920, 1080}},
    {"1920x1080 scaled 1.5 times, which it fills", {0, 0, 1920, 1080}, 144, no_frame, {0, 0, 1920, 1080}},
    {"a portrait 1080x1920", {0, 0, 1080, 1920}, 96, no_frame, {0, 656, 1080, 608}},
    {"a second screen to the right", {1920, 0, 1280, 1024}, 96, no_frame, {1920, 152, 1280, 720}},
    {"a 480x320 screen, smaller than the game is readable at", {0, 0, 480, 320}, 96, no_frame, {0, 25, 480, 270}},
    {"a missing or nonsensical Xft.dpi counts as 96", {0, 0, 1920, 1080}, 0, no_frame, {320, 180, 1280, 720}},
};

TEST(WindowFit, OpensInsideTheFreeAreaOfEveryScreenAndCentredThere) {
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        const engine::WindowPlacement p =
            engine::place_window(s.usable, engine::desktop_scale(s.dots_per_inch), s.frame);
        EXPECT_EQ(p.client.x, s.client.x);
        EXPECT_EQ(p.client.y, s.client.y);
        EXPECT_EQ(p.client.width, s.client.width);
        EXPECT_EQ(p.client.height, s.client.height);
        // The frame round it, title bar and all, stays inside the free area.
        EXPECT_GE(p.frame.x, s.usable.x);
        EXPECT_GE(p.frame.y, s.usable.y);
        EXPECT_LE(p.frame.x + p.frame.width, s.usable.x + s.usable.width);
        EXPECT_LE(p.frame.y + p.frame.height, s.usable.y + s.usable.height);
        EXPECT_EQ(p.frame.width, p.client.width + s.frame.left + s.frame.right);
        // 16:9 to the pixel.
        EXPECT_NEAR(p.client.height, p.client.width * 9.0 / 16.0, 1.0);
    }
}

// A window is not made smaller than the game is readable at, except where the screen is.
TEST(WindowFit, TheSmallestWindowIsTheReadableOneOrTheScreen) {
    const auto on = [](ScreenRect usable) { return engine::place_window(usable, 1, {}); };
    EXPECT_EQ(on({0, 0, 1920, 1080}).min_width, 640);
    EXPECT_EQ(on({0, 0, 1920, 1080}).min_height, 360);
    const engine::WindowPlacement small = on({0, 0, 480, 320});
    EXPECT_EQ(small.min_width, 480);
    EXPECT_EQ(small.min_height, 270);
}

// A size asked for (the tests' and the benchmarks' 1280x720) is kept as it is.
TEST(WindowFit, ASizeAskedForIsKeptWhateverTheScreen) {
    for (const ScreenRect usable : {ScreenRect{0, 0, 800, 480}, ScreenRect{0, 0, 3840, 2160}}) {
        const engine::WindowPlacement p = engine::place_window(usable, 2, {}, 1280, 720);
        EXPECT_EQ(p.client.width, 1280);
        EXPECT_EQ(p.client.height, 720);
        EXPECT_GE(p.client.x, 0);
        EXPECT_GE(p.client.y, 0);
    }
}

}  // namespace
