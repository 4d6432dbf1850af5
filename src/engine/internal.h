#pragma once
// Private to src/engine: the engine's one record of state, `Engine`, and what each of its files
// gives the others, a labelled block each, in the order a frame meets them. Ogre's and SDL's types
// meet the engine's own here; the desktop's (x11/desktop.h) and the GL context's (glx/gl_context.h)
// are named in words of the engine's own. A record that one file alone reads is that file's (the
// sound's, in sound.cpp).

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <Ogre.h>
#include <OgreDepthBuffer.h>
#include <Overlay/OgreOverlay.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayManager.h>
#include <Overlay/OgreOverlaySystem.h>
#include <Overlay/OgreTextAreaOverlayElement.h>
#include <SDL.h>

#include "driver_types.h"
#include "engine/app.h"
#include "engine/hud.h"
#include "engine/math.h"
#include "engine/scene.h"
#include "glx/gl_context.h"
#include "logic/view_scale.h"
#include "ogre_versions.h"
#include "renderer.h"
#include "say.h"
#include "x11/desktop.h"

namespace engine::detail {

inline const char* const resource_group = "MVX";
// One white texel: the image of panels, and of a material that has let go of its own.
inline const char* const white_image = "mvx/white";

// What a viewport clears before it draws: every buffer, the stencil too, which nothing draws with.
// The software renderer fills a depth buffer that keeps its stencil one masked pixel at a time,
// and one cleared whole as a block of memory; the picture is the same.
inline constexpr unsigned every_buffer = Ogre::FBT_COLOUR | Ogre::FBT_DEPTH | Ogre::FBT_STENCIL;

// The game's space is left-handed (z forward); Ogre's is right-handed (-z forward).
inline Ogre::Vector3 to_ogre(Vec3 v) { return {Ogre::Real(v.x), Ogre::Real(v.y), Ogre::Real(-v.z)}; }
inline Vec3 from_ogre(const Ogre::Vector3& v) { return {v.x, v.y, -v.z}; }
inline Ogre::ColourValue to_ogre(Colour c) { return Ogre::ColourValue(float(c.r), float(c.g), float(c.b), float(c.a)); }

struct Engine;
Engine& engine();
Engine* engine_if_open();

// --- start_up.cpp: the application opened and closed ------------------------------------------

// How the next application opens, as the test driver asks; a player's opens as the desktop has it.
void set_next_driver_settings(const DriverSettings& settings);

// --- files.cpp: where the engine finds what it reads ------------------------------------------

// The program's own folder; a file of the game's, beside the program or in its data folder once
// installed; Ogre's render systems; the typeface.
std::filesystem::path program_folder();
std::filesystem::path data_file(const std::string& relative_path);
std::filesystem::path ogre_plugin_folder();
std::filesystem::path typeface_file();

// --- random.cpp: the one random generator -----------------------------------------------------

std::mt19937_64& random_generator();

// --- frame_loop.cpp: the frame ----------------------------------------------------------------

// The start of every frame, the player's loop's and the test driver's alike: the events, then what
// the engine follows of the desktop (the memory a resize let go, the monitors, the sound device).
// True where the window went onto a display of another refresh, which pacing must follow.
bool start_frame();
// The game's frame: the controller, the update hook, tweens and delayed destructions, then the
// drawing, if asked; after the first one drawn, the sound and the controllers are started.
void advance_frame(double frame_time, bool draw);
void draw_frame();

// --- events.cpp: SDL's events to the controller and the input hook --------------------------

void poll_events();
void handle_window_event(const SDL_WindowEvent& event);
// A key at its place on the keyboard reaches the controller, then the input hook by its name; a
// release reaches the hook as "<key> up".
void press(SDL_Scancode key, std::string_view name);
void release(SDL_Scancode key, std::string_view event_name);

// --- app.cpp: window settings, full screen, the monitors, the mouse --------------------------

std::string unique_name(const char* prefix);
// The player has left the window (the focus lost, or minimised): no key reaches the game then,
// and no controller does either.
bool window_away();
// The game holds the mouse (in play) and the window has the focus.
bool mouse_held();
// The game waits for the player: it holds the mouse, but the window is away.
bool paused();
void apply_mouse_lock();
// Whether the window covers its screen at the player's word; and full screen on the monitor the
// window is on, and back to the window as it was: asked of the window manager, or, on a bare X
// server (a kiosk), done by hand.
bool fullscreen();
void toggle_fullscreen();
// A window on the desktop: what the game draws in, and the window manager's frame round it.
struct WindowedPlace {
    ScreenRect client;
    FrameExtents frame;
};
// The monitors asked for once a second: a window the change left off every monitor comes back
// onto one, and a full-screen one covers its monitor at its new size, or the one that remains.
void follow_monitors();

// --- player.cpp: the first-person controller ---------------------------------------------------

struct PlayerState {
    bool exists = false;
    SceneObject body;
    Ogre::SceneNode* yaw_node = nullptr;
    Ogre::SceneNode* pitch_node = nullptr;
    double heading = 0, pitch = 0;  // degrees
    double speed = 5;
    double gravity = 1;
    double fall_speed = 0;
    bool enabled = true;
    bool cursor_visible = false;
    Colour cursor_colour = colours::white;
    Ogre::OverlayContainer* cursor_h = nullptr;
    Ogre::OverlayContainer* cursor_v = nullptr;
    // Under the bars: a dark edge round them, and a pale one round that (across, up) each.
    std::array<Ogre::OverlayContainer*, 2> cursor_dark{}, cursor_pale{};
    Ogre::MaterialPtr cursor_material, cursor_dark_material, cursor_pale_material;
    // Movement keys held, by direction: forward, back, left, right.
    std::array<bool, 4> held{};
    int look_dx = 0, look_dy = 0;
};
void advance_player(double frame_time);
// A key at its place on the keyboard (its scancode), pressed or let go, for walking.
void player_key(SDL_Scancode key, bool pressed);
void release_held_keys();
void turn_player(double heading_degrees, double pitch_degrees);  // at once, the pitch held short of straight up
void layout_player_cursor();
void destroy_player();

// --- gamepad.cpp: game controllers ---------------------------------------------------------------

// Where each of a game controller's buttons is in SDL's standard layout: a button, or a trigger's
// axis. The one table of them, in the order of engine::GamepadButton: a new button is a name there
// and a row here.
struct GamepadButtonPlace {
    GamepadButton button;
    int sdl;  // SDL_GameControllerButton, or SDL_GameControllerAxis for a trigger
    bool trigger;
};
inline constexpr GamepadButtonPlace gamepad_button_places[] = {
    {GamepadButton::a, SDL_CONTROLLER_BUTTON_A, false},
    {GamepadButton::back, SDL_CONTROLLER_BUTTON_BACK, false},
    {GamepadButton::start, SDL_CONTROLLER_BUTTON_START, false},
    {GamepadButton::left_shoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false},
    {GamepadButton::right_shoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false},
    {GamepadButton::left_trigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT, true},
    {GamepadButton::right_trigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true},
};
inline constexpr bool in_button_order() {
    for (std::size_t i = 0; i < std::size(gamepad_button_places); ++i)
        if (std::size_t(gamepad_button_places[i].button) != i) return false;
    return true;
}
static_assert(in_button_order(), "the rows of gamepad_button_places follow engine::GamepadButton");

// One game controller plugged in and opened.
struct OpenGamepad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    // By GamepadButton; a trigger is held from past its upper mark until it falls below the lower.
    std::array<bool, std::size(gamepad_button_places)> held{};
};
// Every controller steers the one player; the buttons that stand for one key or mouse button, on
// all of them, act as one.
struct Gamepads {
    bool tried = false;  // started once the first frame is on screen, or when a test plugs one in
    bool started = false;
    std::vector<OpenGamepad> open;
    // What the held buttons stand for, whose press the input hook has had and whose release not yet.
    std::vector<std::string> pressed;
    // The test driver's own handles on the virtual controllers it plugged in, closed with the rest.
    std::vector<SDL_GameController*> virtual_handles;
};
// What the sticks ask of the controller this frame: walking as a share of full speed, forward
// and to the right; turning and looking up in degrees per second.
struct GamepadSteering {
    double forward = 0, right = 0;
    double turn = 0, lift = 0;
};
void start_gamepads();  // after the first frame, as the audio device is
void gamepad_event(const SDL_Event& event);
void release_gamepads();  // the window is away: nothing stays held
GamepadSteering gamepad_steering();
void close_gamepads();

