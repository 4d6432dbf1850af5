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
        open_game();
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

// Keyboards of other layouts: a key walks by where it is, and reaches the game by what it prints.
TEST_F(Input, KeysWalkByTheirPlaceAndCommandByTheirLetter) {
    struct Case {
        const char* layout;
        const char* printed;  // what the key prints
        const char* place;    // the key a US keyboard has where it is
        Vec3 walked;          // in a second held, from heading 0; 5 units a second
        const char* heard;    // what the game hears of it
    };
    const Case table[] = {
        {"US", "w", "W", {0, 0, 5}, "w"},      {"AZERTY", "z", "W", {0, 0, 5}, "z"},
        {"AZERTY", "q", "A", {-5, 0, 0}, "q"}, {"AZERTY", "w", "Z", {}, "w"},
        {"QWERTZ", "y", "Z", {}, "y"},         {"Dvorak", ",", "W", {0, 0, 5}, ","},
        {"Dvorak", "o", "S", {0, 0, -5}, "o"}, {"Dvorak", "e", "D", {5, 0, 0}, "e"},
        {"Dvorak", "r", "O", {}, "r"},         {"any", "up", "Up", {0, 0, 5}, "up"},
    };
    // The hook is a plain function, so what it hears goes where it can reach without a capture.
    static std::vector<std::string> heard;
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.layout) + ": '" + c.printed + "' where a US keyboard has " + c.place);
        clear_field();
        mvx::player.set_position({0, 0, 0});
        engine::turn(mvx::player, 0, 0);
        heard.clear();
        engine::set_hooks(mvx::update, [](std::string_view event) { heard.emplace_back(event); });
        engine::inject_key_held(c.printed, true, c.place);
        step(0.1, 10);
        engine::inject_key_held(c.printed, false, c.place);
        step(0.1);
        expect_near(mvx::player.position(), c.walked, 1e-6);
        EXPECT_EQ(heard, (std::vector<std::string>{c.heard, std::string(c.heard) + " up"}));
    }
}

TEST_F(Input, RestartsByTheLetterPrintedOnTheKey) {
    lose();
    // On Dvorak the key where a US keyboard has R prints P; the one that prints R is where it has O.
    engine::inject_key("p", false, "R");
    EXPECT_EQ(mvx::player_hp, 0);
    engine::inject_key("r", false, "O");
    EXPECT_EQ(mvx::player_hp, 100);
}

// The player's loop, frames running until Escape reaches it through the window system's events:
// it ends in the frame Escape arrives in, with status 0.
TEST_F(Input, EscapeEndsTheFrameLoop) {
    static int frames = 0;
    frames = 0;
    engine::set_hooks(
        [] {
            if (++frames == 3) engine::queue_key("Escape");
            if (frames == 10) engine::quit();  // the loop's end where Escape did not end it
        },
        mvx::input);
    EXPECT_EQ(engine::run(), 0);
    EXPECT_EQ(frames, 3) << "the loop ran on past Escape";
    EXPECT_TRUE(engine::quit_requested());
}

}  // namespace
}  // namespace mvx_test
