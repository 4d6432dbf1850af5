#pragma once
// How large the 3-D view is drawn, as a share of the window's width and height, so that frames
// keep to the display's rate however large the window is; the HUD is always drawn at the
// window's own size, over the view scaled up to it.
//
// The rule, over the time each frame's drawing takes against the display's refresh interval:
// - full size wherever frames fit, with room to spare for one that runs long;
// - smaller at once when they do not, by as much as the frames are too long, a drawing's cost
//   following the pixels it shades;
// - larger again only slowly, a step at a time, once frames have long had room for the step;
// - back where it was, and no smaller again at this window size, where a smaller view did not
//   make frames cheaper: scaling it up costs a pass over the window, which on a software
//   renderer costs as much as drawing the view at full size;
// - never below `lowest`.
// A share of frames that run long (a spike) moves nothing: it takes most of them; nor does a
// burst shorter than half a second (a wave of spawns, another program's moment of work): the
// first step down from full size takes three judgements in a row. Plain logic on seconds: the
// tests drive it with traces of frame times.

#include <vector>

namespace engine {

class ViewScale {
public:
    // Half the window's width and height: a quarter of its pixels, 960x540 on a 1080p screen,
    // 1920x1080 on a 4K one. Below it the picture blurs past what a steadier frame rate is worth.
    static constexpr double lowest = 0.5;
    // Scales are whole sixteenths: steps too small to see are not taken.
    static constexpr double step = 1.0 / 16;

    // A refresh rate of 0 or less, an unknown one, counts as 60 a second.
    ViewScale() = default;
    explicit ViewScale(double refresh_per_second);
    void set_refresh(double refresh_per_second);

    // One frame drawn at scale(): how long its drawing took, and how long since the frame before
    // it began. Says whether the scale to draw at has changed.
    bool frame_drawn(double drawing_seconds, double frame_seconds);
    // The window took another size: the view keeps about the pixels it had, and the frames of
    // the old size count no more.
    void window_resized(int old_width, int old_height, int new_width, int new_height);

    double scale() const { return current; }

private:
    void change_to(double scale);

    double interval = 1.0 / 60;
    double current = 1;
    std::vector<double> drawing;  // this scale's frames since it was last judged
    double judged_seconds = 0;    // how long they took
    double held_seconds = 0;      // since the scale last changed
    // How long most frames took at full size, until the frames of the first smaller view say
    // whether it paid.
    double cost_at_full_size = 0;
    double smallest_worth = lowest;  // at this window size
    bool first_frame = true;         // of this scale, which pays for making its view
    int too_long_in_a_row = 0;       // judgements at full size that found frames too long
};

}  // namespace engine
