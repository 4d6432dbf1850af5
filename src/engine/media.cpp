// Everything the scene is drawn with, made in code: unit meshes, the tile texture and the
// shaders. Nothing is read from disk for it.

#include "engine/internal.h"

#include <cstring>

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

// The sky is a box around the eye; its colour follows the height of the view direction, so the
// horizon stays level whichever way the player looks.
const char* const sky_vertex = R"(#version 150
in vec4 vertex;
uniform mat4 world_view_proj;
out vec3 v_direction;
void main() {
    vec4 p = world_view_proj * vertex;
    gl_Position = p.xyww;
    v_direction = vertex.xyz;
}
)";

const char* const sky_fragment = R"(#version 150
in vec3 v_direction;
out vec4 fragColour;
void main() {
    vec3 d = normalize(v_direction);
    vec3 zenith = vec3(0.16, 0.38, 0.78);
    vec3 horizon = vec3(0.72, 0.84, 0.95);
    vec3 below = vec3(0.55, 0.62, 0.68);
    float up = clamp(d.y, 0.0, 1.0);
    vec3 sky = mix(horizon, zenith, sqrt(up));
    vec3 sun_dir = normalize(vec3(0.35, 0.6, 0.55));
    float sun = smoothstep(0.96, 1.0, dot(d, sun_dir));
    sky += vec3(1.0, 0.92, 0.75) * sun * 0.5;
    fragColour = vec4(d.y >= 0.0 ? sky : mix(horizon, below, clamp(-d.y * 4.0, 0.0, 1.0)), 1.0);
}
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
    build("mvx/plane.mesh", [](Ogre::ManualObject& m, std::uint32_t& b) {
        add_face(m, V::UNIT_Y, V::UNIT_Z, V::UNIT_X, 0.0f, b);
    });
    build("mvx/quad.mesh", [](Ogre::ManualObject& m, std::uint32_t& b) {
        add_face(m, V::UNIT_Z, V::UNIT_X, V::UNIT_Y, 0.0f, b);
    });
}

// White tiles with a soft grey seam, so that each tile of the ground reads as one square.
void make_tile_texture() {
    constexpr int size = 128;
    std::vector<std::uint8_t> pixels(size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            const std::uint8_t v = edge < 2 ? 150 : edge < 4 ? 200 : 255;
            std::uint8_t* p = &pixels[(y * size + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    Ogre::Image image;
    image.loadDynamicImage(pixels.data(), size, size, 1, Ogre::PF_BYTE_RGBA);
    Ogre::TextureManager::getSingleton().loadImage("mvx/white_tile", resource_group, image);
}

Ogre::Pass* programmable_pass(const Ogre::MaterialPtr& material, const char* vertex, const char* fragment) {
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setVertexProgram(vertex);
    pass->setFragmentProgram(fragment);
    pass->getVertexProgramParameters()->setNamedAutoConstant("world_view_proj",
                                                            Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    pass->getFragmentProgramParameters()->setNamedAutoConstant(
        "colour", Ogre::GpuProgramParameters::ACT_SURFACE_DIFFUSE_COLOUR);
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
