// The application opened, step by step, and closed again in the opposite order.
// Ogre is set up by hand rather than through OgreBites' ApplicationContext, which would write
// a log, a configuration file and a cache folder under HOME and may open a dialog.
//
// The order of the start-up, and why each step stands where it does (said here alone):
//  1. The log, first: the messages of every later step are held until the start-up ends, so that
//     when it fails the one line that says why is all the player reads.
//  2. The process made ready for threads, before any is started and before any connection to the
//     display opens: Xlib's locks, and the environment the desktop's libraries read (setenv is
//     unsafe once another thread may read it).
//  3. The start-up's own connection to the display, open until both threads below are done, and the
//     desktop's questions asked on it while no other thread talks to the display: the answers may
//     be X errors, which only this thread expects then. What the desktop's screens ask of the
//     software renderer is set in the environment then, while no other thread runs, before the
//     renderer's thread starts the driver, which reads it.
//  4. The probe's error trap, on this thread, before the renderer's thread starts: the renderer's
//     refused contexts come back as X errors, and SDL's own short-lived handlers nest inside it.
//  5. The renderer's thread: the GL context and Ogre's renderer plugin, which take most of the
//     time, beside SDL's window on this one; it needs the window's X id, not the window placed.
//  6. SDL's window, made hidden, filled with the sky's colour, sized and placed round the frame the
//     window manager will draw, then shown, while the renderer loads.
//  7. The renderer's thread joined. Its failure is said only now, SDL having made its window: where
//     both failed, SDL's says more, unless the display was reached and SDL refused it.
//  8. Ogre's render window on the context made for it; the scene, the camera and the viewport; the
//     resources and the media (the shaders compiled); the HUD's overlays.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "x11/desktop.h"
#include "internal.h"
#include "logic/renderer_threads.h"
#include "renderer.h"
#include "sdl_versions.h"
#include "start_up_trace.h"

