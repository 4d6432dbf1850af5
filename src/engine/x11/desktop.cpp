// The window on the desktop: how large it opens (the desktop's scale, the room its panels leave,
// the title bar a window manager draws), its icon and first colour, what the window manager does
// for it, and the start-up's own connection to the display.

#include "desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xge.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sdl_versions.h"
#include "window_icon.h"

namespace engine::detail {
namespace {

// X errors that are expected while it lives (asking a window that may be gone) are counted
// rather than fatal. Only for the main thread when no other thread talks to the display.
class QuietErrors {
public:
    QuietErrors() : previous(XSetErrorHandler(count)) { errors = 0; }
    ~QuietErrors() { XSetErrorHandler(previous); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    static bool any() { return errors > 0; }

private:
    static int count(Display*, XErrorEvent*) {
        ++errors;
        return 0;
    }
    static inline int errors = 0;
    XErrorHandler previous;
};

// A property of 32-bit items (windows, atoms, cardinals), as Xlib hands them: in longs.
std::vector<long> property(Display* display, Window window, const char* name, Atom type) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual_type,
                           &format, &count, &left, &data) == Success &&
        data && format == 32 && actual_type == type) {
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

// The desktop's dots per inch, as GTK and Qt programs read them: the Xft.dpi resource (xrdb).
double xft_dpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (!resources) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return 0;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = std::strtod(value.addr, nullptr);
    XrmDestroyDatabase(database);
    return dpi;
}

// An EWMH window manager names a window of its own on the root, which names itself back; a
// stale one, left by a manager that has gone, does not.
Desktop window_manager(Display* display) {
    Desktop desktop;
    const Window root = DefaultRootWindow(display);
    const QuietErrors quiet;
    const std::vector<long> check = property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty()) return desktop;
    const std::vector<long> back = property(display, Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    XSync(display, False);
    if (QuietErrors::any() || back.empty() || back[0] != check[0]) return desktop;
    desktop.window_manager = true;
    const std::vector<long> supported = property(display, root, "_NET_SUPPORTED", XA_ATOM);
    const auto supports = [&](const char* name) {
        return std::ranges::find(supported, long(XInternAtom(display, name, False))) != supported.end();
    };
    desktop.tells_frame_extents = supports("_NET_REQUEST_FRAME_EXTENTS");
    desktop.makes_fullscreen = supports("_NET_WM_STATE") && supports("_NET_WM_STATE_FULLSCREEN");
    return desktop;
}

// How large a frame the window manager will draw round the window once it is shown: asked before
// it is, as EWMH lets a program ask, so that it opens at its size rather than being resized. The
// answer is taken as SDL reads it (frame_as_sdl_knows_it, sdl_versions.h), for SDL places the
// window by the frame it knows.
FrameExtents expected_frame(SDL_Window* window, const X11Window& x) {
    constexpr auto patience = std::chrono::milliseconds(250);
    constexpr auto slice = std::chrono::milliseconds(5);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = x.window;
    request.xclient.message_type = XInternAtom(x.display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(x.display);
    const auto until = std::chrono::steady_clock::now() + patience;
    while (true) {
        // The window manager's answer is a change of the window's _NET_FRAME_EXTENTS, which SDL
        // reads as it handles its events.
        if (FrameExtents frame; frame_as_sdl_knows_it(window, frame)) return frame;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd connection{ConnectionNumber(x.display), POLLIN, 0};
        poll(&connection, 1, int(std::min(left, slice).count()));
    }
}

// RandR 1.5's monitors: the outputs that show a part of the screen, and any a desktop set up by hand
// (xrandr --setmonitor), which a desktop of two monitors on one output, or a virtual one, has.
std::vector<Monitor> read_monitors(Display* display) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    std::vector<Monitor> monitors;
    if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105)
        return monitors;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; i < count; ++i)
        if (info[i].width > 0 && info[i].height > 0)
            monitors.push_back({{info[i].x, info[i].y, info[i].width, info[i].height}, info[i].primary != 0});
    if (info) XRRFreeMonitors(info);
    return monitors;
}

// What the desktop's panels leave free of the screen on its current desktop, as EWMH says it.
std::optional<ScreenRect> read_work_area(Display* display) {
    const Window root = DefaultRootWindow(display);
    const std::vector<long> areas = property(display, root, "_NET_WORKAREA", XA_CARDINAL);
    const std::vector<long> current = property(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const std::size_t at = 4 * std::size_t(current.empty() ? 0 : std::max(0L, current[0]));
    if (areas.size() < at + 4 || areas[at + 2] <= 0 || areas[at + 3] <= 0) return std::nullopt;
    return ScreenRect{int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3])};
}

// Xlib calls its I/O error handler with no word of the caller's: the line it says is kept here.
std::string display_lost_line;

int display_lost(Display*) {
    [[maybe_unused]] const auto written = write(STDERR_FILENO, display_lost_line.data(), display_lost_line.size());
    _exit(1);
}

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

