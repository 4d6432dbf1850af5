#include "frame_pacer.h"

#include <cmath>

namespace engine {

FramePacer::FramePacer(double refresh_per_second) { set_refresh(refresh_per_second); }

void FramePacer::set_refresh(double refresh_per_second) {
    const double rate = refresh_per_second > 0 ? refresh_per_second : 60;
    // Rounded up: a refresh's worth of frames never fits in less than a second.
    interval = Clock::duration(Clock::rep(std::ceil(double(Clock::period::den) / (rate * Clock::period::num))));
}

FramePacer::Clock::time_point FramePacer::next_start(Clock::time_point swapped) {
    const Clock::duration since_last = swapped - last_swap;
    last_swap = swapped;
    // The frame after a start-up, or after the display stopped holding swaps, waits a whole
    // refresh: when the one before it began is not known.
    const auto start_at = [this](Clock::time_point start, bool on_schedule) {
        due = start + interval;
        slept = on_schedule;
        return start;
    };
    if (!started) {
        started = true;
        return start_at(swapped + interval, false);
    }
    if (display_holds_swaps) {
        // A swap back sooner than a refresh after the one before: the display no longer holds
        // them, so the schedule is ours again.
        if (since_last >= interval * 9 / 10) return swapped;
        display_holds_swaps = false;
        return start_at(swapped + interval, false);
    }
    // A frame started on schedule that came back a whole refresh late was held for the display's
    // next refresh after it missed one: the display keeps time itself, a little off the rate it
    // reports, and a schedule of ours would go on sliding across its refreshes.
    if (slept && since_last > interval * 3 / 2 && since_last < interval * 5 / 2) {
        display_holds_swaps = true;
        return swapped;
    }
    // A frame that took longer than a refresh: the next one starts at once.
    if (swapped >= due) return start_at(swapped, false);
    return start_at(due, true);
}

}  // namespace engine
