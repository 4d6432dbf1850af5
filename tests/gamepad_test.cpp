// Game controllers, through SDL's own virtual controllers: plugged in, moved and unplugged as a
// player would, reaching the real game on the real engine.

#include <string>
#include <vector>

#include "engine/sound.h"
#include "game_fixture.h"

namespace mvx_test {
namespace {

using engine::GamepadAxis;
using engine::GamepadButton;

// Every event the game's input hook is given, in order, before the game itself gets it.
std::vector<std::string> heard;
// Stands in for the game's own input hook: it notes the event first and then passes it on to
// mvx::input, so an event is on record whatever the game does with it. The text is copied into a
// string, so the list does not depend on how long the engine keeps what the view points to.
void record_input(std::string_view event) {
    heard.emplace_back(event);
    mvx::input(event);
}

// Counts whole events that match exactly, since heard was last cleared: "left mouse up" does not
// count towards "left mouse down".
std::size_t count(std::string_view event) { return std::size_t(std::ranges::count(heard, event)); }

class Gamepad : public Game {
protected:
    // The recorder goes in after the game has started, so that it is the hook in place when the
    // test body begins.
    void SetUp() override {
        Game::SetUp();
        listen();
    }

    // The list is global and outlives a test, so it is emptied here. The frame hook stays the
    // game's own update; just the input hook is replaced.
    static void listen() {
        heard.clear();
        engine::set_hooks(mvx::update, record_input);
    }

    static void fresh_game() {
        open_game();
        listen();
    }

    // Plugged in and found by the engine at the next frame's events.
    static int plug() {
        // The check below is an EXPECT because this function returns a value, and GoogleTest's
        // ASSERT macros can be used only where the function returns void.
        const int pad = engine::attach_virtual_gamepad();
        EXPECT_GE(pad, 0) << "SDL made no virtual controller";
        step(0.01);
        return pad;
    }
};

// A stick or trigger held at a value, or a button held down.
struct Control {
    // Chooses which of the other fields count: with true just the button is used, with false just
    // the axis and its value.
    bool is_button = false;
    GamepadAxis axis = GamepadAxis::left_x;
    GamepadButton button = GamepadButton::a;
    double value = 0;