// --- scene.cpp: scene objects, tweens, delayed destruction, the ray cast, the sky ------------

struct ObjectSlot {
    std::uint32_t generation = 1;
    bool live = false;
    ObjectSettings settings;  // current position, colour, enabled
    Ogre::SceneNode* node = nullptr;
    Ogre::Entity* entity = nullptr;
    Ogre::OverlayContainer* panel = nullptr;  // HUD-layer objects
    Ogre::MaterialPtr material;
    bool edged = false;  // a box, which carries its dark edge
};
enum class TweenProperty { position, colour };
struct Tween {
    SceneObject target;
    TweenProperty property;
    std::array<double, 4> to{};
    std::array<double, 4> from{};
    double start = 0;  // engine clock time when it starts moving
    double duration = 0;
    bool started = false;
};
struct PendingDestruction {
    SceneObject target;
    double due = 0;
};
ObjectSlot* find(SceneObject object);
void advance_scene();  // tweens, then delayed destructions, at the engine clock
void destroy_all_objects();

// --- media.cpp: meshes, images, shaders and the materials made of them -------------------------

// A mesh as the renderer receives it. Every mesh here, and every HUD panel and line of text, has
// the layout of Ogre's text: position and image coordinates side by side in one buffer, the
// colour in a second; so one compiled routine fetches the vertices of everything drawn.
struct MeshData {
    std::vector<float> corners;  // x, y, z, u, v for each vertex
    std::vector<Ogre::RGBA> colours;
    std::vector<std::uint16_t> triangles;

