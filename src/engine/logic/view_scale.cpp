#include "view_scale.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Shares of the refresh interval. Frames are too long once most of them take more than
// `too_long` of it: one that runs a quarter longer would then miss its refresh. A smaller scale
// is aimed at `aim`, and a larger one is taken only where even its long frames are expected
// to stay under it, which leaves a band between the two in which nothing moves.
constexpr double too_long = 0.8, aim = 0.65;
// Frames are judged a quarter of a second at a time (and three at least, for a slow window).
constexpr double judged_every = 0.25;
constexpr std::size_t judged_frames = 3;
// Full size is left only once frames have been too long in this many judgements running: a
// burst of long frames shorter than about half a second cannot fill three.
constexpr int too_long_to_leave_full_size = 3;
// A larger scale is tried half a second after the last change at the soonest, and two steps
// at most at a time.
constexpr double hold_before_rising = 0.5;
constexpr int most_steps_up = 2;

double share_point(std::vector<double> values, double share) {
    const auto k = std::size_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
    return values[k];
}

double whole_steps_below(double scale) {
    const double steps = std::floor(scale / ViewScale::step + 1e-9);
    return std::clamp(steps * ViewScale::step, ViewScale::lowest, 1.0);
}

}  // namespace

ViewScale::ViewScale(double refresh_per_second) { set_refresh(refresh_per_second); }

void ViewScale::set_refresh(double refresh_per_second) {
    interval = 1 / (refresh_per_second > 0 ? refresh_per_second : 60);
}

void ViewScale::change_to(double scale) {
    current = scale;
    drawing.clear();
    judged_seconds = held_seconds = 0;
    first_frame = true;
    too_long_in_a_row = 0;
}

bool ViewScale::frame_drawn(double drawing_seconds, double frame_seconds) {
    if (first_frame) {  // it made the view's new target besides drawing
        first_frame = false;
        return false;
    }
    drawing.push_back(drawing_seconds);
    judged_seconds += frame_seconds;
    held_seconds += frame_seconds;
    if (judged_seconds < judged_every || drawing.size() < judged_frames) return false;
    const double most = share_point(drawing, 0.75), long_ones = share_point(drawing, 0.9);
    drawing.clear();
    judged_seconds = 0;
    const double before = current;
    if (cost_at_full_size > 0) {
        // A smaller view must pay for the pass that scales it up: where it has not taken a tenth
        // off the frames, it goes back to full size, and no smaller one is tried at this window
        // size again. Below full size that pass is paid already, and fewer pixels cost less.
        const bool paid = most <= cost_at_full_size * 0.9;
        cost_at_full_size = 0;
        if (!paid) {
            smallest_worth = 1;
            change_to(1);
            return true;
        }
    }
    // A frame's drawing grows with the pixels it shades, the square of the scale.
    const bool too_slow = most > too_long * interval;
    too_long_in_a_row = too_slow ? too_long_in_a_row + 1 : 0;
    if (too_slow && (before < 1 || too_long_in_a_row >= too_long_to_leave_full_size)) {
        const double down = std::max(smallest_worth, whole_steps_below(before * std::sqrt(aim * interval / most)));
        if (down < before) {
            change_to(down);
            if (before == 1) cost_at_full_size = most;
        }
    } else if (!too_slow && before < 1 && held_seconds >= hold_before_rising) {
        double up = before;
        for (int i = 0; i < most_steps_up && up < 1; ++i) {
            const double next = std::min(1.0, up + step);
            if (long_ones * (next / before) * (next / before) > aim * interval) break;
            up = next;
        }
        if (up > before) change_to(up);
    }
    return current != before;
}

void ViewScale::window_resized(int old_width, int old_height, int new_width, int new_height) {
    const double old_pixels = double(std::max(1, old_width)) * std::max(1, old_height);
    const double new_pixels = double(std::max(1, new_width)) * std::max(1, new_height);
    // A smaller window keeps the view's pixels as they were, as far as full size; a larger one
    // starts at the scale it had, and its frames say how much smaller it must be.
    change_to(new_pixels < old_pixels ? whole_steps_below(current * std::sqrt(old_pixels / new_pixels)) : current);
    cost_at_full_size = 0;
    smallest_worth = lowest;
}

}  // namespace engine
