#pragma once
// The test driver: what tests and benchmarks do to the engine that a game never does. They drive
// the real game on the real engine: they say how the next application opens (hidden, at a size, on
// a renderer of their choice), step its frames by hand, make a player's input as the window system
// would, and read back what it drew, played and holds. Only tests and benchmarks include this.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/hud.h"

namespace engine {

// The ways the engine can draw, best first; each is tried in turn on what the display offers.
enum class Renderer {
    automatic,  // the first of the rows below that the display offers
    gl3,        // OpenGL 3.3 core or later, through Ogre's OpenGL 3+ renderer
    gles3,      // OpenGL ES 3.0 or later, through Ogre's OpenGL ES 2.x renderer
    gl2,        // OpenGL 2.1 or a later compatibility context, through Ogre's OpenGL renderer
    gles2,      // OpenGL ES 2.0, through Ogre's OpenGL ES 2.x renderer
};

// The row the open application draws with.
Renderer renderer();
// Its name for people: "OpenGL 3.3", "OpenGL ES 3.0", "OpenGL 2.1", "OpenGL ES 2.0".
const char* renderer_name(Renderer renderer);

// How the application opens where a player's would open as the desktop has it.
struct DriverSettings {
    // The window's size in pixels; 0 by 0 is the desktop's own, as a player gets it.
    int width = 0;
    int height = 0;
    bool hidden = false;  // never mapped: the frames are drawn and read back, never shown
    bool vsync = true;
    // Frames no faster than the display refreshes, vsync or not; benchmarks turn it off.
    bool paced = true;
    Renderer renderer = Renderer::automatic;
    // false draws as a driver without screen-space derivatives in its shaders would (only OpenGL
    // ES 2.0 may lack them).
    bool derivatives = true;
};
// The next application opened opens so, whoever opens it (the game's own start-up); only that one.
void drive_next_application(const DriverSettings& settings);

// One frame with the given frame time: controller, update hook, tweens and delayed
// destructions, then (optionally) the drawing.
void step_frame(double frame_time, bool draw = true);
// Handles an input event by name, as if the user had made it: the controller sees it and the
// input hook is called with it.
void inject_input(std::string_view event_name);
// A key pressed and let go on the keyboard, by SDL's name for it ("F11", "Return"), through the
// same path as the window system's key events: with Alt held, if asked. The key stands where a US
// keyboard has it, or at `place`, the name of the key a US keyboard has there: "z" at "W" is a
// French keyboard's Z, which stands where a US keyboard has W.
void inject_key(std::string_view key_name, bool with_alt = false, std::string_view place = {});
// A key held down, or let go, likewise.
void inject_key_held(std::string_view key_name, bool down, std::string_view place = {});
// Whether the window covers its screen, at the player's word.
bool fullscreen();
// The share of the window's width and height the 3-D view is drawn at, 1 at full size; and the
// test driver's way of holding it at a share of its choosing (0 lets the game choose again).
double view_scale();
void hold_view_scale(double scale);
// How long the GPU took to draw the newest frame it has finished; 0 where its driver cannot say.
double gpu_frame_seconds();
// Mouse motion in pixels, as the locked mouse reports it.
void inject_mouse_motion(int dx, int dy);
// A left click at a point of the window, in pixels from its top-left corner, through the same
// path as the window system's events.
void inject_click(int x, int y);
// What the frame-rate counter reads.
const std::string& frame_rate_caption();
// Where the window extras stand in the window.
PixelBox exit_button_box();
PixelBox frame_rate_counter_box();
// The window losing or regaining the keyboard focus.
void inject_focus(bool focused);
// The same change, queued as the window system would send it, for the next poll of events: for
// a test that runs the real frame loop. Safe to call from any thread.
void queue_focus_change(bool focused);
// The window minimised by the desktop, or brought back.
void inject_minimised(bool minimised);

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row-major from the top-left corner
    std::uint8_t at(int x, int y, int channel) const { return rgb[(std::size_t(y) * width + x) * 3 + channel]; }
};
// The last drawn frame; and the 3-D view as it was drawn, at its own size, under the HUD.
Image capture_frame();
Image capture_view();
void resize_window(int width, int height);

// Virtual game controllers, which SDL plugs in and unplugs as it would real ones: the engine
// finds each change at the next frame's events. Ids are SDL's for the device; -1 if none could
// be made.
int attach_virtual_gamepad();   // in SDL's standard layout
int attach_virtual_joystick();  // one SDL knows no game-controller layout for
void detach_virtual_device(int id);
enum class GamepadAxis { left_x, left_y, right_x, right_y, left_trigger, right_trigger };
// Sticks from -1 to 1, x to the right and y down as SDL reads them; triggers from 0 (at rest) to 1.
void set_virtual_gamepad_axis(int id, GamepadAxis axis, double value);
void set_virtual_gamepad_button(int id, GamepadButton button, bool pressed);
// How many game controllers the engine has open.
int gamepads_open();

// Makes the one random generator's numbers repeatable.
void seed_random(std::uint64_t seed);
// How many times any sound was started.
long sounds_played();

// What the scene holds: nothing may grow without bound.
struct SceneCounts {
    int objects = 0;
    int tweens = 0;
    int pending_destructions = 0;
};
SceneCounts scene_counts();

// What the engine holds for drawing, as Ogre counts it: fonts (each with a texture of its
// glyphs), textures and the bytes Ogre reckons they take, materials, render targets (the window,
// and the scaled view's texture) and depth buffers. None of it may grow as the window goes
// through sizes.
struct DrawingCounts {
    int fonts = 0;
    int textures = 0;
    std::size_t texture_bytes = 0;
    int materials = 0;
    int render_targets = 0;
    int depth_buffers = 0;
    bool operator==(const DrawingCounts&) const = default;
};
DrawingCounts drawing_counts();

}  // namespace engine