    void add_vertex(Ogre::Vector3 position, Ogre::Vector2 uv, const Ogre::ColourValue& colour) {
        corners.insert(corners.end(), {position.x, position.y, position.z, uv.x, uv.y});
        colours.push_back(vertex_colour(colour));
    }
    std::uint16_t vertex_count() const { return std::uint16_t(colours.size()); }
};
// Position and image coordinates in buffer 0, colour in buffer 1: Ogre's layout for text.
void declare_vertex_layout(Ogre::VertexDeclaration& layout);
void create_media();  // meshes, images, shaders
void make_sky_mesh(const SkySettings& sky);
// A floor tests and writes no depth.
Ogre::MaterialPtr make_world_material(Colour colour, Texture texture, double repeat, bool floor);
// The panel's look that spreads the scaled view over the window, its texels blended bilinearly.
Ogre::MaterialPtr make_view_material();
// Panels and text on the HUD; text gets its glyphs as the material's image.
Ogre::MaterialPtr make_hud_material(Colour colour);
void set_material_image(const Ogre::MaterialPtr& material, const std::string& texture);
void set_text_outline(const Ogre::MaterialPtr& material, int radius_pixels);
void set_material_colour(const Ogre::MaterialPtr& material, Colour colour);

// --- box_edges.cpp: every box's dark edge ----------------------------------------------------------

// The cube's fins, one along each of its edges, added to its mesh.
void add_box_edges(MeshData& mesh);
// Every box's fins opened out round its silhouette, before each frame is drawn.
void place_box_edges();

// --- flat_panel.cpp: the HUD's panels ----------------------------------------------------------

// A HUD panel, laid out like Ogre's text so that one compiled vertex stage draws all of the HUD.
Ogre::OverlayContainer* make_flat_panel(const char* name_prefix);

// --- scaled_view.cpp: the 3-D view drawn smaller than the window ------------------------------

struct ScaledView {
    ViewScale rule;
    double scale = 1;          // what the view is drawn at
    double held = 0;           // the test driver's: the scale the view is held at; 0 lets the rule choose
    Ogre::TexturePtr texture;  // the view, at its scaled size; none at full size
    Ogre::RenderTexture* target = nullptr;
    std::unique_ptr<Ogre::DepthBuffer> depth;  // the view's own
    Ogre::Overlay* overlay = nullptr;          // under the HUD: the view spread over the window
    Ogre::OverlayContainer* panel = nullptr;
    Ogre::MaterialPtr material;
};
// Drawn before the window's viewport, judged after each frame shown, made again for the window's
// new size; its size in pixels, the window's own at full size.
void draw_scaled_view();
void judge_frame(double drawing_seconds, double frame_seconds);
void set_view_refresh(double refresh_per_second);
void resize_scaled_view(int old_width, int old_height);
std::pair<int, int> view_pixels();
bool view_upside_down();             // drawn into a texture, which OpenGL's renderers draw the other way up
void hold_view_scale(double scale);  // the test driver's; 0 lets the rule choose again
void destroy_scaled_view();

// --- hud.cpp: HUD texts ------------------------------------------------------------------------------

