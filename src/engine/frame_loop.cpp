// The frame loop: one frame is the events, the controller, the game's update hook, tweens and
// delayed destructions, the drawing and the buffer swap, then a wait until the next frame is due.
// While the game is paused no frame runs: the loop sleeps on events and redraws when asked.

#include <algorithm>
#include <chrono>
#include <thread>

#include "frame_pacer.h"
#include "internal.h"
#include "start_up_trace.h"

namespace engine {
namespace detail {
namespace {

void draw_frame() {
    Engine& e = engine();
    if (e.sky_node) e.sky_node->setPosition(e.camera->getDerivedPosition());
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

// The refresh rate of the display the window is on; 0 where SDL does not know it, as under Xvfb.
double display_refresh(SDL_Window* window) {
    SDL_DisplayMode mode;
    return SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace

}  // namespace detail

using namespace detail;

int run() {
    Engine& e = engine();
    using clock = std::chrono::steady_clock;
    FramePacer pacer;
    // The pacer and the view's scale both keep to the refresh of the display the window is on.
    const auto follow_display = [&] {
        const double refresh = display_refresh(e.sdl_window);
        pacer.set_refresh(refresh);
        set_view_refresh(refresh);
    };
    follow_display();
    auto last = clock::now();
    while (!e.quit) {
        poll_events();
        if (e.quit) break;
        give_back_memory_if_due();
        follow_monitors();
        follow_audio();
        if (e.display_changed) {
            e.display_changed = false;
            follow_display();
        }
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

void step_frame(double frame_time, bool draw) {
    poll_events();
    give_back_memory_if_due();
    follow_audio();
    if (paused()) {
        show_pause_mark(true);
        if (draw) draw_frame();
        return;
    }
    show_pause_mark(false);
    advance_frame(frame_time, draw);
}

namespace {

Image read_back(Ogre::RenderTarget& target, Ogre::RenderTarget::FrameBuffer buffer) {
    Image image;
    image.width = int(target.getWidth());
    image.height = int(target.getHeight());
    const std::size_t pixels = std::size_t(image.width) * image.height;
    // Four bytes a pixel: the one layout OpenGL ES reads back in.
    std::vector<std::uint8_t> rgba(pixels * 4);
    Ogre::PixelBox box(Ogre::uint32(image.width), Ogre::uint32(image.height), 1, Ogre::PF_BYTE_RGBA, rgba.data());
    target.copyContentsToMemory(box, box, buffer);
    image.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t c = 0; c < 3; ++c) image.rgb[i * 3 + c] = rgba[i * 4 + c];
    return image;
}

}  // namespace

Image capture_frame() { return read_back(*engine().window, Ogre::RenderTarget::FB_BACK); }

Image capture_view() {
    Engine& e = engine();
    return e.view.target ? read_back(*e.view.target, Ogre::RenderTarget::FB_AUTO) : capture_frame();
}

}  // namespace engine
