// The frame loop: one frame is the events, the controller, the game's update hook, tweens and
// delayed destructions, the drawing and the buffer swap, then a wait until the next frame is due.

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/frame_pacer.h"
#include "engine/internal.h"

namespace engine {
namespace detail {
namespace {

void draw_frame() {
    Engine& e = engine();
    if (e.sky_node) e.sky_node->setPosition(e.camera->getDerivedPosition());
    e.root->_fireFrameStarted();
    e.window->update(false);
    e.root->_fireFrameRenderingQueued();
    if (!e.settings.hidden) e.window->swapBuffers();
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
    draw_frame();
    count_frame_rate(dt);
    if (!e.first_frame_drawn) {
        e.first_frame_drawn = true;
        preload_fonts();
        start_audio();
    }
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
    FramePacer pacer(display_refresh(e.sdl_window));
    auto last = clock::now();
    while (!e.quit) {
        poll_events();
        if (e.quit) break;
        if (e.display_changed) {
            e.display_changed = false;
            pacer.set_refresh(display_refresh(e.sdl_window));
        }
        const auto now = clock::now();
        // A stall (a dragged window, a suspended machine) must not teleport the enemies.
        const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
        last = now;
        const bool visible = !(SDL_GetWindowFlags(e.sdl_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
        advance_frame(dt, visible);
        // The game's pace is per frame: it must not follow the machine's speed. Benchmarks
        // measure frames as fast as they come.
        if (e.settings.paced)
            std::this_thread::sleep_until(pacer.next_start(clock::now()));
        else if (!visible)
            SDL_Delay(10);
    }
    return 0;
}

void step_frame(double frame_time, bool draw) {
    poll_events();
    advance_frame(frame_time, draw);
}

Image capture_frame() {
    Engine& e = engine();
    Image image;
    image.width = int(e.window->getWidth());
    image.height = int(e.window->getHeight());
    image.rgb.resize(std::size_t(image.width) * image.height * 3);
    Ogre::PixelBox box(Ogre::uint32(image.width), Ogre::uint32(image.height), 1, Ogre::PF_BYTE_RGB, image.rgb.data());
    e.window->copyContentsToMemory(box, box, Ogre::RenderTarget::FB_BACK);
    return image;
}

}  // namespace engine
