#pragma once
// The application: one window, the frame loop, input dispatch, mouse lock and quit. What the game
// asks of it, it hands over as settings; what tests and benchmarks do besides (open it hidden, step
// its frames by hand, make a player's input) is in engine/test_driver.h, which the game never sees.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

// The engine could not start: no display, no OpenGL the renderers can draw with, missing engine
// files.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A game controller's buttons, in SDL's standard layout; a trigger counts as a button once it is
// pulled past half way, and as let go once it is back under a third.
enum class GamepadButton { a, back, start, left_shoulder, right_shoulder, left_trigger, right_trigger };

// What a game controller's button stands for: a key, by the name its input events carry ("r",
// "escape"), or a mouse button, by its name ("left mouse"). Pressing it reaches the input hook as
// that key's or button's press, letting it go as its release; the buttons that stand for one
// thing, on every controller plugged in, act as one.
struct GamepadBinding {
    GamepadButton button;
    std::string stands_for;
};

// What the game makes of the engine, handed over as the application opens.
struct AppSettings {
    // The program's name, which begins each line the engine says on standard error.
    std::string name;
    // The folder the game's files are found in once installed, share/<data_folder>/ beside the
    // program's own folder (games/ or bin/); beside the program itself they are found first.
    std::string data_folder;
    // The game controllers' buttons that stand for keys and mouse buttons; sticks steer the
    // first-person controller as the keys and the mouse do.
    std::vector<GamepadBinding> gamepad;
};

struct WindowSettings {
    std::string title;
    bool border = true;
    bool fullscreen = false;
    bool exit_button = true;
    bool frame_rate_counter = true;
};

using UpdateHook = void (*)();
using InputHook = void (*)(std::string_view event_name);

// Opens the window; throws StartupError when that is impossible.
void open_application(const AppSettings& settings);
void close_application();

void apply_window_settings(const WindowSettings& settings);

void set_hooks(UpdateHook update, InputHook input);
// On: the pointer is held by the window, as mouse look needs, while the window has the focus;
// off: the pointer is free. While the game holds the mouse, a window left (the focus lost, or
// minimised) pauses it: no game frame runs, and no time passes for the game.
void set_mouse_lock(bool on);
void quit();

// The current frame's time in seconds.
double frame_time();
// Runs frames until quit; returns the exit status.
int run();

}  // namespace engine
