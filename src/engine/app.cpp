// The application: the window over SDL2 and Ogre, its settings, the hooks, mouse lock and quit.
// The frame loop is in frame_loop.cpp, input and window events in events.cpp.
// Ogre is set up by hand rather than through OgreBites' ApplicationContext, which would write
// a log, a configuration file and a cache folder under HOME and may open a dialog.

#include "engine/internal.h"
#include "engine/desktop.h"
#include "engine/renderer.h"
#include "engine/start_up_trace.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xge.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace engine {
namespace detail {
namespace {

std::unique_ptr<Engine> the_engine;

// Only the engine's warnings and errors reach the player's terminal; nothing goes to a file.
// Those of the start-up wait for its end: when it fails, the one line that says why is enough.
class StderrLog : public Ogre::LogListener {
public:
    void start_up_done(bool succeeded) {
        starting = false;
        if (succeeded)
            for (const auto& line : held) std::fprintf(stderr, "%s\n", line.c_str());
        held.clear();
    }

private:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool& skip) override {
        if (skip || level < Ogre::LML_WARNING) return;
        if (starting)
            held.push_back("morvinox: engine: " + message);
        else
            std::fprintf(stderr, "morvinox: engine: %s\n", message.c_str());
    }
    bool starting = true;
    std::vector<std::string> held;
};

// The X server went away under the running game. Xlib would exit() and let the engine's
// static destructors run against a dead display; say so once and leave at once instead.
int display_lost(Display*) {
    static const char message[] = "morvinox: the connection to the display was lost; quitting\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

// Everything else the game draws is made in code; only the typeface is read from disk.
void setup_resources() {
    auto& groups = Ogre::ResourceGroupManager::getSingleton();
    std::string font_dir = MVX_FONT_FILE;
    font_dir.resize(font_dir.rfind('/'));
    groups.createResourceGroup(resource_group);
    groups.addResourceLocation(font_dir, "FileSystem", resource_group);
}

// Ogre 13 and later may be built to draw through EGL (Debian's draws through GLX): such a
// renderer would not take the GLX context the game makes for it. A plugin that is fit stays loaded
// for Ogre, which loads it next when its row is chosen; one that cannot be loaded is said so then.
std::string egl_refusal(const RendererRow& row) {
    if (!needs_egl(plugin_file(row))) return {};
    return std::string(row.name) + " is left out: this Ogre's renderer for it (" + row.plugin +
           ") draws through EGL, and the game draws through GLX";
}

// Finds the first row the display gives a context for, then loads that row's plugin and starts
// it: most of the time goes to the GL driver finding its way around the display, which needs
// nothing of SDL's, so it runs beside SDL's own start-up until it needs SDL's window. Ogre's
// renderer takes the connection of the context current as it loads, so the context is current
// here then. An error comes back as its text: the exception itself may belong to the plugin.
void start_renderer(Engine& e, std::future<unsigned long> sdl_window, std::string& failure) {
    try {
        e.gl = std::make_unique<GlContext>(e.settings.renderer, e.settings.derivatives, egl_refusal);
        start_up_step("renderer thread: the GL context (Mesa loaded)");
        const unsigned long window = sdl_window.get();
        if (!window) return;  // SDL's failure says more
        e.gl->make_current(window);
        const RendererRow& row = e.gl->row();
        const std::string plugin = std::string(MVX_OGRE_PLUGIN_DIR "/") + row.plugin;
        try {
            e.root->loadPlugin(plugin);
        } catch (const Ogre::Exception&) {
            throw StartupError(std::string("the engine's renderer for ") + row.name + " is missing (" +
                               plugin_file(row) + " cannot be loaded)");
        }
        Ogre::RenderSystem* rs = e.root->getRenderSystemByName(row.render_system);
        if (!rs) throw StartupError(std::string("the engine's renderer for ") + row.name + " is missing");
        // Programs made of separate stages, so that the world's one vertex shader serves every
        // fragment shader and the renderer compiles it once. Only the OpenGL 3+ renderer has them.
        start_up_step("renderer thread: Ogre's renderer plugin loaded");
        if (row.renderer == Renderer::gl3) rs->setConfigOption("Separate Shader Objects", "Yes");
        e.root->setRenderSystem(rs);
        e.root->initialise(false);
        e.gl->release();
        start_up_step("renderer thread: Ogre's renderer started");
    } catch (const StartupError& error) {
        failure = error.what();
    } catch (const std::exception& error) {
        failure = std::string("cannot start the 3-D engine: ") + error.what();
    }
}

// A connection of the start-up's own, open until both of its threads are done. Xlib's generic-event
// extension makes its process-wide record on its first use and drops it when its last display
// closes, without a lock; both threads reach it on their first extension query, and two records
// made at once lose one: this connection makes the record first and holds it. The start-up also
// asks the desktop its questions on it.
class StartUpConnection {
public:
    StartUpConnection() : connection(XOpenDisplay(nullptr)) {
        int first_event = 0, first_error = 0;
        if (connection) XGEQueryExtension(connection, &first_event, &first_error);
    }
    ~StartUpConnection() {
        if (connection) XCloseDisplay(connection);
    }
    StartUpConnection(const StartUpConnection&) = delete;
    StartUpConnection& operator=(const StartUpConnection&) = delete;
    Display* display() const { return connection; }

private:
    Display* connection;
};

// The X11 side of SDL's window, which Ogre's renderer draws into.
X11Window x11_window(SDL_Window* window) {
    const X11Window x = x11_of(window);
    if (!x.display) throw StartupError("cannot open a window: only X11 displays are supported");
    return x;
}

// The window is made hidden, so that it is first shown at its size and place and with its icon.
// `display_reached`: the start-up's own connection to the display opened.
void open_sdl_window(Engine& e, const AppSettings& s, const Desktop& desktop, bool display_reached) {
    // Every renderer draws through GLX, so SDL must use X11 too, whatever SDL_VIDEODRIVER names
    // for the player's other games: in a Wayland session that is Xwayland.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    start_up_step("main thread: open_application entered");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (!display_reached)
            throw StartupError(std::string("cannot open a window, no display: the game draws through X11 (Xwayland in "
                                           "a Wayland session) and none could be reached: ") +
                               SDL_GetError());
        throw StartupError(std::string("cannot open a window on this display: ") + SDL_GetError());
    }
    start_up_step("main thread: SDL's video started");
    // Mouse look reads SDL's relative motion as it comes: XInput2's raw, unaccelerated deltas where
    // the X server has them, so a pixel of motion is the same angle on every desktop, and pointer
    // warping only where it has not.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    const WindowPlacement place = placement_for(s, desktop, {});
    e.sdl_window = SDL_CreateWindow("", place.frame.x, place.frame.y, place.client.width, place.client.height, flags);
    if (!e.sdl_window) throw StartupError(std::string("cannot open a window: ") + SDL_GetError());
    set_window_icon(e.sdl_window);
    start_up_step("main thread: the window made, with its icon");
    // Until the first frame, the window shows the horizon's colour rather than whatever was on the
    // screen; and the X server has its pixels written once before our first frame needs it to.
    const X11Window x = x11_window(e.sdl_window);
    Display* display = x.display;
    XColor horizon{};
    horizon.red = std::uint16_t(horizon_colour.r * 0xffff);
    horizon.green = std::uint16_t(horizon_colour.g * 0xffff);
    horizon.blue = std::uint16_t(horizon_colour.b * 0xffff);
    if (XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &horizon)) {
        XSetWindowBackground(display, x.window, horizon.pixel);
        XClearWindow(display, x.window);
        XFlush(display);
    }
}

