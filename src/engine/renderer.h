#pragma once
// Private to src/engine: which of Ogre's renderers draws, chosen from what the display offers
// before Ogre sees a context, and the shading language each one's shaders are written in.

#include <memory>
#include <span>
#include <string>

#include "engine/app.h"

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
};
std::span<const ShaderBody> shader_bodies();

// The display connection and the OpenGL context that Ogre's renderer draws with. It is made
// row by row, before Ogre loads, so that Ogre is only ever handed a context it accepts; Ogre
// shares the connection and takes the context as current when the render window is made.
class GlContext {
public:
    // Throws StartupError saying what the game needs and what the display offers.
    // Without `derivatives_allowed` its shaders draw as if the driver had none.
    GlContext(Renderer wanted, bool derivatives_allowed);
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

// While it lives, X errors on the probing connection are noted rather than fatal. Installed on
// the main thread around the whole start-up, before any other thread talks to the display, so
// that SDL's own short-lived handlers nest inside it.
class ProbeErrorTrap {
public:
    ProbeErrorTrap();
    ~ProbeErrorTrap();
    ProbeErrorTrap(const ProbeErrorTrap&) = delete;
    ProbeErrorTrap& operator=(const ProbeErrorTrap&) = delete;
};

}  // namespace engine::detail
