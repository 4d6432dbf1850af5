#pragma once
// When the next frame may start, so that frames never come faster than the display refreshes,
// whether or not the driver holds each buffer swap to the display's refresh (vsync): a frame the
// display never shows is work, heat and battery for nothing.
//
// Two ways of pacing, chosen by what the swaps show:
// - its own: frame starts on a fixed schedule, one refresh apart, sleeping until each is due;
// - the display's: when swaps come back held to the display's refreshes, no sleeping at all.
//   A display runs on its own clock, a little off the rate it reports, so a schedule of our own
//   would slowly slide across its refreshes and, now and then, make a frame miss one.
// Plain logic on time points: the tests drive it with a simulated display.

#include <chrono>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // A refresh rate of 0 or less, an unknown one, counts as 60 a second.
    explicit FramePacer(double refresh_per_second = 60);
    void set_refresh(double refresh_per_second);

    // Given the moment the last frame's buffers were swapped, the moment the next frame may
    // start: that same moment, or a later one to sleep until.
    Clock::time_point next_start(Clock::time_point swapped);

    bool display_paces() const { return display_holds_swaps; }
    Clock::duration refresh_interval() const { return interval; }

private:
    Clock::duration interval{};
    Clock::time_point last_swap{}, due{};
    bool started = false, slept = false, display_holds_swaps = false;
};

}  // namespace engine
