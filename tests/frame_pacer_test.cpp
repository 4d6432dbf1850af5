// The frame pacer against simulated displays: one that shows each swap at once, and one that
// holds each swap until its next refresh, on a clock of its own that may run a little off the
// rate it reports.

#include "engine/logic/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::FramePacer;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Display {
    bool holds_swaps = false;
    double refresh = 60;         // per second, on the display's own clock
    double first_refresh = 3.1;  // ms: where its refreshes fall
};

// Plays frames that each take `work` ms before their swap, for `seconds`, on the displays of
// `display_at` (by time); returns the moments, in ms, at which the swaps came back.
template <class DisplayAt>
std::vector<double> play(FramePacer& pacer, DisplayAt display_at, double work, double seconds) {
    const FramePacer::Clock::time_point origin{std::chrono::hours(1)};
    std::vector<double> swaps;
    double start = 0;
    while (start < seconds * 1000) {
        const Display display = display_at(start);
        const double submitted = start + work;
        double swapped = submitted + 0.3;  // the copy to the screen
        if (display.holds_swaps) {
            const double period = 1000 / display.refresh;
            swapped = display.first_refresh + period * std::ceil((submitted - display.first_refresh) / period);
        }
        swaps.push_back(swapped);
        const auto next =
            pacer.next_start(origin + std::chrono::duration_cast<FramePacer::Clock::duration>(Milliseconds(swapped)));
        start = std::max(swapped, Milliseconds(next - origin).count());
    }
    return swaps;
}

std::vector<double> play(FramePacer& pacer, Display display, double work, double seconds) {
    return play(pacer, [&](double) { return display; }, work, seconds);
}

// The most frames shown within any one second from `from` ms on.
int most_in_a_second(const std::vector<double>& swaps, double from = 0) {
    int most = 0;
    for (std::size_t i = 0; i < swaps.size(); ++i) {
        if (swaps[i] < from) continue;
        const auto end = std::lower_bound(swaps.begin() + std::ptrdiff_t(i), swaps.end(), swaps[i] + 1000);
        most = std::max(most, int(end - (swaps.begin() + std::ptrdiff_t(i))));
    }
    return most;
}

std::vector<double> intervals(const std::vector<double>& swaps, double from = 0) {
    std::vector<double> between;
    for (std::size_t i = 1; i < swaps.size(); ++i)
        if (swaps[i - 1] >= from) between.push_back(swaps[i] - swaps[i - 1]);
    std::sort(between.begin(), between.end());
    return between;
}

// Refreshes of a display that holds swaps which passed without a new frame, from `from` ms on.
int missed_refreshes(const std::vector<double>& swaps, const Display& display, double from = 0) {
    const double period = 1000 / display.refresh;
    int missed = 0;
    for (double between : intervals(swaps, from)) missed += int(std::lround(between / period)) - 1;
    return missed;
}

TEST(FramePacer, NeverDrawsFasterThanTheRefreshWhenTheDisplayShowsSwapsAtOnce) {
    struct Case {
        double reported, work;
    };
    for (const Case c : {Case{60, 1}, Case{60, 16}, Case{144, 2}, Case{30, 5}, Case{0, 1}, Case{-1, 1}}) {
        SCOPED_TRACE("refresh " + std::to_string(c.reported) + ", frames of " + std::to_string(c.work) + " ms");
        FramePacer pacer(c.reported);
        const double cap = c.reported > 0 ? c.reported : 60;
        const auto swaps = play(pacer, Display{}, c.work, 10);
        EXPECT_LE(most_in_a_second(swaps), int(cap));
        EXPECT_GE(most_in_a_second(swaps), int(cap) - 1) << "sleeps no longer than it must";
        const auto between = intervals(swaps);
        EXPECT_NEAR(between[between.size() / 2], 1000 / cap, 0.01);
        EXPECT_LE(between[between.size() * 99 / 100] / between[between.size() / 2], 1.3);
        EXPECT_FALSE(pacer.display_paces());
    }
}

TEST(FramePacer, MissesNoRefreshOfADisplayThatHoldsSwaps) {
    struct Case {
        double actual, reported;
    };
    // A display's clock may run a little faster or slower than the whole number it reports.
    for (const Case c : {Case{60, 60}, Case{59.94, 60}, Case{60.4, 60}, Case{60.05, 60}, Case{143.9, 144},
                         Case{144.2, 144}, Case{75, 75}}) {
        SCOPED_TRACE("a display at " + std::to_string(c.actual) + " that says " + std::to_string(c.reported));
        for (double work : {2.0, 6.0}) {
            FramePacer pacer(c.reported);
            const Display display{true, c.actual};
            const auto swaps = play(pacer, display, work, 60);
            // The first picture stays up a refresh longer, as the pacer does not know yet when
            // the display refreshes. After that, a clock that runs ahead shows itself by one
            // missed refresh, and from then on the display paces the frames.
            const double after_the_first = swaps[1] + 1;
            EXPECT_LE(missed_refreshes(swaps, display, after_the_first), c.actual > c.reported ? 1 : 0)
                << "frames of " << work << " ms";
            EXPECT_EQ(missed_refreshes(swaps, display, 20'000), 0) << "frames of " << work << " ms";
        }
    }
}

TEST(FramePacer, FramesSlowerThanTheRefreshFollowEachOtherAtOnce) {
    FramePacer pacer(60);
    const auto swaps = play(pacer, Display{}, 25, 5);
    const auto between = intervals(swaps, swaps[1]);
    EXPECT_NEAR(between.front(), 25.3, 1e-6);
    EXPECT_NEAR(between.back(), 25.3, 1e-6);
}

TEST(FramePacer, PacesItselfAgainWhenTheDisplayStopsHoldingSwaps) {
    FramePacer pacer(60);
    const auto display_at = [](double ms) { return Display{ms < 5000, 60.4}; };
    const auto swaps = play(pacer, display_at, 2, 10);
    EXPECT_LE(most_in_a_second(swaps, 5000), 61) << "at most one frame early, as it notices";
    EXPECT_LE(most_in_a_second(swaps, 5020), 60);
    EXPECT_FALSE(pacer.display_paces());
}

// After a frame that took three refreshes, the next starts at once, but the pacer makes up for
// nothing: no burst of frames follows to catch up.
TEST(FramePacer, AStallAmongPacedFramesBringsNoBurstAfterIt) {
    FramePacer pacer(60);
    int frame = 0;
    const FramePacer::Clock::time_point origin{std::chrono::hours(1)};
    std::vector<double> swaps;
    double start = 0;
    while (start < 3000) {
        const double swapped = start + (++frame == 90 ? 50 : 2);
        swaps.push_back(swapped);
        const auto next =
            pacer.next_start(origin + std::chrono::duration_cast<FramePacer::Clock::duration>(Milliseconds(swapped)));
        start = std::max(swapped, Milliseconds(next - origin).count());
    }
    EXPECT_LE(most_in_a_second(swaps), 61);
    EXPECT_LE(int(std::upper_bound(swaps.begin(), swaps.end(), swaps.front() + 3000) - swaps.begin()), 180);
}

}  // namespace
