#include "window_fit.h"

#include <algorithm>
#include <cmath>

namespace engine {

ScreenRect intersection(ScreenRect a, ScreenRect b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

namespace {

long long area_of(ScreenRect r) { return (long long)r.width * r.height; }

}  // namespace

std::optional<ScreenRect> monitor_for_opening(std::span<const Monitor> monitors, int pointer_x, int pointer_y) {
    for (const Monitor& m : monitors)
        if (m.area.contains(pointer_x, pointer_y)) return m.area;
    for (const Monitor& m : monitors)
        if (m.primary) return m.area;
    if (monitors.empty()) return std::nullopt;
    return monitors.front().area;
}

std::optional<ScreenRect> monitor_holding(std::span<const Monitor> monitors, ScreenRect window) {
    const Monitor* best = nullptr;
    long long most = 0;
    for (const Monitor& m : monitors)
        if (const long long held = area_of(intersection(m.area, window)); held > most) {
            most = held;
            best = &m;
        }
    if (best) return best->area;
    // Off every monitor: the nearest, by the distance from the window's centre to each monitor.
    const long long cx = window.x + window.width / 2, cy = window.y + window.height / 2;
    long long nearest = -1;
    for (const Monitor& m : monitors) {
        const long long dx = std::max({(long long)m.area.x - cx, 0LL, cx - (m.area.x + m.area.width - 1)});
        const long long dy = std::max({(long long)m.area.y - cy, 0LL, cy - (m.area.y + m.area.height - 1)});
        const long long distance = dx * dx + dy * dy;
        if (nearest < 0 || distance < nearest || (distance == nearest && m.primary)) {
            nearest = distance;
            best = &m;
        }
    }
    if (!best) return std::nullopt;
    return best->area;
}

ScreenRect free_area(ScreenRect monitor, std::optional<ScreenRect> work_area) {
    if (!work_area) return monitor;
    const ScreenRect left = intersection(monitor, *work_area);
    return left.width > 0 && left.height > 0 ? left : monitor;
}

WindowPlacement move_into(ScreenRect usable, ScreenRect client, FrameExtents frame, double scale) {
    if (client.width + frame.left + frame.right > usable.width ||
        client.height + frame.top + frame.bottom > usable.height)
        return place_window(usable, scale, frame);
    WindowPlacement p;
    p.frame = {client.x - frame.left, client.y - frame.top, client.width + frame.left + frame.right,
               client.height + frame.top + frame.bottom};
    p.frame.x = std::clamp(p.frame.x, usable.x, usable.x + usable.width - p.frame.width);
    p.frame.y = std::clamp(p.frame.y, usable.y, usable.y + usable.height - p.frame.height);
    p.client = {p.frame.x + frame.left, p.frame.y + frame.top, client.width, client.height};
    p.min_width = std::min(readable_width, client.width);
    p.min_height = std::min(readable_height, client.height);
    return p;
}

bool wholly_on_a_monitor(std::span<const Monitor> monitors, ScreenRect window) {
    return std::ranges::any_of(monitors, [&](const Monitor& m) { return intersection(m.area, window) == window; });
}

double desktop_scale(double dots_per_inch) {
    // Outside this, the resource is a typo rather than a screen.
    if (!(dots_per_inch >= 24 && dots_per_inch <= 960)) return 1;
    return dots_per_inch / 96;
}

WindowPlacement place_window(ScreenRect usable, double scale, FrameExtents frame, int requested_width,
                             int requested_height) {
    const bool requested = requested_width > 0 && requested_height > 0;
    int width = requested ? requested_width : int(std::lround(design_width * scale));
    int height = requested ? requested_height : int(std::lround(design_height * scale));
    const int room_width = std::max(1, usable.width - frame.left - frame.right);
    const int room_height = std::max(1, usable.height - frame.top - frame.bottom);
    if (!requested && (width > room_width || height > room_height)) {
        // The largest 16:9 window that fits, in whole pixels.
        width = std::min(room_width, room_height * design_width / design_height);
        height = std::min(room_height, int(std::lround(double(width) * design_height / design_width)));
    }
    width = std::max(1, width);
    height = std::max(1, height);
    WindowPlacement p;
    p.frame.width = width + frame.left + frame.right;
    p.frame.height = height + frame.top + frame.bottom;
    // Centred in the free area; where it is too large for that, its top-left corner stays on it.
    p.frame.x = usable.x + std::max(0, (usable.width - p.frame.width) / 2);
    p.frame.y = usable.y + std::max(0, (usable.height - p.frame.height) / 2);
    p.client = {p.frame.x + frame.left, p.frame.y + frame.top, width, height};
    p.min_width = std::min(readable_width, width);
    p.min_height = std::min(readable_height, height);
    return p;
}

}  // namespace engine
