#pragma once
// Private to src/engine: which of Ogre's renderers draws, chosen from what the display offers
// before Ogre sees a context, and the shading language each one's shaders are written in.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/app.h"
#include "engine/test_driver.h"

namespace engine::detail {

// One way of drawing: the context asked of the display, the renderer handed it, and the
// shading language of its shaders.
struct RendererRow {
    Renderer renderer;
    const char* name;              // for people: "OpenGL 3.3"
    const char* plugin;            // Ogre's plugin, in the plugin folder the build was configured with
    const char* render_system;     // the render system the plugin registers
    const char* shading_language;  // Ogre's name for the shaders' language
};

const RendererRow& renderer_row(Renderer renderer);
std::span<const RendererRow> renderer_rows();  // best first

// Whether the shared library needs libEGL: an Ogre renderer plugin that does draws through EGL,
// and cannot take the GLX context the game makes. A library that needs it is unloaded again; one
// that does not stays loaded (a plugin, for Ogre to find so); one that cannot be loaded does not.
bool needs_egl(const std::string& library);
// The file of the row's plugin that Ogre loads, in the plugin folder the build was configured with.
std::string plugin_file(const RendererRow& row);

enum class ShaderStage { vertex, fragment };

// A shader's source in a row's language: the language's prologue, then the body, which is
// written once for every row: ATTRIBUTE and VARYING for the stages' inputs and outputs,
// texture() and fragColour as in GLSL 1.50, and HAS_DERIVATIVES defined where fwidth() can be
// used. Fragment stages are in full precision where `fragment_highp` says the driver has it
// (it matters to GLSL ES 1.00 alone).
std::string shader_source(Renderer renderer, ShaderStage stage, bool derivatives, bool fragment_highp,
                          const char* body);

// The game's shaders, as media.cpp makes them from these bodies.
struct ShaderBody {
    const char* name;
    ShaderStage stage;
    const char* body;
    bool at_start = true;  // else made the first time it is needed
};
std::span<const ShaderBody> shader_bodies();

// The display connection and the OpenGL context that Ogre's renderer draws with. It is made
// row by row, before Ogre loads, so that Ogre is only ever handed a context it accepts; Ogre
// shares the connection and takes the context as current when the render window is made.
class GlContext {
public:
    // Throws StartupError saying what the game needs and what the display offers.
    // Without `derivatives_allowed` its shaders draw as if the driver had none. A row that
    // `refusal` gives a reason for is not asked for: the reason is said in one line, and the next
    // row is tried.
    using Refusal = std::function<std::string(const RendererRow&)>;
    GlContext(Renderer wanted, bool derivatives_allowed, const Refusal& refusal = {});
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    const RendererRow& row() const { return *chosen; }
    // Whether fragment shaders have screen-space derivatives: OpenGL ES 2.0 has them only as an
    // extension. Known once the context has been current.
    bool has_derivatives() const { return derivatives; }
    // Makes the context current on this thread, drawing into the X window; throws StartupError.
    void make_current(unsigned long window);
    void release();

    std::string shader_source(ShaderStage stage, const char* body) const {
        return detail::shader_source(chosen->renderer, stage, derivatives, fragment_highp, body);
    }

private:
    struct Glx;
    std::unique_ptr<Glx> glx;
    const RendererRow* chosen = nullptr;
    bool derivatives_allowed = true;
    bool derivatives = true;
    bool fragment_highp = true;
};

// How long the GPU took to draw each frame, where the driver can say (timer queries: OpenGL 3.3,
// or the ARB, EXT or ES extensions that bring them): asked a few frames late, so that asking
// never waits for the GPU. Made with the context current.
class GpuTimer {
public:
    explicit GpuTimer(Renderer renderer);
    ~GpuTimer();
    GpuTimer(const GpuTimer&) = delete;
    GpuTimer& operator=(const GpuTimer&) = delete;

    bool available() const { return begin_query != nullptr; }
    void frame_begins();
    void frame_ends();
    // The newest frame the GPU has finished, in seconds; 0 while none is known.
    double last_frame() const { return last; }

private:
    static constexpr int in_flight = 4;
    using Generate = void (*)(int, unsigned*);
    using Begin = void (*)(unsigned, unsigned);
    using End = void (*)(unsigned);
    using GetInt = void (*)(unsigned, unsigned, int*);
    using GetU64 = void (*)(unsigned, unsigned, unsigned long long*);
    using Delete = void (*)(int, const unsigned*);
    Begin begin_query = nullptr;
    End end_query = nullptr;
    GetInt get_int = nullptr;
    GetU64 get_u64 = nullptr;
    Delete delete_queries = nullptr;
    bool disjoint_check = false;  // ES: a frame the GPU's clock jumped in is not to be read
    unsigned queries[in_flight] = {};
    bool pending[in_flight] = {};
    int next = 0;
    bool open = false;
    double last = 0;
};

// While it lives, X errors on the probing connection are noted rather than fatal, and others go
// to the handler before it (open_application says when it is installed, and why then).
class ProbeErrorTrap {
public:
    ProbeErrorTrap();
    ~ProbeErrorTrap();
    ProbeErrorTrap(const ProbeErrorTrap&) = delete;
    ProbeErrorTrap& operator=(const ProbeErrorTrap&) = delete;
};

}  // namespace engine::detail