    void hold(int pad) const {
        if (is_button)
            engine::set_virtual_gamepad_button(pad, button, true);
        else
            engine::set_virtual_gamepad_axis(pad, axis, value);
    }
    // An axis goes back to 0, which is rest for a stick and a trigger alike.
    void let_go(int pad) const {
        if (is_button)
            engine::set_virtual_gamepad_button(pad, button, false);
        else
            engine::set_virtual_gamepad_axis(pad, axis, 0);
    }
};
// Serves the triggers as well as the sticks, as both are axes. Forward and up are negative: left_y
// at -1 walks towards +z.
constexpr Control tilt(GamepadAxis axis, double value) { return {.axis = axis, .value = value}; }
constexpr Control press(GamepadButton button) { return {.is_button = true, .button = button}; }

TEST_F(Gamepad, EachControlDoesWhatItsMouseOrKeyDoes) {
    struct Case {
        const char* name;
        bool game_over;
        Control control;
        Vec3 walked;            // in the second the control is held, from heading 0
        double turned, lifted;  // degrees of heading and pitch
        const char* event;      // the one press the game hears, before its release
        bool shoots, quits, restarts;
    };
    using enum GamepadAxis;
    using B = GamepadButton;
    const Case table[] = {
        {"left stick forward walks", false, tilt(left_y, -1), {0, 0, 5}, 0, 0, nullptr, false, false, false},
        {"left stick back walks back", false, tilt(left_y, 1), {0, 0, -5}, 0, 0, nullptr, false, false, false},
        {"left stick right strafes", false, tilt(left_x, 1), {5, 0, 0}, 0, 0, nullptr, false, false, false},
        {"left stick left strafes", false, tilt(left_x, -1), {-5, 0, 0}, 0, 0, nullptr, false, false, false},
        {"right stick right turns right", false, tilt(right_x, 1), {}, 180, 0, nullptr, false, false, false},
        {"right stick left turns left", false, tilt(right_x, -1), {}, -180, 0, nullptr, false, false, false},
        {"right stick up looks up, clamped", false, tilt(right_y, -1), {}, 0, 89, nullptr, false, false, false},
        {"right stick down looks down", false, tilt(right_y, 1), {}, 0, -89, nullptr, false, false, false},
        {"right trigger fires", false, tilt(right_trigger, 1), {}, 0, 0, "left mouse down", true, false, false},
        {"right shoulder fires", false, press(B::right_shoulder), {}, 0, 0, "left mouse down", true, false, false},
        {"Back quits", false, press(B::back), {}, 0, 0, "escape", false, true, false},
        {"Back quits at game over", true, press(B::back), {}, 0, 0, "escape", false, true, false},
        {"Start restarts at game over", true, press(B::start), {}, 0, 0, "r", false, false, true},
        {"Start plays on during play", false, press(B::start), {}, 0, 0, "r", false, false, false},
        // A switched-off controller neither walks nor turns, and a dead game does not fire.
        {"left stick at game over", true, tilt(left_y, -1), {}, 0, 0, nullptr, false, false, false},
        {"right stick at game over", true, tilt(right_x, 1), {}, 0, 0, nullptr, false, false, false},
        {"right trigger at game over", true, tilt(right_trigger, 1), {}, 0, 0, "left mouse down", false, false, false},
        // The controls with nothing to do here do nothing.
        {"left trigger", false, tilt(left_trigger, 1), {}, 0, 0, nullptr, false, false, false},
        {"A", false, press(B::a), {}, 0, 0, nullptr, false, false, false},
        {"left shoulder", false, press(B::left_shoulder), {}, 0, 0, nullptr, false, false, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        fresh_game();
        clear_field();
        if (c.game_over) lose();
        mvx::player.set_position({0, 0, 0});
        const int pad = plug();
        heard.clear();
        const long sounds = engine::sounds_played();

        c.control.hold(pad);
        step(0.1, 10);
        c.control.let_go(pad);
        step(0.1, 3);

        expect_near(mvx::player.position(), c.walked, 1e-6);
        EXPECT_NEAR(std::remainder(engine::heading(mvx::player) - c.turned, 360), 0, 1e-6);
        EXPECT_NEAR(engine::pitch(mvx::player), c.lifted, 1e-6);
        // A button's release is "<button> up" as a key's is "<key> up". Once the game has quit, no
        // more events are handled: the release is never heard.
        std::vector<std::string> events;
        if (c.event) {
            const std::string press = c.event;
            events.push_back(press);
            const std::string released = press.ends_with(" down") ? press.substr(0, press.size() - 5) : press;
            if (!c.quits) events.push_back(released + " up");
        }
        EXPECT_EQ(heard, events);
        EXPECT_EQ(engine::sounds_played() - sounds, c.shoots ? 1 : 0);
        EXPECT_EQ(engine::quit_requested(), c.quits);
        EXPECT_EQ(mvx::player_hp, c.game_over && !c.restarts ? 0 : 100);
        engine::detach_virtual_device(pad);
    }
}

// How far the view turns in a second at a tilt of the right stick, and how far the player walks
// in a second at the same tilt of the left.
struct Response {
    double turned, walked;
};
Response response_at(int pad, double x, double y, double frame_time = 0.1) {
    auto hold = [&](GamepadAxis x_axis, GamepadAxis y_axis) {
        engine::turn(mvx::player, 0, 0);
        mvx::player.set_position({0, 0, 0});
        engine::set_virtual_gamepad_axis(pad, x_axis, x);
        engine::set_virtual_gamepad_axis(pad, y_axis, y);
        const int frames = int(std::lround(1 / frame_time));
        for (int i = 0; i < frames; ++i) engine::step_frame(frame_time, false);
        const Response r{std::hypot(std::remainder(engine::heading(mvx::player), 360), engine::pitch(mvx::player)),
                         mvx::player.position().length()};
        engine::set_virtual_gamepad_axis(pad, x_axis, 0);
        engine::set_virtual_gamepad_axis(pad, y_axis, 0);
        engine::step_frame(frame_time, false);
        return r;
    };
    const double turned = hold(GamepadAxis::right_x, GamepadAxis::right_y).turned;
    return {turned, hold(GamepadAxis::left_x, GamepadAxis::left_y).walked};
}

TEST_F(Gamepad, ASticksRestingOffsetMovesNothingAndSmallTiltsAimFinely) {
    clear_field();
    const int pad = plug();
    struct Tilt {
        double x, y;
    };
    // The furthest of these, (-0.12, -0.14), lies about 0.184 from the centre.
    const Tilt resting[] = {{0.1, 0}, {0, -0.15}, {-0.18, 0}, {0.13, 0.13}, {-0.12, -0.14}};
    for (const auto& offset : resting) {
        SCOPED_TRACE(std::to_string(offset.x) + ", " + std::to_string(offset.y));
        const Response r = response_at(pad, offset.x, offset.y);
        // Compared exactly: even a tiny drift would add up over a game.
        EXPECT_EQ(r.turned, 0);
        EXPECT_EQ(r.walked, 0);
    }
    // Past the dead zone it moves at once, in any direction, and the faster the further.
    const Response slight = response_at(pad, 0.21, 0.21), half = response_at(pad, 0, 0.5),
                   full = response_at(pad, -1, 0);
    // (0.21, 0.21) is about 0.3 from the centre, so it lies between the resting offsets and the
    // half tilt.
    EXPECT_GT(slight.turned, 0);
    EXPECT_GT(slight.walked, 0);
    EXPECT_LT(slight.turned, half.turned);
    EXPECT_NEAR(full.turned, 180, 1e-6);
    EXPECT_NEAR(full.walked, 5, 1e-6);
    // Looking follows a curve, finer near the centre than walking, which follows the tilt.
    EXPECT_LT(half.turned, 0.25 * full.turned);
    // In numbers, half a tilt turns less than 45 of the 180 degrees but walks more than 1.75 of
    // the 5 units.
    EXPECT_GT(half.walked, 0.35 * full.walked);
}

TEST_F(Gamepad, TurnsAtTheSameRateAtAnyFrameRate) {
    clear_field();
    const int pad = plug();
    // A full tilt could hide a curve applied wrongly to the frame time, so a partial one is
    // measured too.
    for (const double tilt : {1.0, 0.7}) {
        SCOPED_TRACE(tilt);
        const Response at_30 = response_at(pad, tilt, 0, 1.0 / 30);
        const Response at_144 = response_at(pad, tilt, 0, 1.0 / 144);
        // Without this, a stick that did nothing would pass the comparisons below.
        EXPECT_GT(at_30.turned, 20);
        EXPECT_NEAR(at_30.turned, at_144.turned, 1e-6);
        EXPECT_NEAR(at_30.walked, at_144.walked, 1e-6);
    }
}

TEST_F(Gamepad, OnePullIsOneShotThoughTheTriggerTrembles) {
    clear_field();
    const int pad = plug();
    const long sounds = engine::sounds_played();
    // Each value lasts one frame of 1/60 s, so the engine sees every step of the pull.
    auto pull_through = [&](std::initializer_list<double> values) {
        for (const double value : values) {
            engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_trigger, value);
            step(1.0 / 60);
        }
    };
    pull_through({0.2, 0.45, 0.4, 0.45, 0.2, 0});
    EXPECT_EQ(count("left mouse down"), 0u) << "a light touch short of the pull";
    // With a single threshold at 0.5 this pull would fire at 0.55 and again at 0.52 and 0.6. It
    // has to count as one, so the trigger must fall well below the point where it fires before it
    // can fire again.
    pull_through({0.3, 0.55, 0.45, 0.52, 0.35, 0.6, 0.48, 0.31, 0.5, 0.4, 0.1, 0});
    EXPECT_EQ(count("left mouse down"), 1u);
    EXPECT_EQ(heard, (std::vector<std::string>{"left mouse down", "left mouse up"}));
    EXPECT_EQ(engine::sounds_played(), sounds + 1);
    // 0.25 is low enough to count as a release, so this makes two more shots, three in all.
    pull_through({1, 0.25, 1, 0});
    EXPECT_EQ(count("left mouse down"), 3u) << "each pull after a release fires";
    EXPECT_EQ(count("left mouse up"), 3u);
    EXPECT_EQ(engine::sounds_played(), sounds + 3);
}

TEST_F(Gamepad, UnpluggedMidGameItLeavesThePlayerStandingAndPluggedAgainItSteers) {
    clear_field();
    int pad = plug();
    EXPECT_EQ(engine::gamepads_open(), 1);
    engine::set_virtual_gamepad_axis(pad, GamepadAxis::left_y, -1);
    engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_x, 1);
    engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_trigger, 1);
    step(0.1);
    EXPECT_EQ(heard, std::vector<std::string>{"left mouse down"});
    engine::detach_virtual_device(pad);
    step(0.1);
    EXPECT_EQ(engine::gamepads_open(), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"left mouse down", "left mouse up"}));
    const Vec3 stood = mvx::player.position();
    const double heading = engine::heading(mvx::player);
    step(0.1, 10);
    expect_near(mvx::player.position(), stood);
    EXPECT_EQ(engine::heading(mvx::player), heading);

    pad = plug();
    EXPECT_EQ(engine::gamepads_open(), 1);
    step(0.1, 5);
    expect_near(mvx::player.position(), stood);
    EXPECT_EQ(engine::heading(mvx::player), heading) << "a controller plugged in again starts at rest";
    engine::set_virtual_gamepad_axis(pad, GamepadAxis::left_y, -1);
    engine::set_virtual_gamepad_button(pad, GamepadButton::right_shoulder, true);
    step(0.1, 2);
    EXPECT_GT((mvx::player.position() - stood).length(), 0.9);
    EXPECT_EQ(count("left mouse down"), 2u);
}

