// The software renderer's threads, for the screens a desk may have and the processors a machine
// may give the game.

#include "engine/logic/renderer_threads.h"

#include <gtest/gtest.h>

namespace {

TEST(SoftwareRendererThreads, AsManyAsTheLargestScreenNeedsAndTheMachineHas) {
    struct Case {
        const char* desk;
        long long pixels;
        int processors, threads;
    };
    const Case table[] = {
        {"a 1280x720 screen, 16 processors", 1280LL * 720, 16, 2},
        {"a 1920x1080 monitor, 16 processors", 1920LL * 1080, 16, 5},
        {"a 2560x1440 monitor, 16 processors", 2560LL * 1440, 16, 8},
        {"a 3840x2160 monitor, 16 processors", 3840LL * 2160, 16, 16},
        {"a 3840x2160 monitor, 32 processors", 3840LL * 2160, 32, 17},
        {"a 1920x1080 monitor, 2 processors", 1920LL * 1080, 2, 2},
        {"the Pi's 800x480 touchscreen, 4 processors", 800LL * 480, 4, 2},
        {"one processor", 1920LL * 1080, 1, 1},
        {"a screen of no size (none read), 8 processors", 0, 8, 2},
    };
    for (const Case& c : table)
        EXPECT_EQ(engine::software_renderer_threads(c.pixels, c.processors), c.threads) << c.desk;
}

}  // namespace
