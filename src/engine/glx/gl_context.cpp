// The GL context the game draws with: the first row whose context the display gives, asked of GLX
// directly on a connection Ogre then shares, so that Ogre is handed a context it accepts and never
// tears down a renderer it half made. The context asked for first is the one the game draws with;
// nothing is made only to be thrown away. And the GPU's own time for a frame, from timer queries.

#include "gl_context.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <string>

#include "say.h"

namespace engine::detail {

namespace {

// What each row asks of GLX_ARB_create_context. Below 3.2 a desktop context is a compatibility
// one without saying so, and may come back newer than asked.
struct ContextRequest {
    int major, minor, profile;  // profile 0: none named
};

ContextRequest request_for(Renderer renderer) {
    switch (renderer) {
        case Renderer::gl3: return {3, 3, GLX_CONTEXT_CORE_PROFILE_BIT_ARB};
        case Renderer::gles3: return {3, 0, GLX_CONTEXT_ES2_PROFILE_BIT_EXT};
        case Renderer::gl2: return {2, 1, 0};
        case Renderer::gles2: return {2, 0, GLX_CONTEXT_ES2_PROFILE_BIT_EXT};
        case Renderer::automatic: break;
    }
    return {};
}

std::atomic<Display*> probed_display{nullptr};
std::atomic<bool> probe_failed{false};
XErrorHandler handler_before_trap = nullptr;

// A refused context comes back as an X error on the probing connection; any other error is
// handled as it would have been without the trap.
int note_probe_error(Display* display, XErrorEvent* error) {
    if (display == probed_display.load()) {
        probe_failed = true;
        return 0;
    }
    return handler_before_trap ? handler_before_trap(display, error) : 0;
}

bool has_word(const char* list, const char* word) {
    if (!list) return false;
    const std::size_t length = std::strlen(word);
    for (const char* at = std::strstr(list, word); at; at = std::strstr(at + 1, word))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

std::string visual_class_name(int visual_class) {
    switch (visual_class) {
        case StaticGray: return "static grey";
        case GrayScale: return "greyscale";
        case StaticColor: return "static colour";
        case PseudoColor: return "colour-mapped";
        case TrueColor: return "true colour";
        case DirectColor: return "direct colour";
        default: return "unknown";
    }
}

}  // namespace

struct GlContext::Glx {
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    GLXContext context = nullptr;
    PFNGLXCREATECONTEXTATTRIBSARBPROC create_context = nullptr;
    bool es_profiles = false;   // GLX_EXT_create_context_es2_profile
    bool es1_profiles = false;  // GLX_EXT_create_context_es_profile
    bool checked_extensions = false;

    ~Glx() {
        if (context) glXDestroyContext(display, context);
        if (display) {
            probed_display = nullptr;
            XCloseDisplay(display);
        }
    }

    GLXContext try_context(ContextRequest request) const {
        if (!create_context) return nullptr;
        if (request.profile == GLX_CONTEXT_ES2_PROFILE_BIT_EXT && !es_profiles) return nullptr;
        if (request.profile == GLX_CONTEXT_ES2_PROFILE_BIT_EXT && request.major == 1 && !es1_profiles) return nullptr;
        int attributes[7] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                             request.major,
                             GLX_CONTEXT_MINOR_VERSION_ARB,
                             request.minor,
                             None,
                             None,
                             None};
        if (request.profile) {
            attributes[4] = GLX_CONTEXT_PROFILE_MASK_ARB;
            attributes[5] = request.profile;
        }
        probe_failed = false;
        GLXContext made = create_context(display, config, nullptr, True, attributes);
        XSync(display, False);
        if (made && probe_failed) {
            glXDestroyContext(display, made);
            made = nullptr;
        }
        return made;
    }

