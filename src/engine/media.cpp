// Everything the scene is drawn with, made in code: unit meshes and two looks, one for the
// world and one for the HUD. Nothing is read from disk for it.
//
// The software renderer compiles every pairing of a shader with a vertex layout and a pipeline
// state on first use, and that compiling is most of the start-up. So there are only two shader
// programs, every mesh shares one vertex layout, and the tiles and the sky are worked out in the
// world shader instead of being sampled from textures.

#include <cmath>
#include <iterator>

#include "engine/internal.h"

namespace engine::detail {
namespace {

// Every face is flat, so lighting per vertex is exact: a fixed sun from above and behind the
// start view, plus sky light. The sky's dome gets its gradient instead, from the height of each
// vertex of the unit dome: deep blue overhead, pale at the horizon.
const char* const world_vertex = R"(#version 150
in vec4 vertex;
in vec3 normal;
in vec2 uv0;
uniform mat4 world_view_proj;
uniform mat4 normal_matrix;
uniform vec4 colour;
uniform float tiles;
uniform float sky;
out vec4 v_colour;
out vec2 v_tile;
void main() {
    gl_Position = world_view_proj * vertex;
    vec3 sun = normalize(vec3(0.35, 1.0, 0.55));
    float light = 0.58 + 0.42 * max(dot(normalize(mat3(normal_matrix) * normal), sun), 0.0);
    vec3 gradient = mix(vec3(0.72, 0.84, 0.95), vec3(0.16, 0.38, 0.78), sqrt(max(vertex.y, 0.0)));
    v_colour = vec4(mix(colour.rgb * light, gradient, sky), colour.a);
    v_tile = uv0 * tiles;
}
)";

// Faces, boxes and the sky: the colour as lit, or as the sky's gradient has it.
const char* const solid_fragment = R"(#version 150
in vec4 v_colour;
out vec4 fragColour;
void main() { fragColour = v_colour; }
)";

// White tiles with a grey seam, 1/16 of a tile wide. Each pixel takes the exact share of seam
// under its footprint, so the seams stay crisp close up and turn into their average far off,
// with nothing to shimmer; where the footprint passes half a tile, that exact share would start
// to beat against the pixel grid, so the plain average takes over.
const char* const tiled_fragment = R"(#version 150
in vec4 v_colour;
in vec2 v_tile;
out vec4 fragColour;
const float seam = 1.0 / 16.0, seam_shade = 0.31;
void main() {
    vec2 half_footprint = max(fwidth(v_tile), 1e-4) * 0.5;
    vec4 edges = vec4(v_tile - half_footprint, v_tile + half_footprint) + 0.5 * seam;
    vec4 seam_before = floor(edges) * seam + min(fract(edges), seam);
    vec2 cover = (seam_before.zw - seam_before.xy) / (2.0 * half_footprint);
    cover = mix(cover, vec2(seam), smoothstep(0.5, 1.0, 2.0 * half_footprint));
    float seam_cover = cover.x + cover.y - cover.x * cover.y;
    fragColour = vec4(v_colour.rgb * (1.0 - seam_shade * seam_cover), v_colour.a);
}
)";

// Panels and text alike: a colour times an image, a one-texel white one for panels and the
// glyphs for text. Nothing is drawn where the image is clear.
const char* const hud_vertex = R"(#version 150
in vec4 vertex;
in vec2 uv0;
uniform mat4 world_view_proj;
out vec2 v_uv;
void main() {
    gl_Position = world_view_proj * vertex;
    v_uv = uv0;
}
)";

const char* const hud_fragment = R"(#version 150
in vec2 v_uv;
uniform vec4 colour;
uniform sampler2D image;
out vec4 fragColour;
void main() {
    fragColour = colour * texture(image, v_uv);
    if (fragColour.a <= 0.0) discard;
}
)";

const char* const white_image = "mvx/white";
const char* const hud_fragment_name = "mvx/hud.fs";

void make_program(const char* name, Ogre::GpuProgramType type, const char* source) {
    auto program = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(name, resource_group, "glsl", type);
    program->setSource(source);
    program->load();
}

