#include "window_fit.h"

#include <algorithm>
#include <cmath>

namespace engine {

double desktop_scale(double dots_per_inch) {
    // Outside this, the resource is a typo rather than a screen.
    if (!(dots_per_inch >= 24 && dots_per_inch <= 960)) return 1;
    // 96 dots per inch is scale 1, so 144 gives 1.5. The test above is negated so that NaN also
    // ends as 1.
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
        // Room of 1000 by 700 gives width 1000 and height 562.5, rounded to 563; the minimum stops
        // that rounding from passing the room.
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
    // The minimum must not exceed the size the window opens at.
    p.min_width = std::min(readable_width, width);
    p.min_height = std::min(readable_height, height);
    return p;
}

}  // namespace engine
