// The application's window settings, full screen, the hooks, mouse lock and quit. It is opened
// and closed in start_up.cpp, its frames run in frame_loop.cpp, its events come in events.cpp.

#include <algorithm>
#include <string>

#include "desktop.h"
#include "internal.h"
#include "renderer.h"

namespace engine {
namespace detail {

std::string unique_name(const char* prefix) { return prefix + std::to_string(++engine().names); }

bool window_away() {
    const Engine& e = engine();
    return !e.focused || e.minimised;
}

void apply_mouse_lock() {
    Engine& e = engine();
    const bool lock = e.mouse_lock_wanted && e.focused;
    if (!e.driver.hidden) SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
    if (lock) release_exit_button();
    e.player.look_dx = e.player.look_dy = 0;
}

}  // namespace detail

using namespace detail;

Renderer renderer() { return engine().gl->row().renderer; }
const char* renderer_name(Renderer renderer) {
    return renderer == Renderer::automatic ? "the display's best" : renderer_row(renderer).name;
}

void apply_window_settings(const WindowSettings& s) {
    Engine& e = engine();
    e.window_settings = s;
    SDL_SetWindowTitle(e.sdl_window, s.title.c_str());
    SDL_SetWindowBordered(e.sdl_window, s.border ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowFullscreen(e.sdl_window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    apply_window_extras();
    apply_mouse_lock();
}

const WindowSettings& window_settings() { return engine().window_settings; }
bool fullscreen() {
    const Engine& e = engine();
    return e.fullscreen_by_hand ? e.fullscreen
                                : (SDL_GetWindowFlags(e.sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

namespace detail {

void toggle_fullscreen() {
    Engine& e = engine();
    // Asked afresh: a window manager may have taken the window out of full screen by itself.
    if (!engine::fullscreen()) {
        SDL_GetWindowPosition(e.sdl_window, &e.windowed.x, &e.windowed.y);
        SDL_GetWindowSize(e.sdl_window, &e.windowed.w, &e.windowed.h);
        e.fullscreen_by_hand = !window_manager_makes_fullscreen(e.sdl_window);
        if (e.fullscreen_by_hand) {
            SDL_Rect screen{};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(e.sdl_window)), &screen);
            SDL_SetWindowPosition(e.sdl_window, screen.x, screen.y);
            SDL_SetWindowSize(e.sdl_window, screen.w, screen.h);
            raise_window(e.sdl_window);
        } else {
            SDL_SetWindowFullscreen(e.sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        e.fullscreen = true;
    } else {
        if (e.fullscreen_by_hand) {
            SDL_SetWindowSize(e.sdl_window, e.windowed.w, e.windowed.h);
            SDL_SetWindowPosition(e.sdl_window, e.windowed.x, e.windowed.y);
        } else {
            SDL_SetWindowFullscreen(e.sdl_window, 0);
        }
        e.fullscreen = false;
    }
    // The mouse stays as the game holds it: held and turning the view in play, free otherwise.
    apply_mouse_lock();
}

}  // namespace detail

void set_hooks(UpdateHook update, InputHook input) {
    engine().update_hook = update;
    engine().input_hook = input;
}

void set_mouse_lock(bool on) {
    engine().mouse_lock_wanted = on;
    apply_mouse_lock();
}

bool mouse_locked() { return engine().mouse_lock_wanted; }
bool mouse_held() { return engine().mouse_lock_wanted && engine().focused; }
// A game that wants the mouse is in play; one that has let it go (game over) has nothing to wait for.
bool paused() { return engine().mouse_lock_wanted && window_away(); }

void quit() { engine().quit = true; }
bool quit_requested() { return engine().quit; }
double frame_time() { return engine().frame_time; }
double gpu_frame_seconds() { return engine().gpu_timer ? engine().gpu_timer->last_frame() : 0; }

}  // namespace engine
