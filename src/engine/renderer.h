#pragma once
// Private to src/engine: which of Ogre's renderers draws, chosen from what the display offers
// before Ogre sees a context, and the shading language each one's shaders are written in.

#include <span>
#include <string>

#include "driver_types.h"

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

}  // namespace engine::detail
