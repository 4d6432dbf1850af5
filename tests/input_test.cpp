#include "engine/sound.h"
#include "game_fixture.h"

namespace mvx_test {
namespace {

using Input = Game;

TEST_F(Input, EachStateBindsExactlyItsCommands) {
    struct Case {
        const char* event;
        bool game_over;
        bool shoots, quits, restarts;
    };
    const Case table[] = {
        {"left mouse down", false, true, false, false},
        {"left mouse down", true, false, false, false},
        {"escape", false, false, true, false},
        {"escape", true, false, true, false},
        {"r", false, false, false, false},
        {"r", true, false, false, true},
        {"R", true, false, false, false},
        {"Escape", false, false, false, false},
        {"left mouse up", false, false, false, false},
        {"right mouse down", false, false, false, false},
        {"left mouse down ", false, false, false, false},
        {"", true, false, false, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string("'") + c.event + "'" + (c.game_over ? " in game over" : " while playing"));
        engine::close_application();
        engine::drive_next_application({.width = 1280, .height = 720, .hidden = true});
        mvx::start_up();
        if (c.game_over) lose();
        const long sounds = engine::sounds_played();
        mvx::input(c.event);
        EXPECT_EQ(engine::sounds_played() - sounds, c.shoots ? 1 : 0);
        EXPECT_EQ(engine::quit_requested(), c.quits);
        EXPECT_EQ(mvx::player_hp, c.game_over && !c.restarts ? 0 : 100);
    }
}

TEST_F(Input, RestartThenAClickFiresInTheNewGame) {
    lose();
    const long sounds = engine::sounds_played();
    mvx::input("r");
    mvx::input("left mouse down");
    EXPECT_EQ(mvx::player_hp, 100);
    EXPECT_EQ(engine::sounds_played(), sounds + 1);
    mvx::input("r");
    EXPECT_EQ(mvx::player_hp, 100) << "a second r plays on";
}

TEST_F(Input, EscapeEndsTheFrameLoop) {
    engine::inject_input("escape");
    EXPECT_EQ(engine::run(), 0);
}

}  // namespace
}  // namespace mvx_test