    // The newest version below the rows' that the display gives, for the message that says
    // what it offers: only asked once no row has worked.
    std::string offered(bool es) const {
        constexpr ContextRequest desktop[] = {{2, 0, 0}, {1, 5, 0}, {1, 4, 0}, {1, 3, 0},
                                              {1, 2, 0}, {1, 1, 0}, {1, 0, 0}};
        constexpr ContextRequest embedded[] = {{1, 1, GLX_CONTEXT_ES2_PROFILE_BIT_EXT},
                                               {1, 0, GLX_CONTEXT_ES2_PROFILE_BIT_EXT}};
        for (const ContextRequest& request :
             es ? std::span<const ContextRequest>(embedded) : std::span<const ContextRequest>(desktop))
            if (GLXContext made = try_context(request)) {
                glXDestroyContext(display, made);
                return std::string(es ? "OpenGL ES " : "OpenGL ") + std::to_string(request.major) + "." +
                       std::to_string(request.minor);
            }
        return {};
    }
};

GlContext::GlContext(Renderer wanted, bool derivatives_allowed, const Refusal& refusal)
    : glx(std::make_unique<Glx>()), derivatives_allowed(derivatives_allowed) {
    Glx& g = *glx;
    g.display = XOpenDisplay(nullptr);
    if (!g.display) throw StartupError("cannot open a window, no display");
    probed_display = g.display;

    // The window is made in the display's own visual, so the context must draw in that one; a
    // display of few colours (8-bit, colour-mapped) has no OpenGL visual, often no GLX at all.
    const int screen = DefaultScreen(g.display);
    const VisualID visual = XVisualIDFromVisual(DefaultVisual(g.display, screen));
    XVisualInfo pattern{};
    pattern.visualid = visual;
    int matched = 0;
    XVisualInfo* info = XGetVisualInfo(g.display, VisualIDMask, &pattern, &matched);
    const int depth = info ? info->depth : DefaultDepth(g.display, screen);
    const bool true_colour = info && (info->c_class == TrueColor || info->c_class == DirectColor);
    const std::string colours = std::to_string(depth) + "-bit " + (info ? visual_class_name(info->c_class) : "unknown");
    if (info) XFree(info);
    const std::string unusable_colours =
        "cannot draw on this display: its colours are " + colours + ", and OpenGL needs true colour of 15 bits or more";
    if (!true_colour || depth < 15) throw StartupError(unusable_colours);
    int error_base = 0, event_base = 0;
    if (!glXQueryExtension(g.display, &error_base, &event_base))
        throw StartupError("needs OpenGL 2.1 or OpenGL ES 2.0; this display has no OpenGL at all (no GLX)");

    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(g.display, screen, &count);
    int best_score = -1;
    for (int i = 0; i < count; ++i) {
        auto attribute = [&](int name) {
            int value = 0;
            glXGetFBConfigAttrib(g.display, configs[i], name, &value);
            return value;
        };
        if (VisualID(attribute(GLX_VISUAL_ID)) != visual || !(attribute(GLX_RENDER_TYPE) & GLX_RGBA_BIT) ||
            !(attribute(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) || !attribute(GLX_DOUBLEBUFFER) ||
            attribute(GLX_DEPTH_SIZE) < 16)
            continue;
        // Deep depth first; no multisampling, which nothing here asks for; no slow configuration.
        const int score = std::min(attribute(GLX_DEPTH_SIZE), 24) * 4 - (attribute(GLX_SAMPLES) > 0 ? 2 : 0) -
                          (attribute(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG ? 1 : 0);
        if (score > best_score) {
            best_score = score;
            g.config = configs[i];
        }
    }
    if (configs) XFree(static_cast<void*>(configs));
    if (!g.config)
        throw StartupError(
            "cannot draw on this display: OpenGL has no double-buffered drawing with a depth buffer "
            "in its " +
            colours + " visual");

    const char* extensions = glXQueryExtensionsString(g.display, screen);
    if (has_word(extensions, "GLX_ARB_create_context"))
        g.create_context = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    g.es_profiles = has_word(extensions, "GLX_EXT_create_context_es2_profile");
    g.es1_profiles = has_word(extensions, "GLX_EXT_create_context_es_profile");

    for (const RendererRow& row : renderer_rows()) {
        if (wanted != Renderer::automatic && row.renderer != wanted) continue;
        if (const std::string reason = refusal ? refusal(row) : std::string(); !reason.empty()) {
            if (wanted != Renderer::automatic) throw StartupError(reason);
            say("%s; trying the next renderer", reason.c_str());
            continue;
        }
        g.context = g.try_context(request_for(row.renderer));
        if (g.context) {
            chosen = &row;
            break;
        }
    }
    if (chosen) return;
    if (wanted != Renderer::automatic)
        throw StartupError(std::string("this display does not offer ") + renderer_row(wanted).name +
                           ", which the test asked for");
    if (!g.create_context)
        throw StartupError(
            "needs OpenGL 2.1 or OpenGL ES 2.0; this display's OpenGL cannot say which (no GLX_ARB_create_context)");
    const std::string desktop = g.offered(false), embedded = g.offered(true);
    std::string offers = "neither";
    if (!desktop.empty() && !embedded.empty())
        offers = "only " + desktop + " and " + embedded;
    else if (!desktop.empty() || !embedded.empty())
        offers = "only " + desktop + embedded;
    throw StartupError("needs OpenGL 2.1 or OpenGL ES 2.0; this display offers " + offers);
}

GlContext::~GlContext() = default;

void GlContext::make_current(unsigned long window) {
    if (!glXMakeCurrent(glx->display, window, glx->context))
        throw StartupError(std::string("cannot draw into the window with ") + chosen->name);
    if (glx->checked_extensions) return;
    glx->checked_extensions = true;
    derivatives = derivatives_allowed;
    if (chosen->renderer != Renderer::gles2) return;
    using PrecisionFormat = void (*)(GLenum shader, GLenum precision_type, GLint* range, GLint* precision);
    const auto precision_format = reinterpret_cast<PrecisionFormat>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGetShaderPrecisionFormat")));
    GLint range[2] = {0, 0}, precision = 0;
    if (precision_format) precision_format(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    fragment_highp = precision > 0;
    // Only the ES 2.0 row's language lacks them, where the driver has not the extension.
    derivatives = derivatives &&
                  has_word(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_OES_standard_derivatives");
}

void GlContext::release() { glXMakeCurrent(glx->display, None, nullptr); }

namespace {

constexpr unsigned time_elapsed = 0x88BF, query_result = 0x8866, query_result_available = 0x8867, gpu_disjoint = 0x8FBB;

template <class F>
F gl_function(const char* name) {
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

GpuTimer::GpuTimer(Renderer renderer) {
    const bool es = renderer == Renderer::gles3 || renderer == Renderer::gles2;
    // A core context has no extension string to read: it has timer queries from 3.3 on.
    const char* extensions = renderer == Renderer::gl3 ? "" : reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Desktop's EXT timer sits beside OpenGL 1.5's queries, which have no suffix; ES's has its own.
    const char* ext_timer = es ? "GL_EXT_disjoint_timer_query" : "GL_EXT_timer_query";
    const char* suffix = nullptr;
    if (renderer == Renderer::gl3 || has_word(extensions, "GL_ARB_timer_query"))
        suffix = "";
    else if (has_word(extensions, ext_timer))
        suffix = "EXT";
    if (!suffix) return;
    const std::string s = suffix;
    const std::string queries_suffix = es ? s : "";
    const auto generate = gl_function<Generate>(("glGenQueries" + queries_suffix).c_str());
    begin_query = gl_function<Begin>(("glBeginQuery" + queries_suffix).c_str());
    end_query = gl_function<End>(("glEndQuery" + queries_suffix).c_str());
    get_int = gl_function<GetInt>(("glGetQueryObjectiv" + queries_suffix).c_str());
    get_u64 = gl_function<GetU64>(("glGetQueryObjectui64v" + s).c_str());
    delete_queries = gl_function<Delete>(("glDeleteQueries" + queries_suffix).c_str());
    disjoint_check = es;
    if (!generate || !begin_query || !end_query || !get_int || !get_u64 || !delete_queries) {
        begin_query = nullptr;
        return;
    }
    generate(in_flight, queries);
}

GpuTimer::~GpuTimer() {
    if (available()) delete_queries(in_flight, queries);
}

void GpuTimer::frame_begins() {
    if (!available() || open) return;
    // The slot about to be used again: its answer, if it came.
    if (pending[next]) {
        int ready = 0;
        get_int(queries[next], query_result_available, &ready);
        if (!ready) return;  // the GPU is further behind than the slots reach: skip a frame
        unsigned long long nanoseconds = 0;
        get_u64(queries[next], query_result, &nanoseconds);
        GLint disjoint = 0;
        if (disjoint_check) glGetIntegerv(gpu_disjoint, &disjoint);
        if (!disjoint) last = double(nanoseconds) / 1e9;
        pending[next] = false;
    }
    begin_query(time_elapsed, queries[next]);
    open = true;
}

void GpuTimer::frame_ends() {
    if (!open) return;
    end_query(time_elapsed);
    pending[next] = true;
    next = (next + 1) % in_flight;
    open = false;
}

ProbeErrorTrap::ProbeErrorTrap() { handler_before_trap = XSetErrorHandler(note_probe_error); }

ProbeErrorTrap::~ProbeErrorTrap() {
    // SDL may have put a handler of its own over the trap since; that one stays.
    const XErrorHandler current = XSetErrorHandler(handler_before_trap);
    if (current != note_probe_error) XSetErrorHandler(current);
}

}  // namespace engine::detail
