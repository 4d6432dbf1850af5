// The first-person controller.

#include "engine/player.h"

#include "internal.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace detail {
namespace {

constexpr double eye_height = 1.7;
constexpr Vec3 body_size{0.6, 1.8, 0.6};
constexpr double look_degrees_per_pixel = 0.12;
constexpr double pitch_limit = 89;
constexpr double earth_gravity = 9.81;
constexpr double step_up = 0.05;  // the floor is looked for from just above the feet

constexpr double radians(double degrees) { return degrees * M_PI / 180.0; }

PlayerState& state() { return engine().player; }

// The cursor's pale edge: its own colour, three quarters of the way to white.
Colour pale(Colour c) { return tint(c, 0.75); }

void apply_turn(PlayerState& p) {
    // The game's heading turns towards +x; Ogre's yaw about +y turns the other way.
    p.yaw_node->setOrientation(Ogre::Quaternion(Ogre::Radian(Ogre::Real(-radians(p.heading))), Ogre::Vector3::UNIT_Y));
    p.pitch_node->setOrientation(Ogre::Quaternion(Ogre::Radian(Ogre::Real(radians(p.pitch))), Ogre::Vector3::UNIT_X));
}

Vec3 feet(const PlayerState& p) { return p.body.position() - Vec3{0, body_size.y / 2, 0}; }

void place(PlayerState& p, Vec3 feet_position) {
    p.body.set_position(feet_position + Vec3{0, body_size.y / 2, 0});
    p.yaw_node->setPosition(to_ogre(feet_position));
}

// Distance from the feet down to the nearest floor, ignoring boxes the feet stand inside
// (an enemy walking through the player must not lift them).
double floor_distance(const PlayerState& p, Vec3 at) {
    const Vec3 origin = at + Vec3{0, step_up, 0};
    std::array<SceneObject, 4> skip{p.body};
    std::size_t skipped = 1;
    RayHit hit;
    while (true) {
        hit = cast_ray(origin, {0, -1, 0}, 1e6, std::span<const SceneObject>(skip.data(), skipped));
        if (!hit.hit || hit.distance > 0 || skipped == skip.size()) break;
        skip[skipped++] = hit.object;
    }
    return hit.hit ? hit.distance - step_up : INFINITY;
}

}  // namespace

// Walking is bound to the keys' places, not to what they print: the four at W A S D's places on a
// US keyboard walk on every layout (Z Q S D on a French one, the comma, A, O and E keys on Dvorak),
// as the arrows do.
void player_key(SDL_Scancode key, bool pressed) {
    PlayerState& p = state();
    int direction = -1;
    switch (key) {
        case SDL_SCANCODE_W:
        case SDL_SCANCODE_UP: direction = 0; break;
        case SDL_SCANCODE_S:
        case SDL_SCANCODE_DOWN: direction = 1; break;
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_LEFT: direction = 2; break;
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_RIGHT: direction = 3; break;
        default: break;
    }
    if (direction >= 0) p.held[std::size_t(direction)] = pressed;
}

void release_held_keys() { state().held = {}; }

void advance_player(double dt) {
    PlayerState& p = state();
    if (!p.exists) return;
    if (p.enabled) {
        const GamepadSteering pad = gamepad_steering();
        // The mouse turns by its counts of motion, whatever the frame time; a stick by how long it
        // is held. Both only while the game is in play, when it asks for the mouse.
        const double turn = p.look_dx * look_degrees_per_pixel + pad.turn * dt;
        const double lift = -p.look_dy * look_degrees_per_pixel + pad.lift * dt;
        if (engine().mouse_lock_wanted && (turn != 0 || lift != 0)) {
            p.heading = std::fmod(p.heading + turn, 360.0);
            p.pitch = std::clamp(p.pitch + lift, -pitch_limit, pitch_limit);
            apply_turn(p);
        }
        // Keys walk at full speed whichever of them are held; a stick as far as it is tilted. Held
        // together, they are no faster than either.
        const Vec3 keys{double(p.held[3]) - double(p.held[2]), 0, double(p.held[0]) - double(p.held[1])};
        Vec3 walk = keys.normalized() + Vec3{pad.right, 0, pad.forward};
        if (walk.length() > 1) walk = walk.normalized();
        if (walk.length() > 0) {
            const double h = radians(p.heading);
            const Vec3 ahead{std::sin(h), 0, std::cos(h)}, side{std::cos(h), 0, -std::sin(h)};
            const Vec3 step = (ahead * walk.z + side * walk.x) * (p.speed * dt);
            const Vec3 target = feet(p) + step;
            // The field has an edge: the player is stopped there rather than dropped off it.
            if (floor_distance(p, target) < 1e5) place(p, target);
        }
    }
    p.look_dx = p.look_dy = 0;

    const double gap = floor_distance(p, feet(p));
    if (gap > 1e-9) {
        p.fall_speed += p.gravity * earth_gravity * dt;
        place(p, feet(p) - Vec3{0, std::min(gap, p.fall_speed * dt), 0});
    } else {
        p.fall_speed = 0;
        if (gap < 0) place(p, feet(p) + Vec3{0, -gap, 0});
    }
}

// A switched-off controller aims at nothing, so its cursor is out of sight meanwhile.
void show_cursor(const PlayerState& p) {
    const bool shown = p.cursor_visible && p.enabled;
    for (auto* bar : {p.cursor_h, p.cursor_v, p.cursor_dark[0], p.cursor_dark[1], p.cursor_pale[0], p.cursor_pale[1]}) {
        if (shown)
            bar->show();
        else
            bar->hide();
    }
}

