// Everything the scene is drawn with, made in code: unit meshes, the tile texture and the
// shaders. Nothing is read from disk for it.

#include "engine/internal.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace engine::detail {
namespace {

// Every face is flat, so lighting per vertex is exact and spares the software renderer work
// per pixel: a fixed sun from above and behind the start view, plus sky light.
const char* const lit_vertex = R"(#version 150
in vec4 vertex;
in vec3 normal;
in vec2 uv0;
uniform mat4 world_view_proj;
uniform mat4 normal_matrix;
uniform float uv_repeat;
out float v_light;
out vec2 v_uv;
void main() {
    gl_Position = world_view_proj * vertex;
    vec3 sun = normalize(vec3(0.35, 1.0, 0.55));
    v_light = 0.58 + 0.42 * max(dot(normalize(mat3(normal_matrix) * normal), sun), 0.0);
    v_uv = uv0 * uv_repeat;
}
)";

const char* const lit_fragment_common = R"(
in float v_light;
in vec2 v_uv;
uniform vec4 colour;
out vec4 fragColour;
float light() { return v_light; }
)";

const char* const lit_fragment_plain = R"(
void main() { fragColour = vec4(colour.rgb * light(), colour.a); }
)";

const char* const lit_fragment_textured = R"(
uniform sampler2D tile;
void main() {
    vec4 base = colour * texture(tile, v_uv);
    fragColour = vec4(base.rgb * light(), base.a);
}
)";

const char* const flat_vertex = R"(#version 150
in vec4 vertex;
uniform mat4 world_view_proj;
void main() { gl_Position = world_view_proj * vertex; }
)";

const char* const flat_fragment = R"(#version 150
uniform vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; }
)";

// Overlay text: the glyphs' coverage, in the colour of each vertex.
const char* const text_vertex = R"(#version 150
in vec4 vertex;
in vec2 uv0;
in vec4 colour;
uniform mat4 world_view_proj;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    gl_Position = world_view_proj * vertex;
    v_uv = uv0;
    v_colour = colour;
}
)";

const char* const text_fragment = R"(#version 150
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D glyphs;
out vec4 fragColour;
void main() { fragColour = v_colour * texture(glyphs, v_uv); }
)";

// The sky is a dome around the eye, its colours worked out per vertex (sky_colour), so the
// software renderer has nothing to compute per pixel. Drawn on the far plane.
const char* const sky_vertex = R"(#version 150
in vec4 vertex;
in vec4 colour;
uniform mat4 world_view_proj;
out vec4 v_colour;
void main() {
    gl_Position = (world_view_proj * vertex).xyww;
    v_colour = colour;
}
)";

const char* const sky_fragment = R"(#version 150
in vec4 v_colour;
out vec4 fragColour;
void main() { fragColour = v_colour; }
)";

Ogre::HighLevelGpuProgramPtr make_program(const char* name, Ogre::GpuProgramType type, const std::string& source) {
    auto program = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(name, resource_group, "glsl", type);
    program->setSource(source);
    program->load();
    return program;
}

void make_shaders() {
    make_program("mvx/lit.vs", Ogre::GPT_VERTEX_PROGRAM, lit_vertex);
    make_program("mvx/lit_plain.fs", Ogre::GPT_FRAGMENT_PROGRAM,
                 std::string("#version 150\n") + lit_fragment_common + lit_fragment_plain);
    make_program("mvx/lit_textured.fs", Ogre::GPT_FRAGMENT_PROGRAM,
                 std::string("#version 150\n") + lit_fragment_common + lit_fragment_textured);
    make_program("mvx/flat.vs", Ogre::GPT_VERTEX_PROGRAM, flat_vertex);
    make_program("mvx/flat.fs", Ogre::GPT_FRAGMENT_PROGRAM, flat_fragment);
    make_program("mvx/text.vs", Ogre::GPT_VERTEX_PROGRAM, text_vertex);
    make_program("mvx/text.fs", Ogre::GPT_FRAGMENT_PROGRAM, text_fragment);
    make_program("mvx/sky.vs", Ogre::GPT_VERTEX_PROGRAM, sky_vertex);
    make_program("mvx/sky.fs", Ogre::GPT_FRAGMENT_PROGRAM, sky_fragment);
}

// One face of a unit shape: centre n/2, spanned by u and v with u x v = n, wound
// counter-clockwise as Ogre expects of a front face.
void add_face(Ogre::ManualObject& mesh, Ogre::Vector3 n, Ogre::Vector3 u, Ogre::Vector3 v, float offset,
              std::uint32_t& base) {
    const Ogre::Vector3 c = n * offset;
    const Ogre::Vector3 corners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f,
                                      c - u * 0.5f + v * 0.5f};
    const Ogre::Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        mesh.position(corners[i]);
        mesh.normal(n);
        mesh.textureCoord(uvs[i]);
    }
    mesh.triangle(base, base + 1, base + 2);
    mesh.triangle(base, base + 2, base + 3);
    base += 4;
}