namespace engine {
namespace detail {
namespace {

// The engine's one record, and how the test driver has asked the next one to open.
std::unique_ptr<Engine> the_engine;
std::optional<DriverSettings> next_driver_settings;

// Only the engine's warnings and errors reach the player's terminal; nothing goes to a file.
// Those of the start-up wait for its end: when it fails, the one line that says why is enough.
class StderrLog : public Ogre::LogListener {
public:
    void start_up_done(bool succeeded) {
        starting = false;
        if (succeeded)
            for (const auto& line : held) say("engine: %s", line.c_str());
        held.clear();
    }

private:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool& skip) override {
        if (skip || level < Ogre::LML_WARNING) return;
        if (starting)
            held.push_back(message);
        else
            say("engine: %s", message.c_str());
    }
    bool starting = true;
    std::vector<std::string> held;
};

// 1.
StderrLog& start_log(Engine& e) {
    e.log_manager = std::make_unique<Ogre::LogManager>();
    Ogre::Log* log = e.log_manager->createLog("", true, false, true);
    log_warnings_only(*log);
    auto listener = std::make_unique<StderrLog>();
    StderrLog& held = *listener;
    e.log_listener = std::move(listener);
    log->addListener(e.log_listener.get());
    return held;
}

// 2. The renderer and SDL each open a connection to the display, on two threads. The game reads no
// text, only keys: the desktop's table of compose sequences, which SDL's input method would read at
// every start (several thousand lines, a fifth of the start-up on a small machine), is left unread.
void prepare_for_threads() {
    prepare_xlib_for_threads();
    setenv("XCOMPOSEFILE", "/dev/null", 0);  // NOLINT(concurrency-mt-unsafe): no other thread yet
}

// 3. Mesa's software renderer starts a thread for each processor with the renderer's context, and
// wakes them all for every frame, however small: it is given as many as a frame on the largest
// screen the window may cover needs, where the player has not set them (LP_NUM_THREADS). Read by
// Mesa alone, so a GPU's driver draws as ever. Set while this is the process's only thread.
void suit_the_software_renderer(const Desktop& desktop) {
    long long largest = (long long)(desktop.screen.width) * desktop.screen.height;
    if (!desktop.monitors.empty()) {
        largest = 0;
        for (const Monitor& m : desktop.monitors)
            largest = std::max(largest, (long long)(m.area.width) * m.area.height);
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                               ? CPU_COUNT(&allowed)
                               : int(std::thread::hardware_concurrency());
    const std::string threads = std::to_string(software_renderer_threads(largest, processors));
    setenv("LP_NUM_THREADS", threads.c_str(), 0);  // NOLINT(concurrency-mt-unsafe): no other thread yet
}

// Ogre 13 and later may be built to draw through EGL (Debian's draws through GLX): such a
// renderer would not take the GLX context the game makes for it. A plugin that is fit stays loaded
// for Ogre, which loads it next when its row is chosen; one that cannot be loaded is said so then.
std::string egl_refusal(const RendererRow& row) {
    if (!needs_egl(plugin_file(row))) return {};
    return std::string(row.name) + " is left out: this Ogre's renderer for it (" + row.plugin +
           ") draws through EGL, and the game draws through GLX";
}

// 5. Finds the first row the display gives a context for, then loads that row's plugin and starts
// it: most of the time goes to the GL driver finding its way around the display, which needs
// nothing of SDL's. Ogre's renderer takes the connection of the context current as it loads, so
// the context is current here then. An error comes back as its text: the exception itself may
// belong to the plugin.
void start_renderer(Engine& e, std::future<unsigned long> sdl_window, std::string& failure) {
    try {
        e.gl = std::make_unique<GlContext>(e.driver.renderer, e.driver.derivatives, egl_refusal);
        start_up_step("renderer thread: the GL context (Mesa loaded)");
        const unsigned long window = sdl_window.get();
        if (!window) return;  // SDL's failure says more
        e.gl->make_current(window);
        const RendererRow& row = e.gl->row();
        const std::string plugin = (ogre_plugin_folder() / row.plugin).string();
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

// The X11 side of SDL's window, which Ogre's renderer draws into.
X11Window x11_window(SDL_Window* window) {
    const X11Window x = x11_of(window);
    if (!x.display) throw StartupError("cannot open a window: only X11 displays are supported");
    return x;
}

// 6. Made hidden, so that it is first shown at its size and place and with its icon.
void make_sdl_window(Engine& e, const Desktop& desktop, bool display_reached) {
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
    const WindowPlacement place = placement_for(e.driver.width, e.driver.height, desktop, {});
    e.sdl_window = SDL_CreateWindow("", place.frame.x, place.frame.y, place.client.width, place.client.height, flags);
    if (!e.sdl_window) throw StartupError(std::string("cannot open a window: ") + SDL_GetError());
    set_window_icon(e.sdl_window);
    start_up_step("main thread: the window made, with its icon");
    x11_window(e.sdl_window);
    // Until the first frame, the window shows the sky's horizon rather than whatever was on the screen.
    fill_window(e.sdl_window, SkySettings{}.horizon);
}

// 3 to 7: the desktop, the window and the renderer, on two threads.
void open_window_and_renderer(Engine& e) {
    std::string renderer_failure;
    unsigned long window = 0;
    {
        const StartUpConnection connection;
        e.desktop = read_desktop(connection);
        const Desktop& desktop = e.desktop;
        suit_the_software_renderer(desktop);
        const ProbeErrorTrap probe_errors;
        std::promise<unsigned long> sdl_window;
        std::thread renderer(start_renderer, std::ref(e), sdl_window.get_future(), std::ref(renderer_failure));
        try {
            make_sdl_window(e, desktop, connection.reached());
            window = x11_window(e.sdl_window).window;
        } catch (...) {
            sdl_window.set_value(0);
            renderer.join();
            if (renderer_says_more(connection.reached(), renderer_failure)) throw StartupError(renderer_failure);
            throw;
        }
        sdl_window.set_value(window);
        fit_frame_round_window(e.sdl_window, e.driver.width, e.driver.height, desktop);
        if (!e.driver.hidden) SDL_ShowWindow(e.sdl_window);
        start_up_step("main thread: the window placed and shown");
        renderer.join();
        start_up_step("main thread: the renderer thread joined");
    }
    if (!renderer_failure.empty()) throw StartupError(renderer_failure);
    e.gl->make_current(window);
}

// 8. Ogre draws into the window SDL made, with the context current on it.
void open_render_window(Engine& e) {
    e.overlay_system = new Ogre::OverlaySystem();
    Ogre::NameValuePairList options;
    options["currentGLContext"] = "true";
    options["vsync"] = e.driver.vsync ? "true" : "false";
    options["gamma"] = "false";
    int width = 0, height = 0;
    SDL_GetWindowSize(e.sdl_window, &width, &height);
    e.window = e.root->createRenderWindow("MVX", unsigned(width), unsigned(height), false, &options);
    quit_when_display_lost(e.settings.name + ": the connection to the display was lost; quitting");
    e.gpu_timer = std::make_unique<GpuTimer>(e.gl->row().renderer);
    start_up_step("Ogre's render window and overlay system");
}

void make_scene(Engine& e) {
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
    e.viewport->setClearEveryFrame(true, every_buffer);
    e.viewport->setBackgroundColour(to_ogre(SkySettings{}.horizon));
    e.camera->setAspectRatio(Ogre::Real(e.viewport->getActualWidth()) /
                             Ogre::Real(std::max(1, e.viewport->getActualHeight())));
}

// Everything else the game draws is made in code; only the typeface is read from disk. Text and
// panels are drawn at their own size and the tiles are worked out per pixel, so nothing needs
// mipmaps.
void make_resources() {
    Ogre::TextureManager::getSingleton().setDefaultNumMipmaps(0);
    auto& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.createResourceGroup(resource_group);
    groups.addResourceLocation(typeface_file().parent_path().string(), "FileSystem", resource_group);
    groups.initialiseAllResourceGroups();
    start_up_step("scene manager, camera, viewport, resource group");
    create_media();
    start_up_step("media: shaders compiled and linked, meshes, materials");
}

void make_hud_overlays(Engine& e) {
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
void set_next_driver_settings(const DriverSettings& settings) { next_driver_settings = settings; }

}  // namespace detail

using namespace detail;

void open_application(const AppSettings& settings) {
    if (the_engine) throw StartupError("the application is already open");
    the_engine = std::make_unique<Engine>();
    Engine& e = *the_engine;
    e.settings = settings;
    e.driver = next_driver_settings.value_or(DriverSettings{});
    next_driver_settings.reset();
    std::string failure;
    StderrLog* log = nullptr;
    try {
        log = &start_log(e);
        prepare_for_threads();
        e.root = std::make_unique<Ogre::Root>("", "", "");
        open_window_and_renderer(e);
        open_render_window(e);
        make_scene(e);
        make_resources();
        make_hud_overlays(e);
    } catch (const StartupError& error) {
        failure = error.what();
    } catch (const std::exception& error) {
        failure = std::string("cannot start the 3-D engine") +
                  (e.gl ? std::string(" with ") + e.gl->row().name : std::string()) + ": " + error.what();
    }
    if (failure.empty()) start_up_step("overlays: the application is open");
    if (log) log->start_up_done(failure.empty());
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
        if (e.overlay_system) {
            destroy_hud();
            destroy_player();
            let_go_of_fonts();
            destroy_window_extras();
            destroy_scaled_view();
        }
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
    if (close_audio())
        SDL_Quit();
    else
        SDL_QuitSubSystem(SDL_INIT_EVERYTHING & ~Uint32(SDL_INIT_AUDIO));
    e.log_manager.reset();
    the_engine.reset();
}

}  // namespace engine
