// Every box's dark edge, drawn with the box in its one pass: the cube's mesh carries a fin of no
// width along each of its twelve edges, and before each frame is drawn the fins on each box's
// silhouette, as the camera sees it, are opened out by a whole number of pixels of the view. The
// vertex stage (media.cpp) reads the moves from one uniform array per box, `fin_moves`, by the fin
// vertex's number, so the one vertex stage stays as small for the software renderer to compile.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "internal.h"

namespace engine::detail {
namespace {

// The unit cube's dark edge, in black: a fin of no width along each of its twelve edges, which
// place_box_edge opens out where the edge is on the silhouette. Fin f runs along the axis f / 4,
// at the corner (a, b) of the other two axes that fin_corners gives for f % 4; its vertices are
// 4f to 4f + 3: the end at -0.5 on the edge, the same end outside, then the end at +0.5 the
// same way. Each carries its number, from 2, as its first image coordinate. Each fin is wound
// to face the eye when its outer side lies to the left of its edge running from -0.5 to +0.5.
constexpr int box_fins = 12, fin_vertices = 4 * box_fins;  // as many as the vertex stage's fin_moves
constexpr std::array<std::pair<float, float>, 4> fin_corners{
    {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}};

Ogre::Vector3 fin_corner(int fin, float end) {
    const int axis = fin / 4;
    const auto [a, b] = fin_corners[std::size_t(fin % 4)];
    Ogre::Vector3 corner;
    corner[std::size_t(axis)] = end;
    corner[std::size_t(axis + 1) % 3] = a;
    corner[std::size_t(axis + 2) % 3] = b;
    return corner;
}

}  // namespace

void add_box_edges(MeshData& mesh) {
    for (int fin = 0; fin < box_fins; ++fin) {
        const std::uint16_t base = mesh.vertex_count();
        for (int end = 0; end < 2; ++end)
            for (int side = 0; side < 2; ++side)
                mesh.add_vertex(fin_corner(fin, end ? 0.5f : -0.5f),
                                Ogre::Vector2(2.0f + float(4 * fin + 2 * end + side), 0), Ogre::ColourValue::Black);
        const auto at = [&](int i) { return std::uint16_t(base + i); };
        mesh.triangles.insert(mesh.triangles.end(), {at(0), at(2), at(3), at(0), at(3), at(1)});
    }
}

namespace {

// The camera and the view as the frame about to be drawn has them, worked out once for every
// box's edge.
struct EdgeView {
    Ogre::Matrix4 view_proj;
    Ogre::Vector3 eye;         // in the world
    Ogre::Vector2 half_view;   // pixels of the view, which may be smaller than the window, to one unit of clip space
    int pixels = 0;            // how wide an edge is, in pixels of the view
    bool upside_down = false;  // drawn into a texture, which OpenGL's clip space has the other way up
};

// A box's edge: two pixels at 720 lines, more on a larger view, at least one on any. In pixels
// of the 3-D view, which may be drawn smaller than the window.
int box_edge_pixels() {
    const auto [width, height] = view_pixels();
    return std::max(1, int(std::lround(height_of_16_9_area(width, height) / 360)));
}

// A box's dark edge, so that its outline stands out from the sky, the field and the seams alike,
// which no one colour of its own could: the fins of its mesh opened out round its silhouette, by
// `view.pixels` pixels of the view, as the camera now sees the box. The box is the unit cube in its
// own space, where the eye's place says which faces look at it: the face at +0.5 along an axis
// does when the eye is beyond +0.5 on it (one seen edge-on does not, so that its border with a
// face in view is on the silhouette), and an edge is on the silhouette when one of its two faces
// does and the other does not. A corner of the silhouette moves out from both silhouette edges
// there, those of the one face of its three that looks the other way from the other two, by the
// edge's width: by their miter, and where they meet at a sharp angle by no more than four widths.
// Both fins at a corner move it alike, so the ring they make is closed, and it lies outside the
// box, whose faces are drawn as any other face is. A fin's vertices outside move, or, where that
// would turn the fin's back to the eye, those on the edge, which lays the same strip the other
// way round: which way follows from the fin's face in view, whose border runs along the edge one
// way or the other.
void place_box_edge(const Ogre::MaterialPtr& material, const Ogre::Affine3& world, const EdgeView& view) {
    const Ogre::Matrix4 to_clip = view.view_proj * world;
    const Ogre::Vector3 eye = world.inverse() * view.eye;
    const Ogre::Vector2 half_view = view.half_view;
    const int pixels = view.pixels;
    // Whether the face across `axis` on the side of `at` (a corner's coordinate) looks at the eye.
    const auto faces_eye = [&](int axis, float at) { return 2 * at * eye[std::size_t(axis)] > 0.5f; };
    // The direction on the screen, in pixels, in which the box's edge along `axis` leaves
    // `corner`, at `at` in clip space: the edge's step in clip space (a column of to_clip)
    // compared with the corner across w rather than divided by it, so that a corner level with
    // the eye, or behind it, divides by nothing.
    const auto along = [&](const Ogre::Vector4& at, const Ogre::Vector3& corner, int axis) {
        const std::size_t column = std::size_t(axis);
        const float towards = -2 * corner[column];
        const float x = to_clip[0][column] * towards, y = to_clip[1][column] * towards,
                    w = to_clip[3][column] * towards;
        const Ogre::Vector2 direction((x * at.w - at.x * w) * half_view.x, (y * at.w - at.y * w) * half_view.y);
        return direction / std::max(direction.length(), 1e-6f);
    };
    // How far a corner of the silhouette moves, in clip space across w; each worked out once.
    std::array<Ogre::Vector2, 8> corner_moves;
    std::array<bool, 8> known{};
    const auto corner_move = [&](const Ogre::Vector3& corner) {
        const std::size_t index = (corner.x > 0 ? 1 : 0) + (corner.y > 0 ? 2 : 0) + (corner.z > 0 ? 4 : 0);
        if (known[index]) return corner_moves[index];
        const Ogre::Vector4 at = to_clip * Ogre::Vector4(corner.x, corner.y, corner.z, 1);
        const bool facing[3] = {faces_eye(0, corner.x), faces_eye(1, corner.y), faces_eye(2, corner.z)};
        const int odd = facing[0] == facing[1] ? 2 : facing[0] == facing[2] ? 1 : 0;
        const Ogre::Vector2 a = along(at, corner, (odd + 1) % 3), b = along(at, corner, (odd + 2) % 3);
        const float inside = a.crossProduct(b) > 0 ? 1.0f : -1.0f;
        const float miter = inside * float(pixels) / std::max(1.0f - a.dotProduct(b), 0.125f);
        known[index] = true;
        return corner_moves[index] = Ogre::Vector2(a.y - b.y, b.x - a.x) * miter / half_view;
    };
    std::array<Ogre::Vector2, fin_vertices> moves;
    moves.fill(Ogre::Vector2::ZERO);
    for (int fin = 0; fin < box_fins; ++fin) {
        const int axis = fin / 4;
        const auto [a, b] = fin_corners[std::size_t(fin % 4)];
        const bool first_faces_eye = faces_eye((axis + 1) % 3, a);
        if (first_faces_eye == faces_eye((axis + 2) % 3, b)) continue;  // not on the silhouette
        const bool turned = (a * b > 0) == first_faces_eye;
        for (int end = 0; end < 2; ++end) {
            const int moved = 4 * fin + 2 * end + (turned ? 0 : 1);
            moves[std::size_t(moved)] = corner_move(fin_corner(fin, end ? 0.5f : -0.5f));
        }
    }
    // A view drawn into a texture is drawn upside down in OpenGL's clip space, as Ogre has it.
    if (view.upside_down)
        for (Ogre::Vector2& move : moves) move.y = -move.y;
    material->getTechnique(0)->getPass(0)->getVertexProgramParameters()->setNamedConstant("fin_moves", moves[0].ptr(),
                                                                                          fin_vertices, 2);
}

}  // namespace

// Every box carries a dark edge: the enemies, and the gun, whose orange is as light as the
// field's lime and which a deuteranope would otherwise tell from it by nothing.
void place_box_edges() {
    const Engine& e = engine();
    const auto [width, height] = view_pixels();
    EdgeView view;
    view.view_proj = e.camera->getProjectionMatrix() * e.camera->getViewMatrix();
    view.eye = e.camera->getDerivedPosition();
    view.half_view = Ogre::Vector2(0.5f * float(width), 0.5f * float(height));
    view.pixels = box_edge_pixels();
    view.upside_down = view_upside_down();
    for (const ObjectSlot& s : e.objects)
        if (s.live && s.edged && s.settings.enabled) place_box_edge(s.material, s.node->_getFullTransform(), view);
}

}  // namespace engine::detail
