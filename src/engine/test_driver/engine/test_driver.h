#pragma once
// The test driver: what tests and benchmarks do to the engine that a game never does. They drive
// the real game on the real engine: they say how the next application opens (hidden, at a size, on
// a renderer of their choice), step its frames by hand, make a player's input as the window system
// would, and read back what it drew, played and holds. Only tests and benchmarks include this; its
// code is a library of its own (src/engine/test_driver/), which the game is not linked with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../driver_types.h"  // Renderer and DriverSettings, which the engine names too
#include "engine/app.h"
#include "engine/hud.h"
#include "engine/player.h"

namespace engine {

// --- How the next application opens ----------------------------------------------------------

// The next application opened opens so, whoever opens it (the game's own start-up); only that one.
void drive_next_application(const DriverSettings& settings);
// Makes the one random generator's numbers repeatable; before the application opens, or after.
void seed_random(std::uint64_t seed);

// The row the open application draws with.
Renderer renderer();
// Its name for people: "OpenGL 3.3", "OpenGL ES 3.0", "OpenGL 2.1", "OpenGL ES 2.0".
const char* renderer_name(Renderer renderer);

// --- Frames ----------------------------------------------------------------------------------

// One frame as the player's loop runs it, with the given frame time and without pacing: the
// events, the monitors and the sound followed, then the controller, the update hook, tweens and
// delayed destructions, and (optionally) the drawing. While the game is paused no game frame
// runs, as in the loop; the paused picture is drawn if asked.
void step_frame(double frame_time, bool draw = true);

// --- Input, as the window system makes it ------------------------------------------------------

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
// Mouse motion in pixels, as the locked mouse reports it.
void inject_mouse_motion(int dx, int dy);
// A left click at a point of the window, in pixels from its top-left corner, through the same
// path as the window system's events.
void inject_click(int x, int y);
// A key pressed and let go, queued as the window system sends it, for the next poll of events: for
// a test that runs the real frame loop. Safe to call from any thread.
void queue_key(std::string_view key_name);
// The window losing or regaining the keyboard focus.
void inject_focus(bool focused);
// The same change, queued as the window system would send it, for the next poll of events: for
// a test that runs the real frame loop. Safe to call from any thread.
void queue_focus_change(bool focused);
// The window minimised by the desktop, or brought back.
void inject_minimised(bool minimised);
// The window made this size, as a window manager that ignores the smallest size the game asks
// for would make it.
void resize_window(int width, int height);

// --- What the application is at ----------------------------------------------------------------

bool application_open();
const WindowSettings& window_settings();
bool mouse_locked();  // what the game asked for
bool mouse_held();    // whether the pointer is held now: locked, and the window has the focus
// Whether the game waits for the player: it holds the mouse, as it does in play, but the window
// has lost the focus or is minimised. No game frame runs then, and no time passes for the game.
bool paused();
bool quit_requested();
// Whether the window covers its screen, at the player's word.
bool fullscreen();
// The share of the window's width and height the 3-D view is drawn at, 1 at full size; and the
// test driver's way of holding it at a share of its choosing (0 lets the game choose again).
double view_scale();
void hold_view_scale(double scale);
// How long the GPU took to draw the newest frame it has finished; 0 where its driver cannot say.
double gpu_frame_seconds();

// Where something stands in the window, in pixels from its top-left corner.
struct PixelBox {
    int left = 0, top = 0, width = 0, height = 0;
};
// What the frame-rate counter reads, and where the window extras stand in the window.
const std::string& frame_rate_caption();
PixelBox exit_button_box();
PixelBox frame_rate_counter_box();

// A HUD text as it stands: its words, whether it is shown, how it was made, and where it stands,
// panel and all.
const std::string& text(HudText text);
bool enabled(HudText text);
const HudTextSettings& settings(HudText text);
PixelBox box(HudText text);

// The first-person controller's heading (degrees, 0 along +z, positive towards +x) and pitch
// (degrees, positive looking up), set at once with `turn`; whether it walks and turns, and
// whether its aiming cursor shows.
double heading(Player player);
double pitch(Player player);
void turn(Player player, double heading_degrees, double pitch_degrees);
bool enabled(Player player);
bool cursor_visible(Player player);

// --- What it drew, played and holds --------------------------------------------------------------

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row-major from the top-left corner
    std::uint8_t at(int x, int y, int channel) const { return rgb[(std::size_t(y) * width + x) * 3 + channel]; }
};
// The last drawn frame; and the 3-D view as it was drawn, at its own size, under the HUD.
Image capture_frame();
Image capture_view();

// How many times the game asked for a sound to play, heard or not (none is heard while there is no
// audio device).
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

// --- Game controllers ------------------------------------------------------------------------------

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

}  // namespace engine
