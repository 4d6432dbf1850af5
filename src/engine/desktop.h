#pragma once
// Private to src/engine: the desktop the window lives on, as X11 tells it, and what the game
// does with the window there: its size and place when it opens, its icon, what the window
// manager does for it.

#include <X11/Xlib.h>

#include "engine/app.h"
#include "engine/window_fit.h"

struct SDL_Window;

namespace engine::detail {

// The X11 side of SDL's window: its display connection (SDL's) and its window; none where SDL
// draws on another system.
struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};
X11Window x11_of(SDL_Window* window);

struct Desktop {
    double scale = 1;  // Xft.dpi over 96
    // An EWMH window manager, and which of its requests the game uses.
    bool window_manager = false;
    bool tells_frame_extents = false;  // _NET_REQUEST_FRAME_EXTENTS
    bool makes_fullscreen = false;     // _NET_WM_STATE_FULLSCREEN
};

// Read on a connection of the caller's, before any other thread talks to the display: a window
// manager that has gone leaves a stale window behind, and asking it is an X error.
Desktop read_desktop(Display* display);

// Where the window opens on the display under the pointer, its frame as given: the size asked
// for in `settings`, or the desktop's own.
WindowPlacement placement_for(const AppSettings& settings, const Desktop& desktop, FrameExtents frame);

// For a window SDL has made but not yet shown: the game's icon, then the smallest size it may be
// made by hand, its size and its place, once the window manager has said how large a frame it
// will draw round it.
void set_window_icon(SDL_Window* window);
void fit_frame_round_window(SDL_Window* window, const AppSettings& settings, const Desktop& desktop);

// Asked afresh each time: whether a window manager runs that takes windows to full screen
// (_NET_WM_STATE_FULLSCREEN); without one, SDL 2.26's request changes nothing on the screen.
bool window_manager_makes_fullscreen(SDL_Window* window);
// Over every other window, as a window covering the screen by itself must be.
void raise_window(SDL_Window* window);

}  // namespace engine::detail
