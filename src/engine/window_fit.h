#pragma once
// Where the window opens and how large: 1280x720 in the desktop's own units, shrunk to fit the
// part of the screen that panels leave free, title bar and all, and centred there.
// Plain logic on rectangles: the tests drive it with screens of their own.

namespace engine {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What a window manager draws round a window: its title bar and borders, in pixels.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct WindowPlacement {
    ScreenRect frame;   // the outer corner of the window manager's frame, where one is asked for
    ScreenRect client;  // what the game draws in
    int min_width = 0, min_height = 0;
};

// The size the game is laid out for, in the desktop's units.
constexpr int design_width = 1280, design_height = 720;
// Below this the smallest texts, the frame-rate counter's, fall under nine pixels: a window is
// not made smaller than this by hand, though one opened on a smaller screen is.
constexpr int readable_width = 640, readable_height = 360;

// The desktop's scale from the dots per inch it tells its programs (X11's Xft.dpi); 96 is 1,
// and so is a value that is missing or makes no sense.
double desktop_scale(double dots_per_inch);

// `usable` is the screen's area that panels leave free; `requested` a size asked for in pixels,
// 0 by 0 for the desktop's own.
WindowPlacement place_window(ScreenRect usable, double scale, FrameExtents frame, int requested_width = 0,
                             int requested_height = 0);

}  // namespace engine
