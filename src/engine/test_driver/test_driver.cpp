// The test driver's own: how the next application opens, frames stepped by hand, what the
// application is at and what it drew, played and holds. Each reads the engine's record, or asks
// the room that keeps what it reads.

#include <algorithm>

#include "engine/test_driver.h"
#include "internal.h"
#include "renderer.h"

namespace engine {

using namespace detail;

void drive_next_application(const DriverSettings& settings) { set_next_driver_settings(settings); }
void seed_random(std::uint64_t seed) { random_generator().seed(seed); }

Renderer renderer() { return engine().gl->row().renderer; }
const char* renderer_name(Renderer renderer) {
    return renderer == Renderer::automatic ? "the display's best" : renderer_row(renderer).name;
}

// The frame that the player's loop runs (frame_loop.cpp), from the same start, without pacing.
void step_frame(double frame_time, bool draw) {
    start_frame();
    if (detail::paused()) {
        show_pause_mark(true);
        if (draw) draw_frame();
        return;
    }
    show_pause_mark(false);
    advance_frame(frame_time, draw);
}

bool application_open() { return engine_if_open() != nullptr; }
const WindowSettings& window_settings() { return engine().window_settings; }
bool mouse_locked() { return engine().mouse_lock_wanted; }
bool mouse_held() { return detail::mouse_held(); }
bool paused() { return detail::paused(); }
bool quit_requested() { return engine().quit; }
bool fullscreen() { return detail::fullscreen(); }
double view_scale() { return engine().view.scale; }
void hold_view_scale(double scale) { detail::hold_view_scale(scale); }
double gpu_frame_seconds() { return engine().gpu_timer ? engine().gpu_timer->last_frame() : 0; }

namespace {

// Where a panel laid out in pixels stands, rounded to whole ones; nothing for no panel.
PixelBox pixel_box(const Ogre::OverlayElement* panel) {
    if (!panel) return {};
    return {int(std::lround(panel->getLeft())), int(std::lround(panel->getTop())), int(std::lround(panel->getWidth())),
            int(std::lround(panel->getHeight()))};
}

const HudSlot* hud_slot(HudText text) {
    const Engine& e = engine();
    return text.id >= 0 && std::size_t(text.id) < e.hud.size() ? &e.hud[std::size_t(text.id)] : nullptr;
}

}  // namespace

const std::string& frame_rate_caption() { return engine().extras.rate_caption; }
PixelBox exit_button_box() { return pixel_box(engine().extras.button); }
PixelBox frame_rate_counter_box() { return pixel_box(engine().extras.counter); }

const std::string& text(HudText text) {
    static const std::string none;
    const HudSlot* slot = hud_slot(text);
    return slot ? slot->settings.text : none;
}
bool enabled(HudText text) {
    const HudSlot* slot = hud_slot(text);
    return slot && slot->settings.enabled;
}
const HudTextSettings& settings(HudText text) {
    static const HudTextSettings none;
    const HudSlot* slot = hud_slot(text);
    return slot ? slot->settings : none;
}
PixelBox box(HudText text) {
    const HudSlot* slot = hud_slot(text);
    return slot ? pixel_box(slot->panel) : PixelBox{};
}

double heading(Player) { return engine().player.heading; }
double pitch(Player) { return engine().player.pitch; }
void turn(Player, double heading_degrees, double pitch_degrees) { turn_player(heading_degrees, pitch_degrees); }
bool enabled(Player) { return engine().player.enabled; }
bool cursor_visible(Player) { return engine().player.cursor_visible; }

long sounds_played() { return sound_requests(); }

SceneCounts scene_counts() {
    const Engine& e = engine();
    return {e.live_objects, int(e.tweens.size()), int(e.destructions.size())};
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
