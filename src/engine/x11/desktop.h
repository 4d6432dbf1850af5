#pragma once
// Private to src/engine: the desktop the window lives on, as X11 tells it, and what the game does
// with the window there: its size and place when it opens, its icon, its colour before the first
// frame, what the window manager does for it. This room (with the renderer's GLX context beside
// it) is the one that talks to Xlib; every other file asks it in the engine's own words.

#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "logic/window_fit.h"

struct SDL_Window;
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for its Display

namespace engine::detail {

// The X11 side of SDL's window: its display connection (SDL's) and its window; none where SDL
// draws on another system.
struct X11Window {
    _XDisplay* display = nullptr;
    unsigned long window = 0;
};
X11Window x11_of(SDL_Window* window);

// Xlib's locks, for the threads that connect to the display at once: before any connection opens.
void prepare_xlib_for_threads();

// A connection of the start-up's own, which it asks the desktop its questions on. Xlib's
// generic-event extension makes its process-wide record on its first use and drops it when its last
// display closes, without a lock; the start-up's two threads reach it on their first extension
// query, and two records made at once lose one: this connection makes the record first, and holds it
// while it is open.
class StartUpConnection {
public:
    StartUpConnection();
    ~StartUpConnection();
    StartUpConnection(const StartUpConnection&) = delete;
    StartUpConnection& operator=(const StartUpConnection&) = delete;
    bool reached() const { return connection != nullptr; }
    _XDisplay* display() const { return connection; }

private:
    _XDisplay* connection;
};

struct Desktop {
    double scale = 1;   // Xft.dpi over 96
    ScreenRect screen;  // the X screen, every monitor on it
    // The monitors the screen is made of (none where RandR says nothing: the one screen then), and
    // what the desktop's panels leave free of the screen (EWMH's work area), where it says.
    std::vector<Monitor> monitors;
    std::optional<ScreenRect> work_area;
    // An EWMH window manager, and which of its requests the game uses.
    bool window_manager = false;
    bool tells_frame_extents = false;  // _NET_REQUEST_FRAME_EXTENTS
    bool makes_fullscreen = false;     // _NET_WM_STATE_FULLSCREEN
};

// Asked while no other thread talks to the display: a window manager that has gone leaves a stale
// window behind, and asking it is an X error.
Desktop read_desktop(const StartUpConnection& connection);

// Where the window opens on the monitor under the pointer, its frame as given: at `width` by
// `height`, or the desktop's own size for 0 by 0.
WindowPlacement placement_for(int width, int height, const Desktop& desktop, FrameExtents frame);

// The monitors as RandR tells them now, and the work area, asked on SDL's connection, for a window
// that follows them while the game runs.
std::vector<Monitor> monitors_now(SDL_Window* window);
std::optional<ScreenRect> work_area_now(SDL_Window* window);

// For a window SDL has made but not yet shown: the game's icon; the colour it shows until the
// first frame (written once to the X server before that frame needs it to be); then the smallest
// size it may be made by hand, its size and its place, once the window manager has said how large
// a frame it will draw round it.
void set_window_icon(SDL_Window* window);
void fill_window(SDL_Window* window, Colour colour);
void fit_frame_round_window(SDL_Window* window, int width, int height, const Desktop& desktop);

// Asked afresh each time: whether a window manager runs that takes windows to full screen
// (_NET_WM_STATE_FULLSCREEN); without one, SDL 2.26's request changes nothing on the screen.
bool window_manager_makes_fullscreen(SDL_Window* window);
// Over every other window, as a window covering the screen by itself must be.
void raise_window(SDL_Window* window);
// What SDL has asked of the X server for the window has reached it, when this returns.
void sync_with_display(SDL_Window* window);

// From now on, the X server going away under the running game ends it at once, with `line` on
// standard error: Xlib would exit() and let the engine's static destructors run against a dead
// display.
void quit_when_display_lost(const std::string& line);

// While it lives, X errors on `display` are expected and go unreported; those of its requests have
// all come back when it goes. Only for the main thread, while no other talks to the display.
class IgnoredXErrors {
public:
    explicit IgnoredXErrors(_XDisplay* display);
    ~IgnoredXErrors();
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    _XDisplay* display;
    void (*previous)();  // Xlib's handler before it, as Xlib's own type is Xlib's alone to name
};

}  // namespace engine::detail