TEST_F(Gamepad, TwoControllersSteerOnePlayerAndFireAsOneButton) {
    clear_field();
    const int first = plug(), second = plug();
    EXPECT_EQ(engine::gamepads_open(), 2);
    EXPECT_NEAR(response_at(second, 1, 0).turned, 180, 1e-6);
    EXPECT_NEAR(response_at(first, 0, -1).walked, 5, 1e-6);

    // Both pushed forward at once are no faster than one.
    for (const int pad : {first, second}) engine::set_virtual_gamepad_axis(pad, GamepadAxis::left_y, -1);
    mvx::player.set_position({0, 0, 0});
    engine::turn(mvx::player, 0, 0);
    step(0.1, 10);
    expect_near(mvx::player.position(), {0, 0, 5}, 1e-6);
    for (const int pad : {first, second}) engine::set_virtual_gamepad_axis(pad, GamepadAxis::left_y, 0);

    // The button is up only once neither holds it.
    heard.clear();
    engine::set_virtual_gamepad_axis(first, GamepadAxis::right_trigger, 1);
    step(0.1);
    engine::set_virtual_gamepad_button(second, GamepadButton::right_shoulder, true);
    step(0.1);
    engine::set_virtual_gamepad_axis(first, GamepadAxis::right_trigger, 0);
    step(0.1);
    EXPECT_EQ(heard, std::vector<std::string>{"left mouse down"});
    // Unplugging the one holding it lets it go.
    engine::detach_virtual_device(second);
    step(0.1);
    EXPECT_EQ(heard, (std::vector<std::string>{"left mouse down", "left mouse up"}));
    EXPECT_EQ(engine::gamepads_open(), 1);
    EXPECT_NEAR(response_at(first, 1, 0).turned, 180, 1e-6) << "the other steers on";
}