// Ogre draws into the window SDL made, with the context current on it.
void open_render_window(Engine& e, const AppSettings& s) {
    Ogre::NameValuePairList options;
    options["currentGLContext"] = "true";
    options["vsync"] = s.vsync ? "true" : "false";
    options["gamma"] = "false";
    int width = 0, height = 0;
    SDL_GetWindowSize(e.sdl_window, &width, &height);
    e.window = e.root->createRenderWindow("MVX", unsigned(width), unsigned(height), false, &options);
    XSetIOErrorHandler(display_lost);
}

// What Ogre has made of its renderer stays; only what lies outside it is closed.
void abandon_renderer(Engine& e) {
    [[maybe_unused]] const Ogre::Root* const left_root = e.root.release();
    [[maybe_unused]] const GlContext* const left_context = e.gl.release();
    e.overlay_system = nullptr;
    e.scene = nullptr;
    e.window = nullptr;
}

}  // namespace

Engine& engine() { return *the_engine; }
Engine* engine_if_open() { return the_engine.get(); }

std::string unique_name(const char* prefix) { return prefix + std::to_string(++engine().names); }

std::string plugin_file(const RendererRow& row) {
    return plugin_library_file(std::string(MVX_OGRE_PLUGIN_DIR "/") + row.plugin);
}

bool window_away() {
    const Engine& e = engine();
    return !e.focused || e.minimised;
}

void apply_mouse_lock() {
    Engine& e = engine();
    const bool lock = e.mouse_lock_wanted && e.focused;
    if (!e.settings.hidden) SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
    if (lock) release_exit_button();
    e.player.look_dx = e.player.look_dy = 0;
}

}  // namespace detail

using namespace detail;

