#pragma once
// Private to src/engine: the desktop the window lives on, as X11 tells it, and what the game
// does with the window there: its size and place when it opens, its icon, full screen.

#include <X11/Xlib.h>

#include "engine/app.h"
#include "engine/window_fit.h"

struct SDL_Window;

namespace engine::detail {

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

// For a window SDL has made but not yet shown: the game's icon, then its size and place once the
// window manager has said how large a frame it will draw round it (asked on `own`, a connection
// of the caller's), and the smallest size it may be made by hand.
void set_window_icon(SDL_Window* window);
void fit_frame_round_window(SDL_Window* window, const AppSettings& settings, const Desktop& desktop, Display* own);

// Full screen and back to the window as it was: asked of the window manager, or, on a bare X
// server (a kiosk), done by hand.
void toggle_fullscreen();

}  // namespace engine::detail