void make_shaders() {
    make_program("mvx/world.vs", Ogre::GPT_VERTEX_PROGRAM, world_vertex);
    make_program("mvx/solid.fs", Ogre::GPT_FRAGMENT_PROGRAM, solid_fragment);
    make_program("mvx/tiled.fs", Ogre::GPT_FRAGMENT_PROGRAM, tiled_fragment);
    make_program("mvx/hud.vs", Ogre::GPT_VERTEX_PROGRAM, hud_vertex);
    make_program(hud_fragment_name, Ogre::GPT_FRAGMENT_PROGRAM, hud_fragment);
}

// One vertex of a unit mesh: every mesh has the same three attributes, so the renderer fetches
// them with one compiled routine.
void add_vertex(Ogre::ManualObject& mesh, Ogre::Vector3 position, Ogre::Vector3 normal, Ogre::Vector2 uv) {
    mesh.position(position);
    mesh.normal(normal);
    mesh.textureCoord(uv);
}

// One face of a unit shape: centre n/2, spanned by u and v with u x v = n, wound
// counter-clockwise as Ogre expects of a front face.
void add_face(Ogre::ManualObject& mesh, Ogre::Vector3 n, Ogre::Vector3 u, Ogre::Vector3 v, float offset,
              std::uint32_t& base) {
    const Ogre::Vector3 c = n * offset;
    const Ogre::Vector3 corners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f,
                                      c - u * 0.5f + v * 0.5f};
    const Ogre::Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) add_vertex(mesh, corners[i], n, uvs[i]);
    mesh.triangle(base, base + 1, base + 2);
    mesh.triangle(base, base + 2, base + 3);
    base += 4;
}

// The upper half of a unit sphere in rings of constant height, closer together near the
// horizon, where the gradient changes fastest. Below the horizon the viewport's clear colour,
// the horizon's own, shows wherever the ground does not reach, so no pixel is drawn twice.
void make_sky_dome(Ogre::ManualObject& mesh) {
    constexpr double ring_degrees[] = {0, 1, 2.5, 5, 8, 12, 18, 26, 36, 50, 68, 90};
    constexpr int rings = int(std::size(ring_degrees)), segments = 8;
    constexpr double radians = M_PI / 180;
    for (double degrees : ring_degrees) {
        const double height = std::sin(degrees * radians), across = std::cos(degrees * radians);
        for (int i = 0; i <= segments; ++i) {
            const double around = 2 * M_PI * i / segments;
            const Ogre::Vector3 p(float(across * std::cos(around)), float(height), float(across * std::sin(around)));
            add_vertex(mesh, p, -p, Ogre::Vector2::ZERO);
        }
    }
    for (std::uint32_t r = 0; r + 1 < rings; ++r)
        for (std::uint32_t i = 0; i < segments; ++i) {
            const std::uint32_t a = r * (segments + 1) + i, b = a + segments + 1;
            mesh.quad(a, b, b + 1, a + 1);
        }
}

void make_meshes(Ogre::SceneManager& scene) {
    using V = Ogre::Vector3;
    auto build = [&](const char* name, auto faces) {
        Ogre::ManualObject* mesh = scene.createManualObject();
        mesh->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST, Ogre::RGN_INTERNAL);
        faces(*mesh);
        mesh->end();
        mesh->convertToMesh(name, resource_group);
        scene.destroyManualObject(mesh);
    };
    build("mvx/cube.mesh", [](Ogre::ManualObject& m) {
        std::uint32_t b = 0;
        add_face(m, V::UNIT_X, V::UNIT_Y, V::UNIT_Z, 0.5f, b);
        add_face(m, V::NEGATIVE_UNIT_X, V::UNIT_Z, V::UNIT_Y, 0.5f, b);
        add_face(m, V::UNIT_Y, V::UNIT_Z, V::UNIT_X, 0.5f, b);
        add_face(m, V::NEGATIVE_UNIT_Y, V::UNIT_X, V::UNIT_Z, 0.5f, b);
        add_face(m, V::UNIT_Z, V::UNIT_X, V::UNIT_Y, 0.5f, b);
        add_face(m, V::NEGATIVE_UNIT_Z, V::UNIT_Y, V::UNIT_X, 0.5f, b);
    });
    build("mvx/plane.mesh", [](Ogre::ManualObject& m) {
        std::uint32_t b = 0;
        add_face(m, V::UNIT_Y, V::UNIT_Z, V::UNIT_X, 0.0f, b);
    });
    build("mvx/quad.mesh", [](Ogre::ManualObject& m) {
        std::uint32_t b = 0;
        add_face(m, V::UNIT_Z, V::UNIT_X, V::UNIT_Y, 0.0f, b);
    });
    build("mvx/sky.mesh", make_sky_dome);
}

