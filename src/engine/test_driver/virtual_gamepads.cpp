// The test driver's game controllers: SDL's own virtual ones, which SDL plugs in and unplugs as it
// would real ones, and the engine finds at the next frame's events. The handles the test driver
// holds on them are kept in the engine's record, and closed with the application.

#include <algorithm>
#include <cmath>

#include "engine/test_driver.h"
#include "internal.h"

namespace engine {
namespace {

detail::Gamepads& pads() { return detail::engine().gamepads; }

SDL_GameController* virtual_handle(int id) {
    for (SDL_GameController* handle : pads().virtual_handles)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle)) == id) return handle;
    return nullptr;
}

SDL_GameControllerAxis sdl_axis(GamepadAxis a) {
    switch (a) {
        case GamepadAxis::left_x: return SDL_CONTROLLER_AXIS_LEFTX;
        case GamepadAxis::left_y: return SDL_CONTROLLER_AXIS_LEFTY;
        case GamepadAxis::right_x: return SDL_CONTROLLER_AXIS_RIGHTX;
        case GamepadAxis::right_y: return SDL_CONTROLLER_AXIS_RIGHTY;
        case GamepadAxis::left_trigger: return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        case GamepadAxis::right_trigger: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    }
    return SDL_CONTROLLER_AXIS_INVALID;
}

}  // namespace

int attach_virtual_gamepad() {
    detail::start_gamepads();
    if (!pads().started) return -1;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return -1;
    SDL_GameController* handle = SDL_GameControllerOpen(index);
    if (!handle) {
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    pads().virtual_handles.push_back(handle);
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
}

int attach_virtual_joystick() {
    detail::start_gamepads();
    if (!pads().started) return -1;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

void detach_virtual_device(int id) {
    auto& handles = pads().virtual_handles;
    if (SDL_GameController* handle = virtual_handle(id)) {
        SDL_GameControllerClose(handle);
        std::erase(handles, handle);
    }
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
}

void set_virtual_gamepad_axis(int id, GamepadAxis which, double value) {
    SDL_GameController* handle = virtual_handle(id);
    if (!handle) return;
    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(handle, sdl_axis(which));
    if (bind.bindType != SDL_CONTROLLER_BINDTYPE_AXIS) return;
    const bool trigger = which == GamepadAxis::left_trigger || which == GamepadAxis::right_trigger;
    // SDL's virtual controller reads a trigger over its axis's whole range, at rest at the bottom.
    const double raw = trigger ? -32768 + std::clamp(value, 0.0, 1.0) * 65535 : std::clamp(value, -1.0, 1.0) * 32767;
    SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(handle), bind.value.axis, Sint16(std::lround(raw)));
}

// A trigger is an axis: it is pulled with set_virtual_gamepad_axis.
void set_virtual_gamepad_button(int id, GamepadButton which, bool pressed) {
    SDL_GameController* handle = virtual_handle(id);
    const detail::GamepadButtonPlace& place = detail::gamepad_button_places[std::size_t(which)];
    if (!handle || place.trigger) return;
    const SDL_GameControllerButtonBind bind =
        SDL_GameControllerGetBindForButton(handle, SDL_GameControllerButton(place.sdl));
    if (bind.bindType != SDL_CONTROLLER_BINDTYPE_BUTTON) return;
    SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(handle), bind.value.button,
                                 pressed ? SDL_PRESSED : SDL_RELEASED);
}

int gamepads_open() { return int(pads().open.size()); }

}  // namespace engine