TEST_F(Gamepad, WhileTheWindowIsAwayItIsAtRest) {
    const struct {
        const char* name;
        // Takes true to leave the window and false to come back. The focus call is told whether
        // the window has the focus, hence the negation in its row.
        void (*away)(bool);
    } table[] = {
        {"the focus lost", [](bool away) { engine::inject_focus(!away); }},
        {"minimised", [](bool away) { engine::inject_minimised(away); }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        fresh_game();
        clear_field();
        const int pad = plug();
        engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_trigger, 1);
        step(0.1);
        c.away(true);
        // Checked with no frame in between: leaving the window itself lets the trigger go.
        EXPECT_EQ(heard, (std::vector<std::string>{"left mouse down", "left mouse up"})) << "the trigger is let go";
        // Let go and pulled afresh while away, so that a new press is tried and not just the old
        // one continued.
        engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_trigger, 0);
        step(0.1);
        engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_trigger, 1);
        engine::set_virtual_gamepad_button(pad, GamepadButton::back, true);
        step(0.1);
        EXPECT_EQ(heard.size(), 2u) << "no shot and no quit from a window the player has left";
        EXPECT_FALSE(engine::quit_requested());
        // Both are let go before the window comes back, so neither can be heard as a press on
        // return.
        engine::set_virtual_gamepad_button(pad, GamepadButton::back, false);
        engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_trigger, 0);
        c.away(false);
        engine::set_virtual_gamepad_axis(pad, GamepadAxis::left_y, -1);
        step(0.1, 5);
        // Five frames of 0.1 s at 5 units a second, starting from z = 0.
        EXPECT_NEAR(mvx::player.position().z, 2.5, 1e-6) << "it walks again once the window is back";
        engine::set_virtual_gamepad_axis(pad, GamepadAxis::left_y, 0);

        // At game over nothing pauses, and still Start does nothing from a window left.
        lose();
        c.away(true);
        engine::set_virtual_gamepad_button(pad, GamepadButton::start, true);
        step(0.1);
        EXPECT_EQ(mvx::player_hp, 0);
        // Released and stepped before the return, so that the next Start is a new press, and that
        // one does restart the game.
        engine::set_virtual_gamepad_button(pad, GamepadButton::start, false);
        step(0.1);
        c.away(false);
        engine::set_virtual_gamepad_button(pad, GamepadButton::start, true);
        step(0.1);
        EXPECT_EQ(mvx::player_hp, 100);
    }
}

