// Writes every shader the game compiles, in the language of each renderer row, into a folder,
// named as glslangValidator wants (.vert, .frag), for tests/shader_variants_test.sh to check.
// The software renderer accepts any version line, so only a strict compiler tells whether each
// variant keeps to its own language.

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/renderer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    using engine::Renderer;
    using engine::detail::ShaderStage;
    struct Variant {
        Renderer renderer;
        const char* name;
        bool derivatives, fragment_highp;
    };
    const Variant variants[] = {
        {Renderer::gl3, "glsl150", true, true},
        {Renderer::gles3, "glsles300", true, true},
        {Renderer::gl2, "glsl120", true, true},
        {Renderer::gles2, "glsles100", true, true},
        // A Mali-400: neither derivatives nor full precision in its fragment stage.
        {Renderer::gles2, "glsles100-mali400", false, false},
    };
    int written = 0;
    for (const Variant& variant : variants)
        for (const engine::detail::ShaderBody& shader : engine::detail::shader_bodies()) {
            std::string name = shader.name;
            for (char& c : name)
                if (c == '/' || c == '.') c = '-';
            const bool vertex = shader.stage == ShaderStage::vertex;
            const std::string path =
                std::string(argv[1]) + "/" + variant.name + "-" + name + (vertex ? ".vert" : ".frag");
            std::ofstream(path) << engine::detail::shader_source(variant.renderer, shader.stage, variant.derivatives,
                                                                 variant.fragment_highp, shader.body);
            ++written;
        }
    std::printf("%d shader variants written\n", written);
    return written > 0 ? 0 : 1;
}
