#pragma once
// The application: one window, the frame loop, input dispatch, mouse lock and quit, and the
// test driver that steps the same loop by hand.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <cstddef>
#include <cstdint>

namespace engine {

// The engine could not start: no display, no OpenGL the renderers can draw with, missing engine
// files.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The ways the engine can draw, best first; each is tried in turn on what the display offers.
enum class Renderer {
    automatic,  // the first of the rows below that the display offers
    gl3,        // OpenGL 3.3 core or later, through Ogre's OpenGL 3+ renderer
    gles3,      // OpenGL ES 3.0 or later, through Ogre's OpenGL ES 2.x renderer
    gl2,        // OpenGL 2.1 or a later compatibility context, through Ogre's OpenGL renderer
    gles2,      // OpenGL ES 2.0, through Ogre's OpenGL ES 2.x renderer
};

struct AppSettings {
    // The window's size in pixels; 0 by 0 is the desktop's own: 1280x720 in its units, as large
    // as the screen's free area lets it be. Tests and benchmarks ask for a fixed size.
    int width = 0;
    int height = 0;
    bool hidden = false;  // the test driver's window is never mapped
    bool vsync = true;
    // Frames no faster than the display refreshes, vsync or not; benchmarks turn it off.
    bool paced = true;
    // The game never sets this; the test driver and the benchmarks force a row with it.
    Renderer renderer = Renderer::automatic;
    // The test driver's: false draws as a driver without screen-space derivatives in its shaders
    // would (only OpenGL ES 2.0 may lack them).
    bool derivatives = true;
};

// The row the open application draws with.
Renderer renderer();
// Its name for people: "OpenGL 3.3", "OpenGL ES 3.0", "OpenGL 2.1", "OpenGL ES 2.0".
const char* renderer_name(Renderer renderer);

struct WindowSettings {
    std::string title;
    bool border = true;
    bool fullscreen = false;
    bool exit_button = true;
    bool frame_rate_counter = true;
};

using UpdateHook = void (*)();
using InputHook = void (*)(std::string_view event_name);

// Opens the window; throws StartupError when that is impossible.
void open_application(const AppSettings& settings = {});
void close_application();
bool application_open();

void apply_window_settings(const WindowSettings& settings);
const WindowSettings& window_settings();

void set_hooks(UpdateHook update, InputHook input);
void set_mouse_lock(bool on);
bool mouse_locked();  // what the game asked for
bool mouse_held();    // whether the pointer is held now: locked, and the window has the focus
// Whether the game waits for the player: it holds the mouse, as it does in play, but the window
// has lost the focus or is minimised. No game frame runs then, and no time passes for the game.
bool paused();
void quit();
bool quit_requested();

// The current frame's time in seconds.
double frame_time();
// Runs frames until quit; returns the exit status.
int run();

// --- Test driver -----------------------------------------------------------------------------
// One frame with the given frame time: controller, update hook, tweens and delayed
// destructions, then (optionally) the drawing.
void step_frame(double frame_time, bool draw = true);
// Handles an input event by name, as if the user had made it: the controller sees it and the
// input hook is called with it.
void inject_input(std::string_view event_name);
// A key pressed and let go on the keyboard, by SDL's name for it ("F11", "Return"), through the
// same path as the window system's key events: with Alt held, if asked.
void inject_key(std::string_view key_name, bool with_alt = false);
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
// Where things stand in the window, in pixels from its top-left corner.
struct PixelBox {
    int left = 0, top = 0, width = 0, height = 0;
};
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
enum class GamepadButton { a, back, start, left_shoulder, right_shoulder };
void set_virtual_gamepad_button(int id, GamepadButton button, bool pressed);
// How many game controllers the engine has open.
int gamepads_open();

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