TEST_F(Gamepad, AJoystickWithNoControllerLayoutIsIgnoredWithOneLine) {
    clear_field();
    // Captured from before the joystick is attached until after the next frame, so the line is
    // caught whichever of the two prints it.
    testing::internal::CaptureStderr();
    const int joystick = engine::attach_virtual_joystick();
    step(0.1);
    const std::string said = testing::internal::GetCapturedStderr();
    // Comes after the capture has ended, because a failed ASSERT leaves the test at once and would
    // otherwise leave stderr captured.
    ASSERT_GE(joystick, 0);
    EXPECT_EQ(engine::gamepads_open(), 0);
    EXPECT_EQ(std::ranges::count(said, '\n'), 1) << said;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the line begins with the prefix.
    EXPECT_EQ(said.rfind("morvinox: ", 0), 0u) << said;
    EXPECT_NE(said.find("ignored"), std::string::npos) << said;
    // Beside it, a controller works as ever, and both go without a trace.
    const int pad = plug();
    EXPECT_EQ(engine::gamepads_open(), 1);
    EXPECT_NEAR(response_at(pad, 1, 0).turned, 180, 1e-6);
    engine::detach_virtual_device(joystick);
    engine::detach_virtual_device(pad);
    step(0.1);
    EXPECT_EQ(engine::gamepads_open(), 0);
}

TEST_F(Gamepad, StickAndMouseLookTogether) {
    clear_field();
    const int pad = plug();
    engine::set_virtual_gamepad_axis(pad, GamepadAxis::right_x, 1);
    engine::inject_mouse_motion(250, 0);  // 30 degrees
    step(0.1);
    EXPECT_NEAR(engine::heading(mvx::player), 18 + 30, 1e-6);
}

}  // namespace
}  // namespace mvx_test