struct HudSlot {
    HudTextSettings settings;
    Ogre::OverlayContainer* panel = nullptr;  // holds the lines; the background when wanted
    std::vector<Ogre::TextAreaOverlayElement*> lines;
    std::vector<Ogre::MaterialPtr> line_materials;
};
// Behind the title, the counters and the frame-rate counter: dark enough that their texts read
// over the palest sky, in every kind of colour vision, as subtitles' backings are.
inline const Colour hud_panel_colour{0.0, 0.0, 0.0, 0.85};
// A typeface at one pixel size, drawn one texel per pixel.
struct LoadedFont {
    Ogre::FontPtr font;
    int line_height = 0;  // pixels of one line
    double space_width = 0;
    std::string glyphs;  // the texture
};
// A text area of the engine's, the material it draws with, and whether it is drawn now.
struct EngineText {
    Ogre::TextAreaOverlayElement* area = nullptr;
    Ogre::MaterialPtr material;
    bool drawn = false;
};
double height_of_16_9_area(double width, double height);  // the largest 16:9 area inside
double text_area_height();                                // pixels: the height of the largest 16:9 area in the window
// Sets the area to draw in the font, with its own material for its colour.
void use_font(Ogre::TextAreaOverlayElement& area, const Ogre::MaterialPtr& material, const LoadedFont& font);
double text_width(const LoadedFont& font, std::string_view line);
void layout_hud_texts();
void preload_hud_fonts();  // the typefaces of this window size that no text shows yet (the banner's)
std::vector<EngineText> hud_texts();
void destroy_hud();

// --- window_extras.cpp: the frame-rate counter, the exit button, the pause mark ---------------

// The frame-rate counter and the exit button, drawn like the HUD but in window pixels.
struct WindowExtras {
    Ogre::Overlay* overlay = nullptr;
    Ogre::OverlayContainer* counter = nullptr;
    Ogre::TextAreaOverlayElement* counter_text = nullptr;
    Ogre::OverlayContainer* button = nullptr;
    Ogre::TextAreaOverlayElement* button_text = nullptr;
    Ogre::MaterialPtr counter_material, button_material, counter_text_material, button_text_material;
    std::string rate_caption;
    double measured_time = 0;  // frame time summed since the counter last changed
    int measured_frames = 0;
    bool hovered = false, pressed = false;
};
// While the game waits for the player: the view dimmed, with the word PAUSED over it. Made the
// first time it is needed, under the window extras, so the Exit button stays usable.
struct PauseMark {
    Ogre::Overlay* overlay = nullptr;
    Ogre::OverlayContainer* dim = nullptr;
    Ogre::TextAreaOverlayElement* text = nullptr;
    Ogre::MaterialPtr dim_material, text_material;
    bool shown = false;
};
std::vector<EngineText> window_extras_texts();  // the frame-rate counter's, the exit button's, the pause mark's
void apply_window_extras();                     // after the window settings change
void release_exit_button();                     // the pointer is held: the button is neither under it nor pressed
void layout_window_extras();
void count_frame_rate(double frame_time);
bool window_extras_take(const SDL_Event& event);  // true when the exit button used the event
// Shows or hides the pause mark; asks for a redraw when that changes what is seen.
void show_pause_mark(bool shown);
void destroy_window_extras();

// --- window_size.cpp: what a window size holds ----------------------------------------------------

// The fonts made for the sizes texts are drawn at, and when the memory that an earlier size took
// goes back to the system.
struct WindowSize {
    // Fonts by pixel size, each with the number of the window size it was last asked for at.
    struct CachedFont {
        LoadedFont loaded;
        std::uint64_t asked_at = 0;
    };
    std::map<int, CachedFont> fonts;
    std::uint64_t sizes_laid_out = 1;  // the window sizes laid out so far, the current one the last
    std::pair<unsigned, unsigned> laid_out_at{};
    std::uint64_t preloaded_at = 0;  // the window size whose fonts preload_fonts last made
    // When the memory of what a resize let go goes back to the system; none is due at the epoch.
    std::chrono::steady_clock::time_point give_back_at{};
};
// The one entry point: the window has taken a new size, in pixels, and everything drawn at its
// size follows.
void window_size_changed(int width, int height);
// The typeface at a pixel size, made the first time a text needs that size at this window size.
const LoadedFont& font_for(int pixels);
void preload_fonts();    // after a frame drawn: what its window size did not need yet, once for each size
void let_go_of_fonts();  // before Ogre shuts down
// The memory that the window's old size took (fonts, the view's texture, the driver's buffers)
// goes back to the system once the window has held its new size for a moment.
void give_back_memory_soon();
void give_back_memory_if_due();

