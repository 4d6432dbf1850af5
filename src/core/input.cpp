#include "game.h"

namespace mvx {

// Three independent tests, in order; at most one matches any event.
void input(std::string_view key) {
    if (key == "left mouse down" && player_hp > 0) shoot();
    if (key == "escape") engine::quit();
    if (key == "r" && player_hp <= 0) reset_game();
}

// The right trigger and the right shoulder button fire as the left mouse button does, Start
// restarts as R does and Back quits as Escape does.
std::vector<engine::GamepadBinding> gamepad_bindings() {
    return {{engine::GamepadButton::right_trigger, "left mouse"},
            {engine::GamepadButton::right_shoulder, "left mouse"},
            {engine::GamepadButton::start, "r"},
            {engine::GamepadButton::back, "escape"}};
}

}  // namespace mvx
