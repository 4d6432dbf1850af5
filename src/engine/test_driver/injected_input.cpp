// The test driver's input: the events a player makes, made by hand through the same paths as the
// window system's (SDL's own event queue where the engine reads it there, the engine's handlers
// where SDL would call them).

#include <string>

#include "x11/desktop.h"
#include "engine/test_driver.h"
#include "internal.h"

namespace engine {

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

void queue_key(std::string_view key_name) {
    push_key(key_name, true, false, {});
    push_key(key_name, false, false, {});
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
