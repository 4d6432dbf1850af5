// Where the window opens on screens of every kind: the Raspberry Pi's touchscreen to a scaled
// 4K desktop, with panels and title bars, and on screens too small for the game.

#include "engine/logic/window_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// Desks of two monitors, as RandR reports them: a 1920x1080 monitor and a 1366x768 laptop screen
// beside it or below it, on one X screen.
using engine::Monitor;
const Monitor monitor{{0, 0, 1920, 1080}, true};
const Monitor laptop_beside{{1920, 0, 1366, 768}, false};
const Monitor laptop_below{{0, 1080, 1366, 768}, false};

TEST(WindowFit, OpensWhollyOnTheMonitorUnderThePointerOrElseThePrimaryOne) {
    struct Case {
        const char* name;
        std::vector<Monitor> monitors;
        int pointer_x, pointer_y;
        std::optional<ScreenRect> work_area;  // over the whole X screen, as EWMH has it
        ScreenRect client;
    };
    const Case desks[] = {
        {"pointer on the laptop beside", {monitor, laptop_beside}, 2500, 300, {}, {1963, 24, 1280, 720}},
        {"pointer on the monitor", {monitor, laptop_beside}, 100, 100, {}, {320, 180, 1280, 720}},
        {"pointer on the laptop below", {monitor, laptop_below}, 10, 1500, {}, {43, 1104, 1280, 720}},
        // Below the laptop beside, on neither: the primary monitor.
        {"pointer in the dead corner", {laptop_beside, monitor}, 3000, 1000, {}, {320, 180, 1280, 720}},
        // A window manager's work area spans every monitor; on each it is that monitor, less panels.
        {"a work area over both",
         {monitor, laptop_beside},
         2500,
         300,
         ScreenRect{0, 0, 3286, 1080},
         {1963, 24, 1280, 720}},
        {"a panel along the whole bottom",
         {monitor, laptop_below},
         10,
         1500,
         ScreenRect{0, 0, 1920, 1816},
         {43, 1088, 1280, 720}},
    };
    for (const Case& c : desks) {
        SCOPED_TRACE(c.name);
        const ScreenRect usable = engine::free_area(
            engine::monitor_for_opening(c.monitors, c.pointer_x, c.pointer_y).value_or(ScreenRect{}), c.work_area);
        const engine::WindowPlacement p = engine::place_window(usable, 1, {});
        EXPECT_EQ(p.client, c.client);
        EXPECT_TRUE(engine::wholly_on_a_monitor(c.monitors, p.frame));
    }
    EXPECT_FALSE(engine::monitor_for_opening(std::vector<Monitor>{}, 0, 0))
        << "no monitors: the one screen, as SDL has it";
}

TEST(WindowFit, AWindowIsOnTheMonitorThatHoldsMostOfItOrTheNearest) {
    const std::vector<Monitor> desk{monitor, laptop_beside};
    // Across the seam: where most of it is.
    EXPECT_EQ(engine::monitor_holding(desk, {1003, 187, 1280, 720}), monitor.area);
    EXPECT_EQ(engine::monitor_holding(desk, {1700, 100, 1280, 720}), laptop_beside.area);
    // Off every monitor, as a laptop's screen that is gone leaves it: the nearest.
    EXPECT_EQ(engine::monitor_holding(std::vector<Monitor>{monitor}, {2000, 100, 1280, 720}), monitor.area);
    EXPECT_EQ(engine::monitor_holding(desk, {2500, 900, 400, 100}), laptop_beside.area);
    EXPECT_FALSE(engine::monitor_holding(std::vector<Monitor>{}, {0, 0, 10, 10}));
}

TEST(WindowFit, AWindowLeftOffTheMonitorsMovesWhollyOntoOneAsLittleAsItMust) {
    // The laptop beside is gone: its window, 1280x720 with a title bar, comes onto the monitor.
    const FrameExtents frame = title_bar;
    const engine::WindowPlacement back = engine::move_into(monitor.area, {1963, 48, 1280, 720}, frame, 1);
    EXPECT_EQ(back.client, (ScreenRect{639, 48, 1280, 720}));
    EXPECT_TRUE(engine::wholly_on_a_monitor(std::vector<Monitor>{monitor}, back.frame));
    // Too large for what remains: as large as it lets it be, as at an opening there.
    const engine::WindowPlacement shrunk = engine::move_into(laptop_beside.area, {0, 0, 1920, 1080}, frame, 1);
    EXPECT_LE(shrunk.frame.width, laptop_beside.area.width);
    EXPECT_LE(shrunk.frame.height, laptop_beside.area.height);
    EXPECT_TRUE(engine::wholly_on_a_monitor(std::vector<Monitor>{laptop_beside}, shrunk.frame));
}

}  // namespace