void open_application(const AppSettings& settings) {
    if (the_engine) throw StartupError("the application is already open");
    the_engine = std::make_unique<Engine>();
    Engine& e = *the_engine;
    e.settings = settings;
    std::string failure;
    StderrLog* start_log = nullptr;
    try {
        e.log_manager = std::make_unique<Ogre::LogManager>();
        Ogre::Log* log = e.log_manager->createLog("", true, false, true);
        log_warnings_only(*log);
        e.log_listener = std::make_unique<StderrLog>();
        log->addListener(e.log_listener.get());
        start_log = static_cast<StderrLog*>(e.log_listener.get());

        // The renderer and SDL each open a connection to the display, on two threads.
        XInitThreads();
        // The game reads no text, only keys: the desktop's table of compose sequences, which SDL's
        // input method would read at every start (several thousand lines, a fifth of the start-up on
        // a small machine), is left unread. Before any thread of the engine's is started.
        setenv("XCOMPOSEFILE", "/dev/null", 0);  // NOLINT(concurrency-mt-unsafe)
        e.root = std::make_unique<Ogre::Root>("", "", "");
        std::string renderer_failure;
        unsigned long window = 0;  // the X11 side of SDL's window
        {
            const StartUpConnection connection;
            // Asked before any other thread talks to the display: the answers may be X errors.
            const Desktop desktop = read_desktop(connection.display());
            const ProbeErrorTrap probe_errors;
            std::promise<unsigned long> sdl_window;
            std::thread renderer(start_renderer, std::ref(e), sdl_window.get_future(), std::ref(renderer_failure));
            try {
                open_sdl_window(e, settings, desktop, connection.display() != nullptr);
                window = x11_window(e.sdl_window).window;
            } catch (...) {
                sdl_window.set_value(0);
                renderer.join();
                // SDL may refuse a display that is there (SDL 3 one of 8 bits); what the renderer
                // found wrong with it says more than SDL's words.
                if (connection.display() && !renderer_failure.empty()) throw StartupError(renderer_failure);
                throw;
            }
            // The renderer needs the window, not to see it: it loads while the window is placed.
            sdl_window.set_value(window);
            fit_frame_round_window(e.sdl_window, settings, desktop);
            if (!settings.hidden) SDL_ShowWindow(e.sdl_window);
            start_up_step("main thread: the window placed and shown");
            renderer.join();
            start_up_step("main thread: the renderer thread joined");
        }
        // SDL made its window; what the renderer found is said now.
        if (!renderer_failure.empty()) throw StartupError(renderer_failure);
        e.gl->make_current(window);
        e.overlay_system = new Ogre::OverlaySystem();
        open_render_window(e, settings);
        e.gpu_timer = std::make_unique<GpuTimer>(e.gl->row().renderer);
        start_up_step("Ogre's render window and overlay system");

        // A name short enough to be held in place: Ogre copies every scene manager's name as it
        // clears the render queue, each frame.
        e.scene = e.root->createSceneManager(default_scene_manager, "mvx");
        // The debug drawer draws nothing the game asks for, and Ogre copies its list of scene
        // listeners four times a frame while there is one in it.
        e.scene->removeListener(e.scene->getDebugDrawer());
        e.scene->addRenderQueueListener(e.overlay_system);
        e.scene->setAmbientLight(Ogre::ColourValue(0.6f, 0.6f, 0.6f));
        e.camera = e.scene->createCamera("mvx/camera");
        e.camera->setNearClipDistance(0.05f);
        e.camera->setFarClipDistance(500.0f);
        e.camera->setFOVy(Ogre::Degree(70));
        e.viewport = e.window->addViewport(e.camera);
        // The horizon's colour: it shows below the sky's dome wherever the ground does not reach.
        e.viewport->setBackgroundColour(horizon_colour);
        e.camera->setAspectRatio(Ogre::Real(e.viewport->getActualWidth()) /
                                 Ogre::Real(std::max(1, e.viewport->getActualHeight())));

        // Text and panels are drawn at their own size and the tiles are worked out per pixel, so
        // nothing needs mipmaps.
        Ogre::TextureManager::getSingleton().setDefaultNumMipmaps(0);
        setup_resources();
        Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
        start_up_step("scene manager, camera, viewport, resource group");
        create_media();
        start_up_step("media: shaders compiled and linked, meshes, materials");

        auto& overlays = Ogre::OverlayManager::getSingleton();
        e.world_hud = overlays.create("mvx/hud-objects");
        e.world_hud->setZOrder(100);
        e.world_hud->show();
        e.text_hud = overlays.create("mvx/hud-text");
        e.text_hud->setZOrder(200);
        e.text_hud->show();
        // Under the texts, so the game-over banner is never crossed by the aiming cursor.
        e.cursor_hud = overlays.create("mvx/hud-cursor");
        e.cursor_hud->setZOrder(150);
        e.cursor_hud->show();
    } catch (const StartupError& error) {
        failure = error.what();
    } catch (const std::exception& error) {
        failure = std::string("cannot start the 3-D engine") +
                  (e.gl ? std::string(" with ") + e.gl->row().name : std::string()) + ": " + error.what();
    }
    if (failure.empty()) start_up_step("overlays: the application is open");
    if (start_log) start_log->start_up_done(failure.empty());
    // Torn down only once the exception is gone: its code may live in a plugin being unloaded.
    if (!failure.empty()) {
        // Ogre 1.12 cannot always tear down a renderer that failed half-way (its buffer manager
        // outlives the context it reports to); the process is about to end, so it is left as is.
        if (e.root && e.root->isInitialised()) abandon_renderer(e);
        close_application();
        throw StartupError(failure);
    }
}

