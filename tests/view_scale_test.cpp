// The view's scale against simulated machines: frame times that follow the pixels drawn, with a
// pass to scale the view up that may cost little (a GPU) or as much as the view (a software
// renderer), traces that hold steady, spike, climb or change with the window's size.

#include "engine/logic/view_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine::ViewScale;

constexpr double refresh = 60, interval = 1 / refresh;

// A machine: how long a frame's drawing takes at a scale, `at` seconds into the trace.
struct Machine {
    double fixed;       // seconds whatever the scale: the HUD, the swap
    double view;        // seconds to draw the view at full size
    double scaling_up;  // seconds for the pass that scales a smaller view up
    double drawing(double scale) const { return fixed + view * scale * scale + (scale < 1 ? scaling_up : 0); }
};

struct Played {
    std::vector<double> at, scale, drawing;  // frame by frame
    int changes_after(double seconds) const {
        int changes = 0;
        for (std::size_t i = 1; i < at.size(); ++i) changes += at[i] >= seconds && scale[i] != scale[i - 1];
        return changes;
    }
    double last_change() const {
        for (std::size_t i = at.size() - 1; i > 0; --i)
            if (scale[i] != scale[i - 1]) return at[i];
        return 0;
    }
    // The frames that missed their refresh, from `seconds` on.
    int long_frames_after(double seconds) const {
        int long_ones = 0;
        for (std::size_t i = 0; i < at.size(); ++i) long_ones += at[i] >= seconds && drawing[i] > interval;
        return long_ones;
    }
};

// Frames start one refresh apart, or as soon as the one before is done.
Played play(ViewScale& rule, double seconds, const std::function<double(double at, double scale)>& drawing,
            double from = 0) {
    Played p;
    for (double at = from; at < from + seconds;) {
        const double scale = rule.scale(), took = drawing(at, scale);
        const double frame = std::max(took, interval);
        p.at.push_back(at);
        p.scale.push_back(scale);
        p.drawing.push_back(took);
        rule.frame_drawn(took, frame);
        at += frame;
    }
    return p;
}

const Machine fits{0.002, 0.004, 0.001};        // 1280x720 on this machine's software renderer
const Machine gpu_bound{0.002, 0.026, 0.0015};  // 4K on a small GPU: the view is most of the frame
const Machine software{0.003, 0.022, 0.02};     // scaling up costs nearly what the view does

TEST(ViewScale, FullSizeWhereverFramesFit) {
    ViewScale rule(refresh);
    const Played p = play(rule, 10, [](double, double s) { return fits.drawing(s); });
    EXPECT_EQ(p.changes_after(0), 0);
    EXPECT_EQ(rule.scale(), 1);
}

struct Trace {
    const char* name;
    Machine machine;
    std::function<double(double at, double drawn)> shape;  // the machine's time, reshaped by the trace
    double settled_by;                                     // seconds
};

const Trace traces[] = {
    {"steady, too slow at full size", gpu_bound, [](double, double t) { return t; }, 2},
    // The scene grows heavier over ten seconds, then holds.
    {"a slow climb", gpu_bound, [](double at, double t) { return t * std::min(1.0, 0.2 + at / 10); }, 12},
};

TEST(ViewScale, SettlesOnAScaleWhoseFramesFitAndStaysThere) {
    for (const Trace& trace : traces) {
        SCOPED_TRACE(trace.name);
        ViewScale rule(refresh);
        const Played p = play(rule, 20, [&](double at, double s) { return trace.shape(at, trace.machine.drawing(s)); });
        EXPECT_LE(p.last_change(), trace.settled_by);
        EXPECT_EQ(p.changes_after(trace.settled_by + 0.01), 0) << "no pumping once settled";
        EXPECT_EQ(p.long_frames_after(trace.settled_by + 0.5), 0);
        EXPECT_GE(rule.scale(), ViewScale::lowest);
        // Not smaller than it needs to be: one step larger would not fit as well.
        if (rule.scale() < 1) {
            const double larger = rule.scale() + ViewScale::step;
            EXPECT_GT(trace.shape(20, trace.machine.drawing(larger)), 0.65 * interval);
        }
    }
}

TEST(ViewScale, SpikesLeaveTheScaleAlone) {
    ViewScale rule(refresh);
    const Played p = play(rule, 20, [](double at, double s) {
        return int(at * refresh) % 8 == 0 ? 3 * fits.drawing(s) : fits.drawing(s);
    });
    EXPECT_EQ(p.changes_after(0), 0);
    EXPECT_EQ(rule.scale(), 1);
}

// A wave of spawns, or another program busy for a moment: frames twice too long for 0.4 s,
// wherever it falls among the judgements, leaves the view at full size.
TEST(ViewScale, ABurstOfLongFramesLeavesFullSizeAlone) {
    for (double start = 5; start < 5.25; start += 0.05) {
        SCOPED_TRACE(start);
        ViewScale rule(refresh);
        const Played p = play(rule, 10, [&](double at, double s) {
            return at >= start && at < start + 0.4 ? 2 * interval : fits.drawing(s);
        });
        EXPECT_EQ(p.changes_after(0), 0);
    }
}

// Where scaling up costs what the view itself does, a smaller view buys nothing: the rule goes
// back to full size and tries no smaller one again at that size.
TEST(ViewScale, GoesBackToFullSizeWhereASmallerViewDoesNotPay) {
    ViewScale rule(refresh);
    const Played p = play(rule, 20, [](double, double s) { return software.drawing(s); });
    EXPECT_EQ(rule.scale(), 1);
    EXPECT_LE(p.last_change(), 2);
    EXPECT_LE(p.changes_after(0), 2) << "one try, and back";
}

// The window made larger, and then small: a larger window starts at the scale it had and finds
// its own; a smaller one keeps the view's pixels, here full size again at once.
TEST(ViewScale, AResizeSettlesWithinTwoSeconds) {
    ViewScale rule(refresh);
    const Machine small{0.002, 0.008, 0.001}, large{0.002, 0.018, 0.00225};  // 1280x720, 1920x1080
    play(rule, 3, [&](double, double s) { return small.drawing(s); });
    ASSERT_EQ(rule.scale(), 1);
    rule.window_resized(1280, 720, 1920, 1080);
    const Played grown = play(rule, 10, [&](double, double s) { return large.drawing(s); }, 3);
    EXPECT_LE(grown.last_change(), 3 + 2);
    EXPECT_LT(rule.scale(), 1);
    EXPECT_EQ(grown.long_frames_after(3 + 2), 0);
    rule.window_resized(1920, 1080, 1280, 720);
    EXPECT_EQ(rule.scale(), 1);
}

}  // namespace
