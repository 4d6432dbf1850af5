#pragma once
// Private to src/engine: the GL context the game draws with, asked of the display through GLX
// before Ogre loads (gl_context.cpp), the GPU's own time for a frame, and the error trap of the
// probing. The one room besides the desktop's (x11/) that talks to Xlib; this header names none of
// its types.

#include <functional>
#include <memory>
#include <string>

#include "engine/app.h"
#include "renderer.h"

namespace engine::detail {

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