// --- sound.cpp: the shot sound through SDL's own audio ---------------------------------------------

// Its state is its own (sound.cpp); the engine's record holds it.
struct Audio;
struct AudioDeleter {
    void operator()(Audio* audio) const;
};
// Opens the audio device in the background, once the first frame is on screen; and follows it,
// each frame: a device that goes is said gone, and the default one asked for again until there is
// one, with no frame ever waiting for it.
void start_audio();
void follow_audio();
void audio_device_removed(SDL_AudioDeviceID device);
// False where a sound server that does not answer holds SDL's audio: it is left to the end of the
// process, and SDL's other parts are closed without it.
bool close_audio();
long sound_requests();  // every play the game asked for, heard or not

// --- The engine's record -----------------------------------------------------------------------------

// Everything the engine holds for the open application, by the room that keeps it.
struct Engine {
    // start_up.cpp: what the game and the test driver asked for; what Ogre and SDL were opened with.
    AppSettings settings;
    DriverSettings driver;
    SDL_Window* sdl_window = nullptr;
    std::unique_ptr<GlContext> gl;  // the renderer's context and display connection
    std::unique_ptr<GpuTimer> gpu_timer;
    std::unique_ptr<Ogre::LogManager> log_manager;
    std::unique_ptr<Ogre::LogListener> log_listener;
    std::unique_ptr<Ogre::Root> root;
    Ogre::RenderWindow* window = nullptr;
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;
    Ogre::Viewport* viewport = nullptr;
    Ogre::OverlaySystem* overlay_system = nullptr;
    Ogre::Overlay* world_hud = nullptr;  // HUD-layer scene objects, under the texts
    Ogre::Overlay* text_hud = nullptr;
    Ogre::Overlay* cursor_hud = nullptr;

    // app.cpp: the window on the desktop, the monitors followed, full screen, the hooks, the mouse.
    Desktop desktop;  // as the start-up found it; its monitors as they are followed since
    std::chrono::steady_clock::time_point monitors_asked_at;
    bool monitors_changed = false;  // since the window was last brought onto one
    WindowSettings window_settings;
    // Full screen at the player's word (F11, Alt+Enter); by hand where no window manager does it,
    // back to where and how large the window was.
    bool fullscreen = false;
    bool fullscreen_by_hand = false;
    WindowedPlace windowed;  // where the window was before full screen
    // Where a window manager's full screen, left, is to go once the window manager has put the
    // window back where it was, off the monitors that remain; `covered` is the monitor it covered.
    struct MovingBack {
        ScreenRect to, covered;
    };
    std::optional<MovingBack> moving_back;
    UpdateHook update_hook = nullptr;
    InputHook input_hook = nullptr;
    bool mouse_lock_wanted = false;
    bool quit = false;
    std::uint64_t names = 0;  // unique_name's

    // events.cpp: what the window system said of the window.
    bool focused = true;
    bool minimised = false;
    bool redraw_wanted = false;    // the desktop asked for the window's picture again
    bool display_changed = false;  // the window moved to another display, with its own refresh

    // frame_loop.cpp: the frames.
    bool first_frame_drawn = false;
    std::chrono::steady_clock::time_point swap_requested;  // of the last frame drawn
    double clock = 0;                                      // seconds of frame time since start-up
    double frame_time = 0;                                 // of the current frame

    // scene.cpp
    std::vector<ObjectSlot> objects;
    std::vector<std::uint32_t> free_slots;
    int live_objects = 0;
    std::vector<Tween> tweens;
    std::vector<PendingDestruction> destructions;
    SceneObject sky;  // the one sky, kept centred on the eye

    // hud.cpp, window_extras.cpp, window_size.cpp, scaled_view.cpp, player.cpp, gamepad.cpp, sound.cpp
    std::vector<HudSlot> hud;
    Ogre::MaterialPtr hud_panel_material;  // behind the texts that ask for a panel
    WindowExtras extras;
    PauseMark pause_mark;
    WindowSize size;
    ScaledView view;
    PlayerState player;
    Gamepads gamepads;
    std::unique_ptr<Audio, AudioDeleter> audio;
};

}  // namespace engine::detail
