#pragma once
// Where the start-up's time goes, for the benchmarks: with the build's MVX_START_UP_TRACE on,
// each step says on stderr when it ended, in milliseconds since the process was started (from
// MVX_LAUNCH_NS, CLOCK_REALTIME nanoseconds taken just before exec, where the caller gives it).
// In any other build these are empty, and the game says nothing.

#ifdef MVX_START_UP_TRACE
#include <cstdio>
#include <cstdlib>
#include <ctime>
#endif

namespace engine::detail {

inline void start_up_step([[maybe_unused]] const char* step) {
#ifdef MVX_START_UP_TRACE
    static const double launch = [] {
        const char* at = std::getenv("MVX_LAUNCH_NS");  // NOLINT(concurrency-mt-unsafe): read only
        return at ? std::strtod(at, nullptr) / 1e9 : 0.0;
    }();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double ms = (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - launch) * 1e3;
    std::fprintf(stderr, "start-up %8.1f ms  %s\n", launch > 0 ? ms : 0.0, step);
#endif
}

}  // namespace engine::detail
