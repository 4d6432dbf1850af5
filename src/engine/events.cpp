// Input and window events: from SDL to the first-person controller and the game's input hook, in
// the order they arrive. The test driver makes the same events by hand (test_driver/injected_input.cpp).

#include <algorithm>
#include <cctype>
#include <string>

#include "x11/desktop.h"
#include "internal.h"

namespace engine {
namespace detail {
namespace {

std::string event_name_of_key(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

const char* mouse_button_name(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return "left mouse";
        case SDL_BUTTON_RIGHT: return "right mouse";
        case SDL_BUTTON_MIDDLE: return "middle mouse";
        default: return nullptr;
    }
}

// F11, as in browsers and most desktop programs, and Alt+Enter, as in most SDL games.
bool toggles_fullscreen(const SDL_Keysym& key) {
    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) && !(key.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)));
}

// A click on a window the player has left must not fire: buttons reach the game only in play.
void button_event(std::string_view name) {
    if (engine().input_hook && !paused()) engine().input_hook(name);
}

}  // namespace

void press(SDL_Scancode key, std::string_view name) {
    player_key(key, true);
    if (engine().input_hook) engine().input_hook(name);
}

void release(SDL_Scancode key, std::string_view event_name) {
    player_key(key, false);
    if (engine().input_hook) engine().input_hook(event_name);
}

void handle_window_event(const SDL_WindowEvent& w) {
    Engine& e = engine();
    switch (w.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: window_size_changed(w.data1, w.data2); break;
        case SDL_WINDOWEVENT_EXPOSED: e.redraw_wanted = true; break;
        case SDL_WINDOWEVENT_MINIMIZED:
            e.minimised = true;
            release_held_keys();
            release_gamepads();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            e.minimised = false;
            e.redraw_wanted = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            e.focused = false;
            release_held_keys();
            release_gamepads();
            apply_mouse_lock();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            e.focused = true;
            apply_mouse_lock();
            break;
        case SDL_WINDOWEVENT_CLOSE: engine::quit(); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: e.display_changed = true; break;
        default: break;
    }
}

void poll_events() {
    Engine& e = engine();
    SDL_Event event;
    while (!e.quit && SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: engine::quit(); break;
            case SDL_WINDOWEVENT: handle_window_event(event.window); break;
            case SDL_KEYDOWN:
                if (event.key.repeat) break;
                if (toggles_fullscreen(event.key.keysym)) toggle_fullscreen();
                press(event.key.keysym.scancode, event_name_of_key(event.key.keysym.sym));
                break;
            case SDL_KEYUP: release(event.key.keysym.scancode, event_name_of_key(event.key.keysym.sym) + " up"); break;
            case SDL_MOUSEMOTION:
                if (SDL_GetRelativeMouseMode()) {
                    e.player.look_dx += event.motion.xrel;
                    e.player.look_dy += event.motion.yrel;
                } else {
                    window_extras_take(event);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                // With the pointer free, the exit button gets the first look at a click.
                if (window_extras_take(event)) break;
                if (const char* button = mouse_button_name(event.button.button))
                    button_event(std::string(button) + (down ? " down" : " up"));
                break;
            }
            case SDL_JOYDEVICEADDED:
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERAXISMOTION:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: gamepad_event(event); break;
            case SDL_AUDIODEVICEREMOVED:
                if (!event.adevice.iscapture) audio_device_removed(event.adevice.which);
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.y != 0) button_event(event.wheel.y > 0 ? "scroll up" : "scroll down");
                break;
            default: break;
        }
    }
}

}  // namespace detail
}  // namespace engine
