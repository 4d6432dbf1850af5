// The renderer's rows: which of Ogre's renderers draws with which context and shading language,
// whether this Ogre's plugin for a row can take the context the game makes, and the prologue that
// makes one shader source into each row's language. The context itself is asked of the display by
// gl_context.cpp.

#include "renderer.h"

#include <dlfcn.h>

#include <array>
#include <span>
#include <string>

namespace engine::detail {

namespace {

constexpr std::array<RendererRow, 4> rows{{
    {Renderer::gl3, "OpenGL 3.3", "RenderSystem_GL3Plus", "OpenGL 3+ Rendering Subsystem", "glsl"},
    {Renderer::gles3, "OpenGL ES 3.0", "RenderSystem_GLES2", "OpenGL ES 2.x Rendering Subsystem", "glsles"},
    {Renderer::gl2, "OpenGL 2.1", "RenderSystem_GL", "OpenGL Rendering Subsystem", "glsl"},
    {Renderer::gles2, "OpenGL ES 2.0", "RenderSystem_GLES2", "OpenGL ES 2.x Rendering Subsystem", "glsles"},
}};

}  // namespace

std::span<const RendererRow> renderer_rows() { return rows; }

// Looked up through the library's own handle, a symbol is found in the library and in what it
// needs, and nowhere else.
bool needs_egl(const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) return false;
    if (!dlsym(handle, "eglGetDisplay")) return false;
    dlclose(handle);
    return true;
}

const RendererRow& renderer_row(Renderer renderer) {
    for (const RendererRow& row : rows)
        if (row.renderer == renderer) return row;
    return rows.front();
}

std::string shader_source(Renderer renderer, ShaderStage stage, bool derivatives, bool fragment_highp,
                          const char* body) {
    const bool vertex = stage == ShaderStage::vertex;
    std::string source;
    switch (renderer) {
        case Renderer::automatic:
        case Renderer::gl3:
            source = vertex ? "#version 150\n#define ATTRIBUTE in\n#define VARYING out\n"
                            : "#version 150\n#define VARYING in\nout vec4 fragColour;\n";
            break;
        case Renderer::gles3:
            // Positions and depth in full precision: ES 3 guarantees it in both stages.
            source = vertex ? "#version 300 es\nprecision highp float;\n#define ATTRIBUTE in\n#define VARYING out\n"
                            : "#version 300 es\nprecision highp float;\n#define VARYING in\nout vec4 fragColour;\n";
            break;
        case Renderer::gl2:
            source = vertex ? "#version 120\n#define ATTRIBUTE attribute\n#define VARYING varying\n"
                            : "#version 120\n#define VARYING varying\n#define fragColour gl_FragColor\n"
                              "#define texture texture2D\n";
            break;
        case Renderer::gles2:
            source = "#version 100\n";
            if (!vertex && derivatives) source += "#extension GL_OES_standard_derivatives : enable\n";
            // A fragment stage has full precision only where the driver says so; where it has not
            // (Mali-400 and its like) medium is all there is. Asked of the driver, not of
            // GL_FRAGMENT_PRECISION_HIGH, which Mesa leaves undefined: medium precision there is
            // emulated in 16 bits, at two and a half times the cost of a frame in full.
            source += vertex
                          ? "precision highp float;\n#define ATTRIBUTE attribute\n#define VARYING varying\n"
                          : std::string(fragment_highp ? "precision highp float;\n" : "precision mediump float;\n") +
                                "#define VARYING varying\n#define fragColour gl_FragColor\n#define texture texture2D\n";
            break;
    }
    if (derivatives) source += "#define HAS_DERIVATIVES 1\n";
    return source + body;
}

}  // namespace engine::detail
