#pragma once
// Frame timing shared by the still game and the plain-Ogre scenes, so all are measured the
// same way: the moment each frame is finished, and a report on one line of key=value pairs
// that bench/side_by_side.sh parses. bench/swap_clock.c writes the same line for a program
// timed from outside; the two must stay alike.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace mvx_bench {

// Wall-clock time since the process was launched: the side-by-side script passes the launch
// moment in MVX_LAUNCH_NS (CLOCK_REALTIME), which counts exec and dynamic linking too.
// Without it, the kernel's process start time is used, which is only 10 ms fine.
inline double seconds_since_launch() {
    timespec now{};
    if (const char* launch = std::getenv("MVX_LAUNCH_NS")) {
        clock_gettime(CLOCK_REALTIME, &now);
        const double now_ns = double(now.tv_sec) * 1e9 + double(now.tv_nsec);
        return (now_ns - std::strtod(launch, nullptr)) / 1e9;
    }
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // Field 22, counted after the parenthesised command name, which may hold spaces.
    std::size_t pos = line.rfind(')');
    for (int field = 2; field < 22 && pos != std::string::npos; ++field) pos = line.find(' ', pos + 1);
    const double start_ticks = std::strtod(line.c_str() + pos + 1, nullptr);
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - start_ticks / double(sysconf(_SC_CLK_TCK));
}

inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class FrameStats {
public:
    explicit FrameStats(int frames) : wanted(frames) { ends.reserve(std::size_t(frames) + 1); }

    // Called once each frame has been drawn and swapped; false once enough frames are done.
    bool frame_done() {
        const auto now = std::chrono::steady_clock::now();
        if (ends.empty()) {
            first_frame = seconds_since_launch();
            cpu_at_first = cpu_seconds();
        }
        ends.push_back(now);
        return int(ends.size()) <= wanted;
    }

    // Frames after the first; the first carries the start-up's one-off work. The game's own
    // programs also say at what share of the window the 3-D view was drawn at the end.
    void report(const char* program, double view_scale = 0) const {
        const double cpu = cpu_seconds() - cpu_at_first;
        std::vector<double> ms;
        for (std::size_t i = 1; i < ends.size(); ++i)
            ms.push_back(std::chrono::duration<double, std::milli>(ends[i] - ends[i - 1]).count());
        if (ms.empty()) return;
        const double total_s = std::chrono::duration<double>(ends.back() - ends.front()).count();
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        const double p99 = sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * 0.99))];
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        std::printf(
            "%s frames=%zu first_frame_ms=%.1f fps=%.2f cpu_ms_per_frame=%.3f median_ms=%.3f p99_ms=%.3f "
            "p99_over_median=%.3f peak_rss_kb=%ld",
            program, ms.size(), first_frame * 1e3, double(ms.size()) / total_s, cpu * 1e3 / double(ms.size()), median,
            p99, p99 / median, u.ru_maxrss);
        if (view_scale > 0) std::printf(" view_scale=%.4f", view_scale);
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    int wanted;
    std::vector<std::chrono::steady_clock::time_point> ends;
    double first_frame = 0, cpu_at_first = 0;
};

inline int frames_argument(int argc, char** argv, int fallback) {
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

}  // namespace mvx_bench
