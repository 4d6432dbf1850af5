// The application's window settings, full screen, the hooks, mouse lock and quit. It is opened
// and closed in start_up.cpp, its frames run in frame_loop.cpp, its events come in events.cpp.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "x11/desktop.h"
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

void apply_window_settings(const WindowSettings& s) {
    Engine& e = engine();
    e.window_settings = s;
    SDL_SetWindowTitle(e.sdl_window, s.title.c_str());
    SDL_SetWindowBordered(e.sdl_window, s.border ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowFullscreen(e.sdl_window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    apply_window_extras();
    apply_mouse_lock();
}

namespace detail {

bool fullscreen() {
    const Engine& e = engine();
    return e.fullscreen_by_hand ? e.fullscreen
                                : (SDL_GetWindowFlags(e.sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool mouse_held() { return engine().mouse_lock_wanted && engine().focused; }
// A game that wants the mouse is in play; one that has let it go (game over) has nothing to wait for.
bool paused() { return engine().mouse_lock_wanted && window_away(); }

namespace {

// Where the game draws in the window now, in the screen's coordinates.
ScreenRect client_rect(SDL_Window* window) {
    ScreenRect r;
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.width, &r.height);
    return r;
}

// The monitor the window is on, whole: what full screen covers. SDL's display where RandR says
// nothing.
ScreenRect monitor_of_window(const Engine& e) {
    if (const auto monitor = monitor_holding(e.desktop.monitors, client_rect(e.sdl_window))) return *monitor;
    SDL_Rect screen{};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(e.sdl_window)), &screen);
    return {screen.x, screen.y, screen.w, screen.h};
}

void cover(SDL_Window* window, ScreenRect monitor) {
    SDL_SetWindowPosition(window, monitor.x, monitor.y);
    SDL_SetWindowSize(window, monitor.width, monitor.height);
    raise_window(window);
}

void move_window(SDL_Window* window, ScreenRect client) {
    SDL_SetWindowSize(window, client.width, client.height);
    SDL_SetWindowPosition(window, client.x, client.y);
}

WindowedPlace place_now(SDL_Window* window) {
    WindowedPlace place{.client = client_rect(window), .frame = {}};
    FrameExtents& frame = place.frame;
    SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right);
    return place;
}

// Where a window placed so goes to stand wholly on a monitor, into what its panels leave free: onto
// the one that holds most of it, or the nearest. Nothing where it stands wholly on one already, or
// where RandR tells no monitors.
std::optional<ScreenRect> onto_a_monitor(const Engine& e, const WindowedPlace& place) {
    const auto& [client, frame] = place;
    const ScreenRect outer{client.x - frame.left, client.y - frame.top, client.width + frame.left + frame.right,
                           client.height + frame.top + frame.bottom};
    const auto monitor = monitor_holding(e.desktop.monitors, outer);
    if (!monitor || wholly_on_a_monitor(e.desktop.monitors, outer)) return std::nullopt;
    return move_into(free_area(*monitor, e.desktop.work_area), client, frame, e.desktop.scale).client;
}

// A window the monitors' change left off every monitor (a lid closed, a cable pulled) comes back
// wholly onto one.
void bring_onto_a_monitor(Engine& e) {
    if (const auto place = onto_a_monitor(e, place_now(e.sdl_window))) move_window(e.sdl_window, *place);
}

}  // namespace

void follow_monitors() {
    Engine& e = engine();
    if (e.moving_back && !detail::fullscreen()) {
        const WindowedPlace now = place_now(e.sdl_window);
        if (now.client != e.moving_back->covered && now.frame == e.windowed.frame) {
            move_window(e.sdl_window, e.moving_back->to);
            e.moving_back.reset();
        }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < e.monitors_asked_at + std::chrono::seconds(1)) return;
    e.monitors_asked_at = now;
    if (std::vector<Monitor> monitors = monitors_now(e.sdl_window); monitors != e.desktop.monitors) {
        e.desktop.monitors = std::move(monitors);
        e.desktop.work_area = work_area_now(e.sdl_window);
        e.monitors_changed = true;
        // Full screen by hand covers the monitor it is on at its new size, or the one nearest where it
        // was; a window manager's full screen is the window manager's.
        if (e.fullscreen && e.fullscreen_by_hand && !e.desktop.monitors.empty())
            cover(e.sdl_window, monitor_of_window(e));
    }
    // The window itself, once it is one again: where it comes back to may be on no monitor now.
    if (e.monitors_changed && !detail::fullscreen()) {
        e.monitors_changed = false;
        bring_onto_a_monitor(e);
    }
}

void toggle_fullscreen() {
    Engine& e = engine();
    // Asked afresh: a window manager may have taken the window out of full screen by itself.
    if (!detail::fullscreen()) {
        e.windowed = place_now(e.sdl_window);
        e.moving_back.reset();
        e.fullscreen_by_hand = !window_manager_makes_fullscreen(e.sdl_window);
        if (e.fullscreen_by_hand) {
            e.desktop.monitors = monitors_now(e.sdl_window);
            cover(e.sdl_window, monitor_of_window(e));
        } else {
            SDL_SetWindowFullscreen(e.sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        e.fullscreen = true;
    } else {
        // Back where the window was, or onto a monitor where that is on none now. The monitors are
        // asked afresh: a lid closed a moment ago, or opened and closed again between two looks, is
        // not in what the last look saw.
        e.desktop.monitors = monitors_now(e.sdl_window);
        e.desktop.work_area = work_area_now(e.sdl_window);
        e.monitors_changed = false;
        const ScreenRect back = onto_a_monitor(e, e.windowed).value_or(e.windowed.client);
        if (e.fullscreen_by_hand) {
            move_window(e.sdl_window, back);
        } else {
            const ScreenRect covered = client_rect(e.sdl_window);
            SDL_SetWindowFullscreen(e.sdl_window, 0);
            // The window manager puts the window back where it was, frame and all, in its own
            // time; SDL places a window by its frame, which it knows again only then.
            if (back != e.windowed.client) e.moving_back = {.to = back, .covered = covered};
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

void quit() { engine().quit = true; }
double frame_time() { return engine().frame_time; }

}  // namespace engine