void layout_player_cursor() {
    PlayerState& p = state();
    if (!p.cursor_h) return;
    const Engine& e = engine();
    const double w = e.window->getWidth(), h = e.window->getHeight();
    const double size = std::max(9.0, std::round(std::min(h, w * 9 / 16) * 0.025));
    const double thick = std::max(2.0, std::round(size / 7));
    auto place_bar = [&](Ogre::OverlayContainer* bar, double bw, double bh) {
        bar->setMetricsMode(Ogre::GMM_PIXELS);
        bar->setDimensions(Ogre::Real(bw), Ogre::Real(bh));
        bar->setPosition(Ogre::Real(std::round((w - bw) / 2)), Ogre::Real(std::round((h - bh) / 2)));
    };
    place_bar(p.cursor_h, size, thick);
    place_bar(p.cursor_v, thick, size);
    // Whichever the cursor is over, sky, field, an enemy lit or in shade, one of its two edges
    // stands out from it: the dark one from anything light, the pale one from anything dark.
    const double edge = std::max(1.0, std::round(thick / 3));
    place_bar(p.cursor_dark[0], size + 2 * edge, thick + 2 * edge);
    place_bar(p.cursor_dark[1], thick + 2 * edge, size + 2 * edge);
    place_bar(p.cursor_pale[0], size + 4 * edge, thick + 4 * edge);
    place_bar(p.cursor_pale[1], thick + 4 * edge, size + 4 * edge);
}

void turn_player(double heading_degrees, double pitch_degrees) {
    PlayerState& p = state();
    p.heading = heading_degrees;
    p.pitch = std::clamp(pitch_degrees, -pitch_limit, pitch_limit);
    apply_turn(p);
}

// The body is a scene object, which goes with the others; the cursor is the controller's own.
void destroy_player() {
    Engine& e = engine();
    if (e.player.cursor_h) {
        auto& overlays = Ogre::OverlayManager::getSingleton();
        for (auto* bar : {e.player.cursor_h, e.player.cursor_v, e.player.cursor_dark[0], e.player.cursor_dark[1],
                          e.player.cursor_pale[0], e.player.cursor_pale[1]})
            overlays.destroyOverlayElement(bar);
    }
    e.player = PlayerState{};
}

}  // namespace detail

using namespace detail;

Player create_player(const PlayerSettings& settings) {
    Engine& e = engine();
    PlayerState& p = e.player;
    p = PlayerState{};
    p.exists = true;
    p.speed = settings.speed;
    p.body = create_object(
        {.shape = Shape::cube, .scale = body_size, .position = {0, body_size.y / 2, 0}, .collider = settings.collider});
    // The body is for colliders and other eyes; the player's own camera sits inside it.
    if (ObjectSlot* s = find(p.body)) s->entity->setVisible(false);
    p.yaw_node = e.scene->getRootSceneNode()->createChildSceneNode();
    p.pitch_node = p.yaw_node->createChildSceneNode(Ogre::Vector3(0, Ogre::Real(eye_height), 0));
    p.pitch_node->attachObject(e.camera);
    apply_turn(p);

    p.cursor_material = make_hud_material(p.cursor_colour);
    p.cursor_dark_material = make_hud_material({0, 0, 0, 1});
    p.cursor_pale_material = make_hud_material(pale(p.cursor_colour));
    // Drawn in the order they are added: the pale edge, the dark one, the bars.
    const std::pair<Ogre::OverlayContainer**, const Ogre::MaterialPtr*> bars[] = {
        {&p.cursor_pale[0], &p.cursor_pale_material},
        {&p.cursor_pale[1], &p.cursor_pale_material},
        {&p.cursor_dark[0], &p.cursor_dark_material},
        {&p.cursor_dark[1], &p.cursor_dark_material},
        {&p.cursor_h, &p.cursor_material},
        {&p.cursor_v, &p.cursor_material}};
    for (const auto& [bar, material] : bars) {
        *bar = make_flat_panel("mvx/cursor/");
        (*bar)->setMaterial(*material);
        (*bar)->hide();
        e.cursor_hud->add2D(*bar);
    }
    layout_player_cursor();
    return Player{};
}

SceneObject Player::object() const { return state().body; }
Vec3 Player::position() const { return feet(state()); }
void Player::set_position(Vec3 position) const {
    state().fall_speed = 0;
    place(state(), position);
}
void Player::set_gravity(double g) const { state().gravity = g; }
void Player::set_enabled(bool on) const {
    state().enabled = on;
    if (!on) release_held_keys();
    show_cursor(state());
}

void Player::set_cursor_visible(bool on) const {
    state().cursor_visible = on;
    show_cursor(state());
}
void Player::set_cursor_colour(Colour c) const {
    state().cursor_colour = c;
    set_material_colour(state().cursor_material, c);
    set_material_colour(state().cursor_pale_material, pale(c));
}

Vec3 Player::camera_position() const { return from_ogre(state().pitch_node->_getDerivedPosition()); }
Vec3 Player::camera_forward() const {
    const Ogre::Quaternion q = state().pitch_node->_getDerivedOrientation();
    return from_ogre(q * Ogre::Vector3::NEGATIVE_UNIT_Z).normalized();
}

}  // namespace engine
