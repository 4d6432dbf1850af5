// Game controllers in SDL's standard layout: opened as they are plugged in, at start or later, and
// closed as they go. The sticks steer the first-person controller each frame; the buttons the game
// binds (AppSettings::gamepad) reach its input hook as the keys and mouse buttons they stand for.
// Any number may be plugged in; they all steer the one player.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "internal.h"

namespace engine {
namespace detail {
namespace {

Gamepads& pads() { return engine().gamepads; }

// A stick at rest is seldom at its centre, and a worn one drifts: within this share of full tilt
// it reads as at rest. Beyond it the tilt is measured afresh from the edge of the dead zone, so
// the slowest walk or turn is as slow as the stick can go, with no jump at the edge.
constexpr double stick_dead_zone = 0.2;
// Sticks reach their rim unevenly, worn ones and the diagonals least: this far counts as full.
constexpr double stick_full_tilt = 0.95;
// Walking follows the tilt; looking follows its square, so that small tilts aim finely and full
// tilt still turns fast.
constexpr double walk_curve = 1;
constexpr double look_curve = 2;
constexpr double look_degrees_per_second = 180;
// A trigger is pressed once it passes the upper mark and let go only once it has fallen below the
// lower one: a finger trembling on one mark makes one press.
constexpr double trigger_pulled_at = 0.5;
constexpr double trigger_released_at = 0.3;

double axis(SDL_GameController* controller, SDL_GameControllerAxis which) {
    return std::clamp(SDL_GameControllerGetAxis(controller, which) / 32767.0, -1.0, 1.0);
}

struct Stick {
    double x = 0, y = 0;  // right and down, as SDL has them
};

Stick read_stick(SDL_GameController* controller, SDL_GameControllerAxis x_axis, SDL_GameControllerAxis y_axis,
                 double curve) {
    const Stick raw{axis(controller, x_axis), axis(controller, y_axis)};
    // Radial, so that a stick pushed along a diagonal is as dead near the centre as along an axis.
    const double tilt = std::hypot(raw.x, raw.y);
    if (tilt <= stick_dead_zone) return {};
    const double share = std::min(1.0, (tilt - stick_dead_zone) / (stick_full_tilt - stick_dead_zone));
    const double scale = std::pow(share, curve) / tilt;
    return {raw.x * scale, raw.y * scale};
}

// Two controllers pushed the same way together go no faster than one.
Stick at_most_full(Stick s) {
    const double length = std::hypot(s.x, s.y);
    return length > 1 ? Stick{s.x / length, s.y / length} : s;
}

OpenGamepad* find_pad(SDL_JoystickID id) {
    for (OpenGamepad& pad : pads().open)
        if (pad.id == id) return &pad;
    return nullptr;
}

// A mouse button stands as "<name> down" and "<name> up"; a key as "<name>" and "<name> up".
bool is_mouse_button(std::string_view name) { return name.ends_with(" mouse"); }

// Each thing the buttons stand for is pressed when the first of its buttons goes down, on whichever
// controller, and let go when the last comes up. A mouse button is not pressed while the game waits
// for the player, as a click on the window then is not.
void update_bindings() {
    Engine& e = engine();
    Gamepads& g = e.gamepads;
    for (const GamepadBinding& binding : e.settings.gamepad) {
        const std::string& name = binding.stands_for;
        const bool held = std::ranges::any_of(e.settings.gamepad, [&](const GamepadBinding& b) {
            return b.stands_for == name &&
                   std::ranges::any_of(g.open, [&](const OpenGamepad& pad) { return pad.held[std::size_t(b.button)]; });
        });
        const auto pressed = std::ranges::find(g.pressed, name);
        if (held == (pressed != g.pressed.end())) continue;
        if (held)
            g.pressed.push_back(name);
        else
            g.pressed.erase(pressed);
        if (!e.input_hook) continue;
        if (is_mouse_button(name))
            e.input_hook(name + (held ? " down" : " up"));
        else
            e.input_hook(held ? name : name + " up");
    }
}

void set_held(OpenGamepad& pad, GamepadButton button, bool held) {
    pad.held[std::size_t(button)] = held;
    update_bindings();
}

std::optional<GamepadButton> button_of(Uint8 sdl_button) {
    for (const GamepadButtonPlace& place : gamepad_button_places)
        if (!place.trigger && place.sdl == sdl_button) return place.button;
    return std::nullopt;
}

std::optional<GamepadButton> trigger_of(Uint8 sdl_axis) {
    for (const GamepadButtonPlace& place : gamepad_button_places)
        if (place.trigger && place.sdl == sdl_axis) return place.button;
    return std::nullopt;
}

void open_pad(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) {
        say("cannot open a game controller (%s); it is ignored", SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // SDL counts opens: a controller already open is only held once more, and let go again here.
    if (find_pad(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    pads().open.push_back({.controller = controller, .id = id});
}

// A controller that goes leaves nothing held: its sticks no longer count, and its buttons are let
// go.
void close_pad(SDL_JoystickID id) {
    auto& open = pads().open;
    const auto pad = std::ranges::find(open, id, &OpenGamepad::id);
    if (pad == open.end()) return;
    SDL_GameControllerClose(pad->controller);
    open.erase(pad);
    update_bindings();
}

}  // namespace

void start_gamepads() {
    if (pads().tried) return;
    pads().tried = true;
    // What a controller may do while the window is away is the engine's to decide (nothing, as for
    // the keys); SDL would instead drop the input whenever no window has the focus, which a hidden
    // one never gets.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        say("no game controllers (%s); playing with mouse and keyboard", SDL_GetError());
        return;
    }
    pads().started = true;
}

void gamepad_event(const SDL_Event& event) {
    const bool away = window_away();
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
            // A game controller comes as a controller too, and is opened then.
            if (!SDL_IsGameController(event.jdevice.which)) {
                const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
                say("the joystick \"%s\" has no game-controller layout that SDL knows; it is ignored",
                    name ? name : "unnamed");
            }
            break;
        case SDL_CONTROLLERDEVICEADDED: open_pad(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: close_pad(event.cdevice.which); break;
        case SDL_CONTROLLERAXISMOTION: {
            OpenGamepad* pad = find_pad(event.caxis.which);
            const std::optional<GamepadButton> trigger = trigger_of(event.caxis.axis);
            if (!pad || away || !trigger) break;
            const double pull = event.caxis.value / 32767.0;
            if (pull >= trigger_pulled_at)
                set_held(*pad, *trigger, true);
            else if (pull <= trigger_released_at)
                set_held(*pad, *trigger, false);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            OpenGamepad* pad = find_pad(event.cbutton.which);
            const std::optional<GamepadButton> button = button_of(event.cbutton.button);
            if (pad && !away && button) set_held(*pad, *button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        default: break;
    }
}

void release_gamepads() {
    for (OpenGamepad& pad : pads().open) pad.held = {};
    update_bindings();
}

GamepadSteering gamepad_steering() {
    if (window_away()) return {};
    Stick walk, look;
    for (const OpenGamepad& pad : pads().open) {
        const Stick left = read_stick(pad.controller, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, walk_curve);
        const Stick right =
            read_stick(pad.controller, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, look_curve);
        walk = {walk.x + left.x, walk.y + left.y};
        look = {look.x + right.x, look.y + right.y};
    }
    walk = at_most_full(walk);
    look = at_most_full(look);
    return {.forward = -walk.y,
            .right = walk.x,
            .turn = look.x * look_degrees_per_second,
            .lift = -look.y * look_degrees_per_second};
}

void close_gamepads() {
    Gamepads& g = pads();
    for (const OpenGamepad& pad : g.open) SDL_GameControllerClose(pad.controller);
    for (SDL_GameController* handle : g.virtual_handles) SDL_GameControllerClose(handle);
    g = {};
}

}  // namespace detail
}  // namespace engine