// Deep blue overhead, pale at the horizon, grey-blue below it; the colour follows the height of
// the view direction only, so the horizon stays level whichever way the player looks.
Ogre::ColourValue sky_colour(double up) {
    const Ogre::ColourValue zenith(0.16f, 0.38f, 0.78f), horizon(0.72f, 0.84f, 0.95f), below(0.55f, 0.62f, 0.68f);
    if (up >= 0) return horizon + (zenith - horizon) * float(std::sqrt(up));
    return horizon + (below - horizon) * float(std::min(1.0, -up * 4));
}

// A unit sphere in rings of constant height, closer together near the horizon, where the
// gradient changes fastest.
void make_sky_dome(Ogre::SceneManager& scene) {
    // Below the horizon the colour is linear in height down to -14.48 degrees (height -0.25) and
    // constant under it, so three rings draw it exactly; above it, the square root needs more.
    constexpr double ring_degrees[] = {-90, -14.48, 0, 1, 2.5, 5, 8, 12, 18, 26, 36, 50, 68, 90};
    constexpr int rings = int(std::size(ring_degrees)), segments = 8;
    constexpr double radians = M_PI / 180;
    Ogre::ManualObject* mesh = scene.createManualObject();
    mesh->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST, Ogre::RGN_INTERNAL);
    for (double degrees : ring_degrees) {
        const double height = std::sin(degrees * radians), across = std::cos(degrees * radians);
        for (int i = 0; i <= segments; ++i) {
            const double around = 2 * M_PI * i / segments;
            mesh->position(float(across * std::cos(around)), float(height), float(across * std::sin(around)));
            mesh->colour(sky_colour(height));
        }
    }
    for (std::uint32_t r = 0; r + 1 < rings; ++r)
        for (std::uint32_t i = 0; i < segments; ++i) {
            const std::uint32_t a = r * (segments + 1) + i, b = a + segments + 1;
            mesh->quad(a, b, b + 1, a + 1);
        }
    mesh->end();
    mesh->convertToMesh("mvx/sky.mesh", resource_group);
    scene.destroyManualObject(mesh);
}

void make_meshes(Ogre::SceneManager& scene) {
    using V = Ogre::Vector3;
    auto build = [&](const char* name, auto faces) {
        Ogre::ManualObject* mesh = scene.createManualObject();
        mesh->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST, Ogre::RGN_INTERNAL);
        std::uint32_t base = 0;
        faces(*mesh, base);
        mesh->end();
        mesh->convertToMesh(name, resource_group);
        scene.destroyManualObject(mesh);
    };
    build("mvx/cube.mesh", [](Ogre::ManualObject& m, std::uint32_t& b) {
        add_face(m, V::UNIT_X, V::UNIT_Y, V::UNIT_Z, 0.5f, b);
        add_face(m, V::NEGATIVE_UNIT_X, V::UNIT_Z, V::UNIT_Y, 0.5f, b);
        add_face(m, V::UNIT_Y, V::UNIT_Z, V::UNIT_X, 0.5f, b);
        add_face(m, V::NEGATIVE_UNIT_Y, V::UNIT_X, V::UNIT_Z, 0.5f, b);
        add_face(m, V::UNIT_Z, V::UNIT_X, V::UNIT_Y, 0.5f, b);
        add_face(m, V::NEGATIVE_UNIT_Z, V::UNIT_Y, V::UNIT_X, 0.5f, b);
    });
    build("mvx/plane.mesh",
          [](Ogre::ManualObject& m, std::uint32_t& b) { add_face(m, V::UNIT_Y, V::UNIT_Z, V::UNIT_X, 0.0f, b); });
    build("mvx/quad.mesh",
          [](Ogre::ManualObject& m, std::uint32_t& b) { add_face(m, V::UNIT_Z, V::UNIT_X, V::UNIT_Y, 0.0f, b); });
    make_sky_dome(scene);
}

