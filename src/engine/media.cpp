// Everything the scene is drawn with, made in code, nothing read from disk: the unit meshes (the
// cube with its edges' fins, the plane, the quad, the sky's dome in its colours), the one-texel
// image, the shaders (`shaders[]`: one vertex stage, and a fragment stage each for the solid
// faces, the tiled floor, the HUD and the scaled view) and the looks made from them: the world's,
// solid or tiled, the HUD's and the scaled view's.
//
// The software renderer compiles every pairing of a shader with a vertex layout and a pipeline
// state on first use, and that compiling is most of the start-up. So every mesh shares one vertex
// layout and every look the one vertex stage, the sky's gradient is in its dome's vertex colours,
// and the floor's tiles are worked out in its fragment stage instead of being sampled from a
// texture; the scaled view's stage is made only the first time a smaller view is drawn.

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "internal.h"

namespace engine::detail {
namespace {

// The one vertex stage, for the world and the HUD alike. Every mesh carries its light in its
// vertex colours: faces are flat and nothing in the world turns but the gun, which keeps the
// light it has in the hand. So the stage only places the corners, tints them, and scales the
// image coordinates: by the tile count on the ground, by one on the HUD. A text's outline is
// drawn with the same corners moved by a few pixels. Each source is written once for every
// shading language; GlContext::shader_source puts the language's prologue before it.
//
// A box's dark edge is drawn with the box itself, by fins along its twelve edges
// (add_box_edges): each lies flat on its edge until place_box_edge, before each frame, opens the
// fins on the box's silhouette out, by moves in clip space across w that this stage reads from
// `fin_moves`, zero for everything but a box.
const char* const world_vertex = R"(
ATTRIBUTE vec4 vertex;
ATTRIBUTE vec4 colour;
ATTRIBUTE vec2 uv0;
uniform mat4 world_view_proj;
uniform vec4 diffuse;
uniform float tiles;
uniform vec2 offset;
uniform vec2 fin_moves[48];
VARYING vec4 v_colour;
VARYING vec2 v_tile;
#ifndef HAS_DERIVATIVES
// Where the fragment stage cannot measure a pixel's footprint on the floor, it works it out
// from the floor's geometry: how far the point is, how high the eye stands over the floor, and
// how many tiles one pixel's angle spans at unit distance.
uniform mat4 world_view;
uniform float fov;
uniform float viewport_height;
VARYING vec3 v_view;
VARYING float v_height;
VARYING float v_tile_pixel;
#endif
void main() {
    gl_Position = world_view_proj * vertex;
    // A fin's vertex is numbered from 2 in its first image coordinate; others have none.
    vec2 fin_move = uv0.x > 1.5 ? fin_moves[int(max(uv0.x - 1.5, 0.0))] : vec2(0.0);
    gl_Position.xy += (offset + fin_move) * gl_Position.w;
    v_colour = diffuse * colour;
    v_tile = uv0 * tiles;
#ifndef HAS_DERIVATIVES
    v_view = (world_view * vertex).xyz;
    v_height = dot(normalize(world_view[1].xyz), v_view);
    v_tile_pixel = tiles / max(length(world_view[0].xyz), 1e-6) * 2.0 * tan(0.5 * fov) / max(viewport_height, 1.0);
#endif
}
)";

// Faces, boxes and the sky: the colour as lit, or as the sky's gradient has it. It reads the
// tile coordinate too, always 0 here, to no effect on the colour: the software renderer compiles
// its triangle setup once for each set of inputs its fragment shaders read, and a first frame that
// compiles one setup in place of two shows sooner.
const char* const solid_fragment = R"(
VARYING vec4 v_colour;
VARYING vec2 v_tile;
void main() { fragColour = v_colour * step(-1.0, v_tile.x + v_tile.y); }
)";