// The image of every panel: one opaque white texel, in the format of Ogre's glyph textures
// (luminance and alpha), so that panels and text share one compiled shader.
void make_white_image() {
    std::uint8_t texel[2] = {255, 255};
    Ogre::Image image;
    image.loadDynamicImage(texel, 1, 1, 1, Ogre::PF_BYTE_LA);
    Ogre::TextureManager::getSingleton().loadImage(white_image, resource_group, image, Ogre::TEX_TYPE_2D, 0);
}

Ogre::Pass* programmable_pass(const Ogre::MaterialPtr& material, const char* vertex, const char* fragment) {
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setVertexProgram(vertex);
    pass->setFragmentProgram(fragment);
    pass->setLightingEnabled(false);
    pass->getVertexProgramParameters()->setNamedAutoConstant("world_view_proj",
                                                             Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    return pass;
}

enum class Surface { solid, floor, sky };

Ogre::MaterialPtr world_material(const std::string& name, Colour colour, double tiles, Surface surface) {
    const bool sky = surface == Surface::sky;
    auto material = Ogre::MaterialManager::getSingleton().create(name, resource_group);
    Ogre::Pass* pass = programmable_pass(material, "mvx/world.vs", tiles > 0 ? "mvx/tiled.fs" : "mvx/solid.fs");
    auto vp = pass->getVertexProgramParameters();
    vp->setNamedAutoConstant("normal_matrix", Ogre::GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLD_MATRIX);
    vp->setNamedAutoConstant("colour", Ogre::GpuProgramParameters::ACT_SURFACE_DIFFUSE_COLOUR);
    vp->setNamedConstant("tiles", float(tiles));
    vp->setNamedConstant("sky", sky ? 1.0f : 0.0f);
    if (sky) pass->setCullingMode(Ogre::CULL_NONE);
    if (surface == Surface::floor) {
        pass->setDepthCheckEnabled(false);
        pass->setDepthWriteEnabled(false);
    }
    set_material_colour(material, colour);
    material->load();
    return material;
}

}  // namespace

void create_media() {
    make_shaders();
    make_meshes(*engine().scene);
    make_white_image();
    world_material("mvx/sky", colours::white, 0, Surface::sky);
}

Ogre::MaterialPtr make_world_material(Colour colour, Texture texture, double repeat, bool floor) {
    return world_material(unique_name("mvx/world/"), colour, texture == Texture::white_tile ? repeat : 0,
                          floor ? Surface::floor : Surface::solid);
}

Ogre::MaterialPtr make_hud_material(Colour colour) {
    auto material = Ogre::MaterialManager::getSingleton().create(unique_name("mvx/hud/"), resource_group);
    Ogre::Pass* pass = programmable_pass(material, "mvx/hud.vs", hud_fragment_name);
    pass->getFragmentProgramParameters()->setNamedAutoConstant("colour",
                                                               Ogre::GpuProgramParameters::ACT_SURFACE_DIFFUSE_COLOUR);
    pass->getFragmentProgramParameters()->setNamedConstant("image", 0);
    pass->setDepthCheckEnabled(false);
    pass->setDepthWriteEnabled(false);
    pass->setCullingMode(Ogre::CULL_NONE);
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    // Text is drawn one texel to a pixel, so the nearest texel is the exact one.
    Ogre::TextureUnitState* unit = pass->createTextureUnitState(white_image);
    unit->setTextureFiltering(Ogre::TFO_NONE);
    unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
    set_material_colour(material, colour);
    material->load();
    return material;
}

void set_material_image(const Ogre::MaterialPtr& material, const Ogre::String& texture) {
    Ogre::TextureUnitState* unit = material->getTechnique(0)->getPass(0)->getTextureUnitState(0);
    if (unit->getTextureName() != texture) unit->setTextureName(texture);
}

void set_material_colour(const Ogre::MaterialPtr& material, Colour colour) {
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setDiffuse(to_ogre(colour));
    const bool translucent = colour.a < 1;
    if (pass->getFragmentProgramName() != hud_fragment_name) {  // the HUD always blends
        pass->setSceneBlending(translucent ? Ogre::SBT_TRANSPARENT_ALPHA : Ogre::SBT_REPLACE);
        pass->setDepthWriteEnabled(!translucent);
    }
}

}  // namespace engine::detail
