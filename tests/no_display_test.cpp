// Without a display the game must say so in one line and stop, not crash.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/app.h"
#include "engine/test_driver.h"

namespace {

TEST(NoDisplay, OpeningTheApplicationFailsWithAClearError) {
    // Before the engine starts any thread of its own.
    unsetenv("DISPLAY");          // NOLINT(concurrency-mt-unsafe)
    unsetenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    try {
        engine::drive_next_application({.hidden = true});
        engine::open_application({});
        // Reached only if opening succeeds; FAIL() records the failure and returns from the test.
        FAIL() << "opened without a display";
    } catch (const engine::StartupError& error) {
        EXPECT_NE(std::string(error.what()).find("no display"), std::string::npos) << error.what();
    }
    // A failed opening must leave no half-open application behind.
    EXPECT_FALSE(engine::application_open());
}

TEST(NoDisplay, TheGameExitsWithStatusOneAndOneLine) {
    // The variables are removed for the child itself, so this test does not depend on the one
    // above having run. popen() reads only standard output, hence 2>&1 for the error line.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " MVX_GAME_BINARY " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), int(buffer.size()), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Newlines are counted in the joined output, as fgets() hands over a line longer than 511
    // characters in pieces.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(output.rfind("morvinox: ", 0), 0u) << output;
}

}  // namespace