// White tiles with a grey seam, 1/16 of a tile wide. Each pixel takes the share of its footprint
// that the nearest seam covers, along each axis, so the seams stay crisp close up and thin into
// their average far off, with nothing to shimmer. Past half a tile, the footprint would start to
// reach the next seam and beat against the pixel grid; the plain average takes over there.
// Without derivatives the footprint is the one along the view, the longer of the two, on both
// axes: the seams that run away from the eye come out a little softer, and none shimmers.
const char* const tiled_fragment = R"(
VARYING vec4 v_colour;
VARYING vec2 v_tile;
#ifndef HAS_DERIVATIVES
VARYING vec3 v_view;
VARYING float v_height;
VARYING float v_tile_pixel;
#endif
const float seam = 1.0 / 16.0, seam_shade = 0.31;
void main() {
#ifdef HAS_DERIVATIVES
    vec2 footprint = max(fwidth(v_tile), 1e-4);
#else
    float distance_away = length(v_view);
    vec2 footprint = vec2(max(v_tile_pixel * distance_away * distance_away / max(abs(v_height), 1e-3), 1e-4));
#endif
    vec2 to_seam = abs(fract(v_tile + 0.5) - 0.5);
    vec2 overlap = min(to_seam + 0.5 * footprint, 0.5 * seam) - max(to_seam - 0.5 * footprint, -0.5 * seam);
    vec2 cover = max(overlap, 0.0) / footprint;
    cover = mix(cover, vec2(seam), clamp(2.0 * footprint - 1.0, 0.0, 1.0));
    float seam_cover = cover.x + cover.y - cover.x * cover.y;
    fragColour = vec4(v_colour.rgb * (1.0 - seam_shade * seam_cover), v_colour.a);
})";

// Panels and text alike: the colour, as opaque as the image is, a one-texel white one for panels
// and the glyphs for text. Nothing is drawn where the image is clear. The colour leaves the shader
// already weighted by its opacity, which makes blending cheaper for the renderer to compile.
const char* const hud_fragment = R"(
VARYING vec4 v_colour;
VARYING vec2 v_tile;
uniform sampler2D image;
void main() {
    float opacity = v_colour.a * texture(image, v_tile).a;
    if (opacity <= 0.0) discard;
    fragColour = vec4(v_colour.rgb * opacity, opacity);
}
)";

// The 3-D view, drawn at a smaller size than the window's, spread over it: the texels blended
// bilinearly, opaque. Its inputs are declared as the vertex stage's outputs are, in their order:
// separate shader objects match them by place.
const char* const view_fragment = R"(
VARYING vec4 v_colour;
VARYING vec2 v_tile;
uniform sampler2D image;
void main() { fragColour = vec4(texture(image, v_tile).rgb, 1.0); }
)";

const char* const hud_fragment_name = "mvx/hud.fs";
const char* const view_fragment_name = "mvx/view.fs";

const ShaderBody shaders[] = {
    {"mvx/world.vs", ShaderStage::vertex, world_vertex},
    {"mvx/solid.fs", ShaderStage::fragment, solid_fragment},
    {"mvx/tiled.fs", ShaderStage::fragment, tiled_fragment},
    {hud_fragment_name, ShaderStage::fragment, hud_fragment},
    // Only a machine that cannot draw the view at the window's size needs it.
    {view_fragment_name, ShaderStage::fragment, view_fragment, false},
};

void make_shader(const ShaderBody& shader) {
    const GlContext& gl = *engine().gl;
    const bool vertex = shader.stage == ShaderStage::vertex;
    auto program = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(
        shader.name, resource_group, gl.row().shading_language,
        vertex ? Ogre::GPT_VERTEX_PROGRAM : Ogre::GPT_FRAGMENT_PROGRAM);
    program->setSource(gl.shader_source(shader.stage, shader.body));
    program->load();
}

void make_shaders() {
    for (const ShaderBody& shader : shaders)
        if (shader.at_start) make_shader(shader);
}

void make_mesh(const char* name, const MeshData& data, float radius) {
    auto& buffers = Ogre::HardwareBufferManager::getSingleton();
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(name, resource_group);
    Ogre::SubMesh* part = mesh->createSubMesh();
    part->useSharedVertices = false;
    part->vertexData = OGRE_NEW Ogre::VertexData();
    part->vertexData->vertexCount = data.vertex_count();
    declare_vertex_layout(*part->vertexData->vertexDeclaration);
    auto corners = buffers.createVertexBuffer(5 * sizeof(float), data.vertex_count(), Ogre::HBU_GPU_ONLY);
    corners->writeData(0, corners->getSizeInBytes(), data.corners.data());
    auto colours = buffers.createVertexBuffer(sizeof(Ogre::RGBA), data.vertex_count(), Ogre::HBU_GPU_ONLY);
    colours->writeData(0, colours->getSizeInBytes(), data.colours.data());
    part->vertexData->vertexBufferBinding->setBinding(0, corners);
    part->vertexData->vertexBufferBinding->setBinding(1, colours);
    part->indexData->indexCount = data.triangles.size();
    part->indexData->indexBuffer =
        buffers.createIndexBuffer(Ogre::HardwareIndexBuffer::IT_16BIT, data.triangles.size(), Ogre::HBU_GPU_ONLY);
    part->indexData->indexBuffer->writeData(0, part->indexData->indexBuffer->getSizeInBytes(), data.triangles.data());
    mesh->_setBounds(Ogre::AxisAlignedBox(-radius, -radius, -radius, radius, radius, radius));
    mesh->_setBoundingSphereRadius(radius * std::sqrt(3.0f));
    mesh->load();
}

