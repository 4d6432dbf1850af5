// The frame loop: one frame is the events, the controller, the game's update hook, tweens and
// delayed destructions, the drawing and the buffer swap, then a wait until the next frame is due.
// While the game is paused no frame runs: the loop sleeps on events and redraws when asked. The
// test driver steps the same frames (test_driver/test_driver.cpp), from the same start.

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "logic/frame_pacer.h"
#include "internal.h"
#include "start_up_trace.h"

namespace engine {
namespace detail {
namespace {

// The refresh rate of the display the window is on; 0 where SDL does not know it, as under Xvfb.
double display_refresh(SDL_Window* window) {
    SDL_DisplayMode mode;
    return SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace

void draw_frame() {
    Engine& e = engine();
    if (ObjectSlot* sky = find(e.sky)) sky->node->setPosition(e.camera->getDerivedPosition());
    place_box_edges();
    e.root->_fireFrameStarted();
    e.gpu_timer->frame_begins();
    draw_scaled_view();
    e.window->update(false);
    if (!e.first_frame_drawn) start_up_step("the first frame's draws issued (the driver compiles its shaders)");
    e.gpu_timer->frame_ends();
    e.root->_fireFrameRenderingQueued();
    e.swap_requested = std::chrono::steady_clock::now();
    if (!e.driver.hidden) e.window->swapBuffers();
    e.root->_fireFrameEnded();
}

void advance_frame(double dt, bool draw) {
    Engine& e = engine();
    e.frame_time = dt;
    e.clock += dt;
    advance_player(dt);
    if (e.update_hook) e.update_hook();
    advance_scene();
    if (!draw) return;  // a minimised window draws nothing, and the counter counts frames drawn
    if (!e.first_frame_drawn) start_up_step("the game's world, HUD and opening wave made; the first frame begins");
    draw_frame();
    count_frame_rate(dt);
    if (!e.first_frame_drawn) {
        start_up_step("the first frame drawn and swapped");
        e.first_frame_drawn = true;
        preload_fonts();
        start_audio();
        // A game without controllers still plays: their failure is not the display's.
        start_gamepads();
    } else {
        preload_fonts();  // the first frame at a new window size is drawn
    }
}

bool start_frame() {
    Engine& e = engine();
    poll_events();
    if (e.quit) return false;
    give_back_memory_if_due();
    follow_monitors();
    follow_audio();
    if (!std::exchange(e.display_changed, false)) return false;
    set_view_refresh(display_refresh(e.sdl_window));
    return true;
}

namespace {

bool window_visible() {
    const Engine& e = engine();
    return !e.minimised && !(SDL_GetWindowFlags(e.sdl_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

// The picture while paused: the last frame under the pause mark, drawn again only when it
// changes or the desktop asks for it (an expose, a resize).
void show_paused(bool draw) {
    Engine& e = engine();
    show_pause_mark(true);
    if (!draw || !e.redraw_wanted) return;
    draw_frame();
    e.redraw_wanted = false;
}

// Sleeps until an event comes. SDL's own wait polls every millisecond while a joystick is open,
// so then the loop looks for events a few times a second instead.
void wait_for_events() {
    if (SDL_NumJoysticks() > 0)
        SDL_Delay(50);
    else
        SDL_WaitEventTimeout(nullptr, 500);
}

}  // namespace

}  // namespace detail

using namespace detail;

int run() {
    Engine& e = engine();
    using clock = std::chrono::steady_clock;
    FramePacer pacer;
    // The pacer and the view's scale both keep to the refresh of the display the window is on.
    pacer.set_refresh(display_refresh(e.sdl_window));
    set_view_refresh(display_refresh(e.sdl_window));
    auto last = clock::now();
    while (!e.quit) {
        if (start_frame()) pacer.set_refresh(display_refresh(e.sdl_window));
        if (e.quit) break;
        if (paused()) {
            show_paused(window_visible());
            wait_for_events();
            // The time away is none of the game's: play goes on as if the last frame before the
            // pause had been one refresh ago.
            last = clock::now() - pacer.refresh_interval();
            continue;
        }
        show_pause_mark(false);
        const auto now = clock::now();
        // A stall (a dragged window, a suspended machine) must not teleport the enemies.
        const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
        last = now;
        const bool visible = window_visible();
        advance_frame(dt, visible);
        // How long the drawing took, for the view's scale: up to the swap's return, which waits for
        // the rasterizer or a GPU that is behind. Where the display holds each swap to its refresh,
        // that wait is the display's: the time up to the swap then, or the GPU's own if longer.
        if (visible) {
            double drawing = std::chrono::duration<double>(clock::now() - now).count();
            if (pacer.display_paces())
                drawing =
                    std::max(std::chrono::duration<double>(e.swap_requested - now).count(), e.gpu_timer->last_frame());
            judge_frame(drawing, dt);
        }
        // No frame faster than the display shows them: a frame no one sees is work for
        // nothing. Benchmarks measure frames as fast as they come.
        if (e.driver.paced)
            std::this_thread::sleep_until(pacer.next_start(clock::now()));
        else if (!visible)
            SDL_Delay(10);
    }
    return 0;
}

}  // namespace engine
