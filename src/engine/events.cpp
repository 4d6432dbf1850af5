// Input and window events: from SDL to the first-person controller and the game's input hook,
// in the order they arrive; and the test driver's way of making the same events by hand.

#include <algorithm>
#include <cctype>
#include <string>

#include "desktop.h"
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

// A press reaches the controller by the key's place, then the game by its name; a release reaches
// the game as "<key> up".
void press(SDL_Scancode key, std::string_view name) {
    player_key(key, true);
    if (engine().input_hook) engine().input_hook(name);
}

void release(SDL_Scancode key, std::string_view event_name) {
    player_key(key, false);
    if (engine().input_hook) engine().input_hook(event_name);
}

// A click on a window the player has left must not fire: buttons reach the game only in play.
void button_event(std::string_view name) {
    if (engine().input_hook && !paused()) engine().input_hook(name);
}

}  // namespace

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

using namespace detail;

// A key's name is taken as the key at that letter's place on a US keyboard, as the controller
// takes it.
void inject_input(std::string_view name) {
    const bool is_release = name.size() > 3 && name.substr(name.size() - 3) == " up";
    const std::string key(is_release ? name.substr(0, name.size() - 3) : name);
    const SDL_Scancode place = SDL_GetScancodeFromName(key.c_str());
    if (is_release)
        release(place, name);
    else
        press(place, name);
}

void inject_mouse_motion(int dx, int dy) {
    Engine& e = engine();
    e.player.look_dx += dx;
    e.player.look_dy += dy;
}

void inject_click(int x, int y) {
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        event = {};
        event.button.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    poll_events();
}

namespace {

void push_key(std::string_view key_name, bool down, bool with_alt, std::string_view place) {
    SDL_Event event{};
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.windowID = SDL_GetWindowID(engine().sdl_window);
    event.key.keysym.sym = SDL_GetKeyFromName(std::string(key_name).c_str());
    event.key.keysym.scancode = place.empty() ? SDL_GetScancodeFromKey(event.key.keysym.sym)
                                              : SDL_GetScancodeFromName(std::string(place).c_str());
    event.key.keysym.mod = with_alt ? KMOD_LALT : KMOD_NONE;
    SDL_PushEvent(&event);
}

}  // namespace

void inject_key(std::string_view key_name, bool with_alt, std::string_view place) {
    push_key(key_name, true, with_alt, place);
    push_key(key_name, false, with_alt, place);
    poll_events();
}

void inject_key_held(std::string_view key_name, bool down, std::string_view place) {
    push_key(key_name, down, false, place);
    poll_events();
}

void inject_focus(bool focused) {
    SDL_WindowEvent w{};
    w.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    handle_window_event(w);
}

void queue_focus_change(bool focused) {
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    event.window.windowID = SDL_GetWindowID(engine().sdl_window);
    SDL_PushEvent(&event);
}

void inject_minimised(bool minimised) {
    SDL_WindowEvent w{};
    w.event = minimised ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED;
    handle_window_event(w);
}

void resize_window(int width, int height) {
    Engine& e = engine();
    // Any size, as a window manager that ignores the smallest size the game asks for would make it.
    SDL_SetWindowMinimumSize(e.sdl_window, 1, 1);
    SDL_SetWindowSize(e.sdl_window, width, height);
    // Ogre asks the X server for the size on a connection of its own: let SDL's request land first.
    sync_with_display(e.sdl_window);
    // A hidden window is never swapped, and Mesa learns a drawable's new size at a swap.
    if (e.driver.hidden) e.window->swapBuffers();
    SDL_WindowEvent w{};
    w.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    w.data1 = width;
    w.data2 = height;
    handle_window_event(w);
}

}  // namespace engine