// A fixed sun from above and behind the start view, plus sky light.
Ogre::ColourValue sunlight(Ogre::Vector3 normal) {
    const Ogre::Vector3 sun = Ogre::Vector3(0.35f, 1.0f, 0.55f).normalisedCopy();
    const float light = 0.58f + 0.42f * std::max(normal.dotProduct(sun), 0.0f);
    return Ogre::ColourValue(light, light, light, 1);
}

// One face of a unit shape: centre n/2, spanned by u and v with u x v = n, wound
// counter-clockwise as Ogre expects of a front face.
void add_face(MeshData& mesh, Ogre::Vector3 n, Ogre::Vector3 u, Ogre::Vector3 v, float offset) {
    const Ogre::Vector3 c = n * offset;
    const Ogre::Vector3 corners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f,
                                      c - u * 0.5f + v * 0.5f};
    const Ogre::Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::uint16_t base = mesh.vertex_count();
    for (int i = 0; i < 4; ++i) mesh.add_vertex(corners[i], uvs[i], sunlight(n));
    mesh.triangles.insert(mesh.triangles.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), base,
                                                 std::uint16_t(base + 2), std::uint16_t(base + 3)});
}

// The sky's colour follows the height of the view direction only, so the horizon stays level
// whichever way the player looks.
Ogre::ColourValue sky_colour(const SkySettings& sky, double up) {
    const Ogre::ColourValue horizon = to_ogre(sky.horizon), zenith = to_ogre(sky.zenith);
    return horizon + (zenith - horizon) * float(std::sqrt(std::max(up, 0.0)));
}

