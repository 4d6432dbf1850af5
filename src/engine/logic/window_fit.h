#pragma once
// Where the window opens and how large: on the monitor the player looks at, 1280x720 in the
// desktop's own units, shrunk to fit the part of that monitor that panels leave free, title bar
// and all, and centred there; which monitor it covers full screen, and where it goes when the
// monitors change under it. Plain logic on rectangles: the tests drive it with desks of their own.

#include <optional>
#include <span>

namespace engine {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const ScreenRect&) const = default;
};

// What a window manager draws round a window: its title bar and borders, in pixels.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const FrameExtents&) const = default;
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

// How much of two rectangles is common to both; an empty rectangle where nothing is.
ScreenRect intersection(ScreenRect a, ScreenRect b);

// One of the monitors an X screen is made of, as RandR 1.5 tells them (real outputs and
// `xrandr --setmonitor` ones alike), in the screen's own coordinates.
struct Monitor {
    ScreenRect area;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

// The monitor a window opens on: the one under the pointer, which is where the player looks, else
// the primary one, else the first; none where there are none.
std::optional<ScreenRect> monitor_for_opening(std::span<const Monitor> monitors, int pointer_x, int pointer_y);
// The monitor a window is on: the one that holds most of it; where none holds any of it, the
// nearest to its centre, or the primary one on a tie. None where there are no monitors.
std::optional<ScreenRect> monitor_holding(std::span<const Monitor> monitors, ScreenRect window);
// What panels leave free of a monitor: the work area that the desktop says it leaves free, over the
// whole screen, taken on this monitor; the whole monitor where the work area leaves none of it.
ScreenRect free_area(ScreenRect monitor, std::optional<ScreenRect> work_area);
// Whether a window stands wholly on one of the monitors.
bool wholly_on_a_monitor(std::span<const Monitor> monitors, ScreenRect window);
// Where a window of this frame goes to stand wholly in `usable`: where it is, moved in as little as
// it must; where it is too large for it, as large as `usable` lets it be, as at its opening.
WindowPlacement move_into(ScreenRect usable, ScreenRect client, FrameExtents frame, double scale);

}  // namespace engine
