// Which of Ogre's renderers can take the game's GLX context: a plugin that draws through EGL is
// left out, and it is known by the library it needs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/renderer.h"

namespace {

using engine::Renderer;
using engine::detail::needs_egl;

TEST(RendererPlugin, ALibraryIsKnownToDrawThroughEglByWhatItNeeds) {
    EXPECT_TRUE(needs_egl(MVX_EGL_USER));
    EXPECT_FALSE(needs_egl(MVX_GLX_USER));
    EXPECT_FALSE(needs_egl("/nonexistent/RenderSystem_GL3Plus.so"));
}

// The file the check opens is the one Ogre loads: a name that missed it would let every plugin
// through unchecked.
TEST(RendererPlugin, EveryRowsPluginIsTheFileOgreLoads) {
    for (Renderer row : {Renderer::gl3, Renderer::gles3, Renderer::gl2, Renderer::gles2}) {
        const std::string file = engine::detail::plugin_file(engine::detail::renderer_row(row));
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

}  // namespace