// White tiles with a soft grey seam, so that each tile of the ground reads as one square. The
// mipmaps are box-filtered here: the software renderer would compile a blit shader to make them.
void make_tile_texture() {
    constexpr std::uint32_t size = 128;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(size * size * 4 * 4 / 3 + 4);
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::uint32_t edge = std::min({x, y, size - 1 - x, size - 1 - y});
            const std::uint8_t v = edge < 2 ? 150 : edge < 4 ? 200 : 255;
            pixels.insert(pixels.end(), {v, v, v, 255});
        }
    std::uint32_t mipmaps = 0;
    for (std::uint32_t from = 0, side = size; side > 1; side /= 2, ++mipmaps) {
        const std::uint32_t half = side / 2;
        for (std::uint32_t y = 0; y < half; ++y)
            for (std::uint32_t x = 0; x < half; ++x)
                for (std::uint32_t c = 0; c < 4; ++c) {
                    auto at = [&](std::uint32_t px, std::uint32_t py) {
                        return pixels[from + (py * side + px) * 4 + c];
                    };
                    const unsigned sum =
                        at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                    pixels.push_back(std::uint8_t((sum + 2) / 4));
                }
        from += side * side * 4;
    }
    Ogre::Image image;
    image.loadDynamicImage(pixels.data(), size, size, 1, Ogre::PF_BYTE_RGBA, false, 1, mipmaps);
    Ogre::TextureManager::getSingleton().loadImage("mvx/white_tile", resource_group, image, Ogre::TEX_TYPE_2D,
                                                   int(mipmaps));
}

Ogre::Pass* programmable_pass(const Ogre::MaterialPtr& material, const char* vertex, const char* fragment) {
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setVertexProgram(vertex);
    pass->setFragmentProgram(fragment);
    pass->getVertexProgramParameters()->setNamedAutoConstant("world_view_proj",
                                                             Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    pass->getFragmentProgramParameters()->setNamedAutoConstant("colour",
                                                               Ogre::GpuProgramParameters::ACT_SURFACE_DIFFUSE_COLOUR);
    return pass;
}

}  // namespace

void create_media() {
    make_shaders();
    make_meshes(*engine().scene);
    make_tile_texture();

    auto& materials = Ogre::MaterialManager::getSingleton();
    auto sky = materials.create("mvx/sky", resource_group);
    Ogre::Pass* pass = sky->getTechnique(0)->getPass(0);
    pass->setVertexProgram("mvx/sky.vs");
    pass->setFragmentProgram("mvx/sky.fs");
    pass->getVertexProgramParameters()->setNamedAutoConstant("world_view_proj",
                                                             Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    pass->setDepthCheckEnabled(false);
    pass->setDepthWriteEnabled(false);
    pass->setCullingMode(Ogre::CULL_NONE);
    pass->setLightingEnabled(false);
    sky->load();
}

Ogre::MaterialPtr make_lit_material(Colour colour, Texture texture, double repeat) {
    auto material = Ogre::MaterialManager::getSingleton().create(unique_name("mvx/lit/"), resource_group);
    const bool textured = texture == Texture::white_tile;
    Ogre::Pass* pass = programmable_pass(material, "mvx/lit.vs", textured ? "mvx/lit_textured.fs" : "mvx/lit_plain.fs");
    auto vp = pass->getVertexProgramParameters();
    vp->setNamedAutoConstant("normal_matrix", Ogre::GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLD_MATRIX);
    vp->setNamedConstant("uv_repeat", float(textured ? repeat : 1.0));
    if (textured) {
        Ogre::TextureUnitState* unit = pass->createTextureUnitState("mvx/white_tile");
        // Trilinear, not anisotropic: Mesa's software renderer pays a sevenfold frame rate for
        // anisotropy on a field seen at grazing angles.
        unit->setTextureFiltering(Ogre::TFO_TRILINEAR);
        pass->getFragmentProgramParameters()->setNamedConstant("tile", 0);
    }
    set_material_colour(material, colour);
    material->load();
    return material;
}

Ogre::MaterialPtr make_flat_material(Colour colour) {
    auto material = Ogre::MaterialManager::getSingleton().create(unique_name("mvx/flat/"), resource_group);
    Ogre::Pass* pass = programmable_pass(material, "mvx/flat.vs", "mvx/flat.fs");
    pass->setLightingEnabled(false);
    pass->setDepthCheckEnabled(false);
    pass->setDepthWriteEnabled(false);
    pass->setCullingMode(Ogre::CULL_NONE);
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    set_material_colour(material, colour);
    material->load();
    return material;
}

void use_text_shader(const Ogre::MaterialPtr& font_material) {
    Ogre::Pass* pass = font_material->getTechnique(0)->getPass(0);
    pass->setVertexProgram("mvx/text.vs");
    pass->setFragmentProgram("mvx/text.fs");
    pass->getVertexProgramParameters()->setNamedAutoConstant("world_view_proj",
                                                             Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    pass->getFragmentProgramParameters()->setNamedConstant("glyphs", 0);
}

void set_material_colour(const Ogre::MaterialPtr& material, Colour colour) {
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setDiffuse(to_ogre(colour));
    const bool translucent = colour.a < 1;
    if (pass->getDepthCheckEnabled()) {  // scene materials; HUD ones always blend
        pass->setSceneBlending(translucent ? Ogre::SBT_TRANSPARENT_ALPHA : Ogre::SBT_REPLACE);
        pass->setDepthWriteEnabled(!translucent);
    }
}

}  // namespace engine::detail