// The upper half of a unit sphere in rings of constant height, closer together near the
// horizon, where the gradient changes fastest. Below the horizon the viewport's clear colour,
// the horizon's own, shows wherever the ground does not reach, so no pixel is drawn twice.
MeshData sky_dome(const SkySettings& sky) {
    constexpr double ring_degrees[] = {0, 1, 2.5, 5, 8, 12, 18, 26, 36, 50, 68, 90};
    constexpr int rings = int(std::size(ring_degrees)), segments = 8;
    constexpr double radians = M_PI / 180;
    MeshData dome;
    for (double degrees : ring_degrees) {
        const double height = std::sin(degrees * radians), across = std::cos(degrees * radians);
        for (int i = 0; i <= segments; ++i) {
            const double around = 2 * M_PI * i / segments;
            const Ogre::Vector3 p(float(across * std::cos(around)), float(height), float(across * std::sin(around)));
            dome.add_vertex(p, Ogre::Vector2::ZERO, sky_colour(sky, height));
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int i = 0; i < segments; ++i) {
            const auto a = std::uint16_t(r * (segments + 1) + i), b = std::uint16_t(a + segments + 1);
            dome.triangles.insert(dome.triangles.end(),
                                  {a, b, std::uint16_t(b + 1), a, std::uint16_t(b + 1), std::uint16_t(a + 1)});
        }
    return dome;
}

void make_meshes() {
    using V = Ogre::Vector3;
    MeshData cube, plane, quad;
    add_face(cube, V::UNIT_X, V::UNIT_Y, V::UNIT_Z, 0.5f);
    add_face(cube, V::NEGATIVE_UNIT_X, V::UNIT_Z, V::UNIT_Y, 0.5f);
    add_face(cube, V::UNIT_Y, V::UNIT_Z, V::UNIT_X, 0.5f);
    add_face(cube, V::NEGATIVE_UNIT_Y, V::UNIT_X, V::UNIT_Z, 0.5f);
    add_face(cube, V::UNIT_Z, V::UNIT_X, V::UNIT_Y, 0.5f);
    add_face(cube, V::NEGATIVE_UNIT_Z, V::UNIT_Y, V::UNIT_X, 0.5f);
    add_box_edges(cube);
    add_face(plane, V::UNIT_Y, V::UNIT_Z, V::UNIT_X, 0.0f);
    add_face(quad, V::UNIT_Z, V::UNIT_X, V::UNIT_Y, 0.0f);
    make_mesh("mvx/cube.mesh", cube, 0.5f);
    make_mesh("mvx/plane.mesh", plane, 0.5f);
    make_mesh("mvx/quad.mesh", quad, 0.5f);
}

// The image of every panel: one opaque white texel, in the format of Ogre's glyph textures
// (luminance and alpha), so that panels and text share one compiled shader.
void make_white_image() {
    std::uint8_t texel[2] = {255, 255};
    Ogre::Image image;
    image.loadDynamicImage(texel, 1, 1, 1, Ogre::PF_BYTE_LA);
    Ogre::TextureManager::getSingleton().loadImage(white_image, resource_group, image, Ogre::TEX_TYPE_2D, 0);
}

// The one vertex stage's set-up, shared by every pass of the world's and the HUD's looks.
void use_world_vertex(Ogre::Pass& pass, const char* fragment, double tiles) {
    pass.setVertexProgram("mvx/world.vs");
    pass.setFragmentProgram(fragment);
    pass.setLightingEnabled(false);
    auto vp = pass.getVertexProgramParameters();
    vp->setNamedAutoConstant("world_view_proj", Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    vp->setNamedAutoConstant("diffuse", Ogre::GpuProgramParameters::ACT_SURFACE_DIFFUSE_COLOUR);
    vp->setNamedConstant("tiles", float(tiles));
    if (!engine().gl->has_derivatives()) {
        vp->setNamedAutoConstant("world_view", Ogre::GpuProgramParameters::ACT_WORLDVIEW_MATRIX);
        vp->setNamedAutoConstant("fov", Ogre::GpuProgramParameters::ACT_FOV);
        vp->setNamedAutoConstant("viewport_height", Ogre::GpuProgramParameters::ACT_VIEWPORT_HEIGHT);
    }
}

enum class Surface { solid, floor, sky };

Ogre::MaterialPtr world_material(const std::string& name, Colour colour, double tiles, Surface surface) {
    auto material = Ogre::MaterialManager::getSingleton().create(name, resource_group);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    use_world_vertex(*pass, tiles > 0 ? "mvx/tiled.fs" : "mvx/solid.fs", tiles);
    if (surface == Surface::sky) pass->setCullingMode(Ogre::CULL_NONE);
    // The sky and the floor are drawn first, behind everything, and hide nothing: neither tests
    // nor writes depth, which costs the software renderer a tenth of a frame for the sky alone.
    if (surface == Surface::floor || surface == Surface::sky) {
        pass->setDepthCheckEnabled(false);
        pass->setDepthWriteEnabled(false);
    }
    set_material_colour(material, colour);
    material->load();
    return material;
}

}  // namespace

std::span<const ShaderBody> shader_bodies() { return shaders; }

void declare_vertex_layout(Ogre::VertexDeclaration& layout) {
    layout.addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    layout.addElement(0, 3 * sizeof(float), Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
    layout.addElement(1, 0, vertex_colour_type, Ogre::VES_DIFFUSE);
}

void create_media() {
    make_shaders();
    make_meshes();
    make_white_image();
    world_material("mvx/sky", colours::white, 0, Surface::sky);
}

void make_sky_mesh(const SkySettings& sky) {
    // A sky made again takes the place of the one before, its colours with it.
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    if (meshes.resourceExists("mvx/sky.mesh", resource_group)) meshes.remove("mvx/sky.mesh", resource_group);
    make_mesh("mvx/sky.mesh", sky_dome(sky), 1.0f);
}

Ogre::MaterialPtr make_world_material(Colour colour, Texture texture, double repeat, bool floor) {
    return world_material(unique_name("mvx/world/"), colour, texture == Texture::white_tile ? repeat : 0,
                          floor ? Surface::floor : Surface::solid);
}

Ogre::MaterialPtr make_view_material() {
    if (!Ogre::HighLevelGpuProgramManager::getSingleton().resourceExists(view_fragment_name, resource_group))
        make_shader(*std::find_if(std::begin(shaders), std::end(shaders),
                                  [](const ShaderBody& s) { return std::string_view(s.name) == view_fragment_name; }));
    auto material = Ogre::MaterialManager::getSingleton().create(unique_name("mvx/view/"), resource_group);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    use_world_vertex(*pass, view_fragment_name, 1);
    pass->getFragmentProgramParameters()->setNamedConstant("image", 0);
    pass->setDepthCheckEnabled(false);
    pass->setDepthWriteEnabled(false);
    pass->setCullingMode(Ogre::CULL_NONE);
    Ogre::TextureUnitState* unit = pass->createTextureUnitState(white_image);
    unit->setTextureFiltering(Ogre::TFO_BILINEAR);
    unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
    material->load();
    return material;
}

namespace {

// One pass of the HUD's look, drawing its image in the pass's colour.
void hud_pass(Ogre::Pass& pass, const Ogre::String& image) {
    use_world_vertex(pass, hud_fragment_name, 1);
    pass.getFragmentProgramParameters()->setNamedConstant("image", 0);
    pass.setDepthCheckEnabled(false);
    pass.setDepthWriteEnabled(false);
    pass.setCullingMode(Ogre::CULL_NONE);
    pass.setSceneBlending(Ogre::SBF_ONE, Ogre::SBF_ONE_MINUS_SOURCE_ALPHA);
    // Text is drawn one texel to a pixel, so the nearest texel is the exact one.
    Ogre::TextureUnitState* unit = pass.createTextureUnitState(image);
    unit->setTextureFiltering(Ogre::TFO_NONE);
    unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
}

// The pass that draws a material's own colour: the last, over any outline.
Ogre::Pass* main_pass(const Ogre::MaterialPtr& material) {
    Ogre::Technique* technique = material->getTechnique(0);
    return technique->getPass(technique->getNumPasses() - 1);
}

}  // namespace

Ogre::MaterialPtr make_hud_material(Colour colour) {
    auto material = Ogre::MaterialManager::getSingleton().create(unique_name("mvx/hud/"), resource_group);
    hud_pass(*material->getTechnique(0)->getPass(0), white_image);
    set_material_colour(material, colour);
    material->load();
    return material;
}

void set_material_image(const Ogre::MaterialPtr& material, const Ogre::String& texture) {
    for (Ogre::Pass* pass : material->getTechnique(0)->getPasses()) {
        Ogre::TextureUnitState* unit = pass->getTextureUnitState(0);
        if (unit->getTextureName() != texture) unit->setTextureName(texture);
    }
}

// Eight black copies of the glyphs, `radius` pixels out all around, under the text itself: an
// outline that keeps a text readable over anything, also over the very colour it is written in.
void set_text_outline(const Ogre::MaterialPtr& material, int radius) {
    constexpr int directions = 8;
    Ogre::Technique* technique = material->getTechnique(0);
    if (radius > 0 && technique->getNumPasses() == 1) {
        const Ogre::String image = technique->getPass(0)->getTextureUnitState(0)->getTextureName();
        for (int i = 0; i < directions; ++i) {
            Ogre::Pass* outline = technique->createPass();
            hud_pass(*outline, image);
            outline->setDiffuse(0, 0, 0, 1);
        }
        technique->movePass(0, directions);  // the text itself last
        material->load();
    }
    if (radius <= 0 && technique->getNumPasses() > 1) {  // the text got too small for one
        while (technique->getNumPasses() > 1) technique->removePass(0);
        material->load();
    }
    if (technique->getNumPasses() == 1) return;
    const Ogre::Viewport& viewport = *engine().viewport;
    const float pixel_x = 2.0f / float(viewport.getActualWidth()), pixel_y = 2.0f / float(viewport.getActualHeight());
    const int diagonal = int(std::lround(radius * 0.7071));
    const int steps[directions][2] = {{radius, 0},           {-radius, 0},          {0, radius},
                                      {0, -radius},          {diagonal, diagonal},  {-diagonal, diagonal},
                                      {diagonal, -diagonal}, {-diagonal, -diagonal}};
    for (int i = 0; i < directions; ++i)
        technique->getPass(std::uint16_t(i))
            ->getVertexProgramParameters()
            ->setNamedConstant("offset", Ogre::Vector2(float(steps[i][0]) * pixel_x, float(steps[i][1]) * pixel_y));
}

void set_material_colour(const Ogre::MaterialPtr& material, Colour colour) {
    Ogre::Pass* pass = main_pass(material);
    pass->setDiffuse(to_ogre(colour));
    const bool translucent = colour.a < 1;
    if (pass->getFragmentProgramName() != hud_fragment_name) {  // the HUD always blends
        pass->setSceneBlending(translucent ? Ogre::SBT_TRANSPARENT_ALPHA : Ogre::SBT_REPLACE);
        // A floor writes no depth, whatever its colour.
        pass->setDepthWriteEnabled(!translucent && pass->getDepthCheckEnabled());
    }
}

}  // namespace engine::detail