void close_application() {
    if (!the_engine) return;
    Engine& e = *the_engine;
    // Also after a start-up that failed half-way: each piece is torn down only if it was built.
    if (e.root) {
        if (e.scene) destroy_all_objects();
        if (e.overlay_system) destroy_hud();
        if (e.overlay_system) destroy_window_extras();
        if (e.overlay_system) destroy_scaled_view();
        if (e.scene && e.overlay_system) e.scene->removeRenderQueueListener(e.overlay_system);
        // Overlays hold fonts whose textures must go back to a live engine.
        delete e.overlay_system;
        e.overlay_system = nullptr;
        e.gpu_timer.reset();  // its queries belong to the context Ogre is about to let go
        e.root->shutdown();
        e.root.reset();
    }
    // After Ogre, which drew with it.
    e.gl.reset();
    close_gamepads();
    if (e.sdl_window) SDL_DestroyWindow(e.sdl_window);
    close_audio();
    SDL_Quit();
    e.log_manager.reset();
    the_engine.reset();
}

bool application_open() { return the_engine != nullptr; }

Renderer renderer() { return engine().gl->row().renderer; }
const char* renderer_name(Renderer renderer) {
    return renderer == Renderer::automatic ? "the display's best" : renderer_row(renderer).name;
}

void apply_window_settings(const WindowSettings& s) {
    Engine& e = engine();
    e.window_settings = s;
    SDL_SetWindowTitle(e.sdl_window, s.title.c_str());
    SDL_SetWindowBordered(e.sdl_window, s.border ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowFullscreen(e.sdl_window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    apply_window_extras();
    apply_mouse_lock();
}

const WindowSettings& window_settings() { return engine().window_settings; }
bool fullscreen() {
    const Engine& e = engine();
    return e.fullscreen_by_hand ? e.fullscreen
                                : (SDL_GetWindowFlags(e.sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

namespace detail {

void toggle_fullscreen() {
    Engine& e = engine();
    // Asked afresh: a window manager may have taken the window out of full screen by itself.
    if (!engine::fullscreen()) {
        SDL_GetWindowPosition(e.sdl_window, &e.windowed.x, &e.windowed.y);
        SDL_GetWindowSize(e.sdl_window, &e.windowed.w, &e.windowed.h);
        e.fullscreen_by_hand = !window_manager_makes_fullscreen(e.sdl_window);
        if (e.fullscreen_by_hand) {
            SDL_Rect screen{};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(e.sdl_window)), &screen);
            SDL_SetWindowPosition(e.sdl_window, screen.x, screen.y);
            SDL_SetWindowSize(e.sdl_window, screen.w, screen.h);
            raise_window(e.sdl_window);
        } else {
            SDL_SetWindowFullscreen(e.sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        e.fullscreen = true;
    } else {
        if (e.fullscreen_by_hand) {
            SDL_SetWindowSize(e.sdl_window, e.windowed.w, e.windowed.h);
            SDL_SetWindowPosition(e.sdl_window, e.windowed.x, e.windowed.y);
        } else {
            SDL_SetWindowFullscreen(e.sdl_window, 0);
        }
        e.fullscreen = false;
    }
    // The mouse stays as the game holds it: held and turning the view in play, free otherwise.
    apply_mouse_lock();
}

}  // namespace detail

void set_hooks(UpdateHook update, InputHook input) {
    engine().update_hook = update;
    engine().input_hook = input;
}

void set_mouse_lock(bool on) {
    engine().mouse_lock_wanted = on;
    apply_mouse_lock();
}

bool mouse_locked() { return engine().mouse_lock_wanted; }
bool mouse_held() { return engine().mouse_lock_wanted && engine().focused; }
// A game that wants the mouse is in play; one that has let it go (game over) has nothing to wait for.
bool paused() { return engine().mouse_lock_wanted && window_away(); }

void quit() { engine().quit = true; }
bool quit_requested() { return engine().quit; }
double frame_time() { return engine().frame_time; }
double gpu_frame_seconds() { return engine().gpu_timer ? engine().gpu_timer->last_frame() : 0; }

}  // namespace engine