int display_under_pointer() {
    SDL_Point pointer{};
    SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
    return std::max(0, SDL_GetPointDisplayIndex(&pointer));
}

}  // namespace

void prepare_xlib_for_threads() { XInitThreads(); }

StartUpConnection::StartUpConnection() : connection(XOpenDisplay(nullptr)) {
    int first_event = 0, first_error = 0;
    if (connection) XGEQueryExtension(connection, &first_event, &first_error);
}

StartUpConnection::~StartUpConnection() {
    if (connection) XCloseDisplay(connection);
}

X11Window x11_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

Desktop read_desktop(const StartUpConnection& connection) {
    Display* display = connection.display();
    if (!display) return {};
    Desktop desktop = window_manager(display);
    desktop.scale = desktop_scale(xft_dpi(display));
    desktop.screen = {0, 0, DisplayWidth(display, DefaultScreen(display)),
                      DisplayHeight(display, DefaultScreen(display))};
    desktop.monitors = read_monitors(display);
    desktop.work_area = read_work_area(display);
    return desktop;
}

WindowPlacement placement_for(int width, int height, const Desktop& desktop, FrameExtents frame) {
    SDL_Point pointer{};
    SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
    ScreenRect usable{0, 0, design_width, design_height};
    if (const auto monitor = monitor_for_opening(desktop.monitors, pointer.x, pointer.y)) {
        usable = free_area(*monitor, desktop.work_area);
    } else {
        // Where RandR says nothing, SDL's display under the pointer, less the panels on it.
        SDL_Rect bounds{usable.x, usable.y, usable.width, usable.height};
        SDL_GetDisplayUsableBounds(display_under_pointer(), &bounds);
        usable = {bounds.x, bounds.y, bounds.w, bounds.h};
    }
    return place_window(usable, desktop.scale, frame, width, height);
}

std::vector<Monitor> monitors_now(SDL_Window* window) {
    const X11Window x = x11_of(window);
    return x.display ? read_monitors(x.display) : std::vector<Monitor>{};
}

std::optional<ScreenRect> work_area_now(SDL_Window* window) {
    const X11Window x = x11_of(window);
    return x.display ? read_work_area(x.display) : std::nullopt;
}

void set_window_icon(SDL_Window* window) {
    const X11Window x = x11_of(window);
    if (!x.display) return;
    // Format 32 is handed to Xlib in longs, whatever their width.
    const std::vector<long> icon(window_icon_pixels, window_icon_pixels + window_icon_length);
    XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
}

void fill_window(SDL_Window* window, Colour colour) {
    const X11Window x = x11_of(window);
    if (!x.display) return;
    XColor fill{};
    fill.red = std::uint16_t(colour.r * 0xffff);
    fill.green = std::uint16_t(colour.g * 0xffff);
    fill.blue = std::uint16_t(colour.b * 0xffff);
    if (!XAllocColor(x.display, DefaultColormap(x.display, DefaultScreen(x.display)), &fill)) return;
    XSetWindowBackground(x.display, x.window, fill.pixel);
    XClearWindow(x.display, x.window);
    XFlush(x.display);
}

void fit_frame_round_window(SDL_Window* window, int width, int height, const Desktop& desktop) {
    const X11Window x = x11_of(window);
    const FrameExtents frame = x.display && desktop.tells_frame_extents ? expected_frame(window, x) : FrameExtents{};
    const WindowPlacement place = placement_for(width, height, desktop, frame);
    // The smallest size first: SDL makes the window at least that large at once, and the size
    // that follows has the last word.
    SDL_SetWindowMinimumSize(window, place.min_width, place.min_height);
    SDL_SetWindowSize(window, place.client.width, place.client.height);
    // SDL's place is the corner of what the game draws in, its frame round that; SDL moves the
    // frame's outer corner there less the frame it knows.
    SDL_SetWindowPosition(window, place.client.x, place.client.y);
}

bool window_manager_makes_fullscreen(SDL_Window* window) {
    const X11Window x = x11_of(window);
    return x.display && window_manager(x.display).makes_fullscreen;
}

void raise_window(SDL_Window* window) {
    const X11Window x = x11_of(window);
    if (!x.display) return;
    XRaiseWindow(x.display, x.window);
    XFlush(x.display);
}

void sync_with_display(SDL_Window* window) {
    if (const X11Window x = x11_of(window); x.display) XSync(x.display, False);
}

void quit_when_display_lost(const std::string& line) {
    display_lost_line = line + "\n";
    XSetIOErrorHandler(display_lost);
}

IgnoredXErrors::IgnoredXErrors(_XDisplay* display)
    : display(display), previous(reinterpret_cast<void (*)()>(XSetErrorHandler(ignore_x_error))) {}

IgnoredXErrors::~IgnoredXErrors() {
    if (display) XSync(display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous));
}

}  // namespace engine::detail
