// Scene objects, tweens, delayed destruction and the ray cast.

#include "internal.h"

#include <Overlay/OgrePanelOverlayElement.h>

#include <algorithm>
#include <limits>

namespace engine {
namespace detail {
namespace {

const char* mesh_of(Shape shape) {
    switch (shape) {
        case Shape::plane: return "mvx/plane.mesh";
        case Shape::quad: return "mvx/quad.mesh";
        case Shape::cube: break;
    }
    return "mvx/cube.mesh";
}

// HUD units to the overlay's relative coordinates (0..1 from the top-left corner).
void place_hud_panel(Ogre::OverlayContainer& panel, Vec3 position, Vec3 scale) {
    const double half_w = scale.x / 2, half_h = scale.y / 2;
    panel.setMetricsMode(Ogre::GMM_RELATIVE);
    panel.setPosition(Ogre::Real((position.x - half_w + 1) / 2), Ogre::Real(0.5 - (position.y + half_h)));
    panel.setDimensions(Ogre::Real(scale.x / 2), Ogre::Real(scale.y));
}

void apply_transform(ObjectSlot& s) {
    if (s.panel)
        place_hud_panel(*s.panel, s.settings.position, s.settings.scale);
    else
        s.node->setPosition(to_ogre(s.settings.position));
}

void apply_colour(ObjectSlot& s) { set_material_colour(s.material, s.settings.colour); }

std::array<double, 4> values_of(const ObjectSlot& s, TweenProperty p) {
    if (p == TweenProperty::position) return {s.settings.position.x, s.settings.position.y, s.settings.position.z, 0};
    const Colour c = s.settings.colour;
    return {c.r, c.g, c.b, c.a};
}

void write_values(ObjectSlot& s, TweenProperty p, const std::array<double, 4>& v) {
    if (p == TweenProperty::position) {
        s.settings.position = {v[0], v[1], v[2]};
        apply_transform(s);
    } else {
        s.settings.colour = {v[0], v[1], v[2], v[3]};
        apply_colour(s);
    }
}

void add_tween(SceneObject object, TweenProperty property, std::array<double, 4> to, double duration, double delay) {
    ObjectSlot* s = find(object);
    if (!s) return;
    Engine& e = engine();
    // A tween without a delay starts now, from the value the property has now; a delayed one
    // takes its starting value when the delay is over.
    const bool now = delay <= 0;
    e.tweens.push_back({object, property, to, now ? values_of(*s, property) : std::array<double, 4>{},
                        e.clock + std::max(0.0, delay), std::max(0.0, duration), now});
}

// Eases out: quick to leave, gentle to arrive, as a kick or a flash fading should look.
double ease_out(double t) { return 1 - (1 - t) * (1 - t); }

bool slab(double origin, double direction, double low, double high, double& t_near, double& t_far) {
    if (direction == 0) return origin >= low && origin <= high;
    double t1 = (low - origin) / direction, t2 = (high - origin) / direction;
    if (t1 > t2) std::swap(t1, t2);
    t_near = std::max(t_near, t1);
    t_far = std::min(t_far, t2);
    return t_near <= t_far;
}

}  // namespace

ObjectSlot* find(SceneObject object) {
    Engine* e = engine_if_open();
    if (!e || object.generation == 0 || object.slot >= e->objects.size()) return nullptr;
    ObjectSlot& s = e->objects[object.slot];
    return s.live && s.generation == object.generation ? &s : nullptr;
}

void advance_scene() {
    Engine& e = engine();
    // Tweens in the order they were started, so the newest one of a property has the last word.
    for (std::size_t i = 0; i < e.tweens.size();) {
        Tween& t = e.tweens[i];
        ObjectSlot* s = find(t.target);
        if (!s) {
            e.tweens.erase(e.tweens.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (e.clock + 1e-9 < t.start) {
            ++i;
            continue;
        }
        if (!t.started) {
            t.from = values_of(*s, t.property);
            t.started = true;
        }
        const double progress = t.duration > 0 ? std::min(1.0, (e.clock - t.start) / t.duration) : 1.0;
        const bool done = progress >= 1.0 - 1e-9;
        const double k = done ? 1.0 : ease_out(progress);
        std::array<double, 4> v;
        for (int c = 0; c < 4; ++c) v[c] = t.from[c] + (t.to[c] - t.from[c]) * k;
        write_values(*s, t.property, done ? t.to : v);
        if (done)
            e.tweens.erase(e.tweens.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    for (std::size_t i = 0; i < e.destructions.size();) {
        if (e.clock + 1e-9 >= e.destructions[i].due) {
            const SceneObject target = e.destructions[i].target;
            e.destructions.erase(e.destructions.begin() + std::ptrdiff_t(i));
            engine::destroy(target);  // also drops any other entry for it
            i = 0;
        } else {
            ++i;
        }
    }
}

void destroy_all_objects() {
    Engine& e = engine();
    for (std::uint32_t i = 0; i < e.objects.size(); ++i)
        if (e.objects[i].live) engine::destroy(SceneObject{i, e.objects[i].generation});
}

}  // namespace detail

using namespace detail;

namespace {

// A slot for a new object, live, with its settings; a freed one where there is one.
std::uint32_t new_slot(const ObjectSettings& settings) {
    Engine& e = engine();
    std::uint32_t index;
    if (!e.free_slots.empty()) {
        index = e.free_slots.back();
        e.free_slots.pop_back();
    } else {
        index = std::uint32_t(e.objects.size());
        e.objects.emplace_back();
    }
    ObjectSlot& s = e.objects[index];
    s.live = true;
    s.settings = settings;
    ++e.live_objects;
    return index;
}

}  // namespace

SceneObject create_object(const ObjectSettings& settings) {
    Engine& e = engine();
    const std::uint32_t index = new_slot(settings);
    ObjectSlot& s = e.objects[index];
    if (settings.parent == Parent::hud) {
        s.material = make_hud_material(settings.colour);
        s.panel = make_flat_panel("mvx/hud-object/");
        s.panel->setMaterial(s.material);
        e.world_hud->add2D(s.panel);
    } else {
        const bool floor = settings.shape == Shape::plane && settings.parent == Parent::world;
        s.material = make_world_material(settings.colour, settings.texture, settings.texture_repeat, floor);
        Ogre::SceneNode* parent = settings.parent == Parent::camera && e.player.pitch_node
                                      ? e.player.pitch_node
                                      : e.scene->getRootSceneNode();
        s.node = parent->createChildSceneNode();
        s.entity = e.scene->createEntity(mesh_of(settings.shape));
        s.entity->setMaterial(s.material);
        s.node->attachObject(s.entity);
        // A plane in the world is a floor: everything stands on it and the eye is above it, so
        // it hides nothing and is drawn right after the sky, with no depth to test or write.
        if (settings.shape == Shape::plane && settings.parent == Parent::world)
            s.entity->setRenderQueueGroup(Ogre::RENDER_QUEUE_WORLD_GEOMETRY_1);
        s.node->setScale(Ogre::Real(settings.scale.x), Ogre::Real(settings.scale.y), Ogre::Real(settings.scale.z));
        s.edged = settings.shape == Shape::cube;
    }
    apply_transform(s);
    const SceneObject handle{index, s.generation};
    handle.set_enabled(settings.enabled);
    return handle;
}

void destroy(SceneObject object) {
    ObjectSlot* s = find(object);
    if (!s) return;
    Engine& e = engine();
    std::erase_if(e.tweens, [&](const Tween& t) { return t.target == object; });
    std::erase_if(e.destructions, [&](const PendingDestruction& d) { return d.target == object; });
    if (s->panel) {
        e.world_hud->remove2D(s->panel);
        Ogre::OverlayManager::getSingleton().destroyOverlayElement(s->panel);
    }
    if (s->entity) e.scene->destroyEntity(s->entity);
    if (s->node) e.scene->destroySceneNode(s->node);
    if (s->material) Ogre::MaterialManager::getSingleton().remove(s->material);
    const std::uint32_t next_generation = s->generation + 1 == 0 ? 1 : s->generation + 1;
    *s = ObjectSlot{};
    s->generation = next_generation;
    e.free_slots.push_back(object.slot);
    --e.live_objects;
}

void destroy_after(SceneObject object, double delay) {
    if (!find(object)) return;
    Engine& e = engine();
    e.destructions.push_back({object, e.clock + std::max(0.0, delay)});
}

bool SceneObject::alive() const { return find(*this) != nullptr; }

Vec3 SceneObject::position() const {
    const ObjectSlot* s = find(*this);
    return s ? s->settings.position : Vec3{};
}

void SceneObject::set_position(Vec3 p) const {
    if (ObjectSlot* s = find(*this)) {
        s->settings.position = p;
        apply_transform(*s);
    }
}

Vec3 SceneObject::world_position() const {
    const ObjectSlot* s = find(*this);
    if (!s) return {};
    if (!s->node || s->settings.parent == Parent::world) return s->settings.position;
    return from_ogre(s->node->_getDerivedPosition());
}

Colour SceneObject::colour() const {
    const ObjectSlot* s = find(*this);
    return s ? s->settings.colour : Colour{};
}

void SceneObject::set_colour(Colour c) const {
    if (ObjectSlot* s = find(*this)) {
        s->settings.colour = c;
        apply_colour(*s);
    }
}

bool SceneObject::enabled() const {
    const ObjectSlot* s = find(*this);
    return s && s->settings.enabled;
}

void SceneObject::set_enabled(bool on) const {
    ObjectSlot* s = find(*this);
    if (!s) return;
    s->settings.enabled = on;
    if (s->panel) {
        if (on)
            s->panel->show();
        else
            s->panel->hide();
    }
    if (s->node) s->node->setVisible(on);
}

void SceneObject::tween_position(Vec3 target, double duration, double delay) const {
    add_tween(*this, TweenProperty::position, {target.x, target.y, target.z, 0}, duration, delay);
}

void SceneObject::tween_colour(Colour target, double duration, double delay) const {
    add_tween(*this, TweenProperty::colour, {target.r, target.g, target.b, target.a}, duration, delay);
}

RayHit cast_ray(Vec3 origin, Vec3 direction, double reach, std::span<const SceneObject> ignore) {
    RayHit best;
    Engine* e = engine_if_open();
    const Vec3 d = direction.normalized();
    if (!e || d.length() == 0 || !(reach >= 0)) return best;
    double best_t = std::numeric_limits<double>::infinity();
    for (std::uint32_t i = 0; i < e->objects.size(); ++i) {
        const ObjectSlot& s = e->objects[i];
        if (!s.live || !s.settings.collider || !s.settings.enabled || s.panel) continue;
        const SceneObject handle{i, s.generation};
        if (std::find(ignore.begin(), ignore.end(), handle) != ignore.end()) continue;
        // Colliders are axis-aligned boxes: nothing in the game turns a collider's owner.
        const Vec3 centre =
            s.settings.parent == Parent::world ? s.settings.position : from_ogre(s.node->_getDerivedPosition());
        const Vec3 half = s.settings.scale * 0.5;
        const double hy = s.settings.shape == Shape::plane ? 0.0 : std::abs(half.y);
        double t_near = 0, t_far = reach;
        if (slab(origin.x, d.x, centre.x - std::abs(half.x), centre.x + std::abs(half.x), t_near, t_far) &&
            slab(origin.y, d.y, centre.y - hy, centre.y + hy, t_near, t_far) &&
            slab(origin.z, d.z, centre.z - std::abs(half.z), centre.z + std::abs(half.z), t_near, t_far) &&
            t_near < best_t) {
            best_t = t_near;
            best = {true, handle, t_near};
        }
    }
    return best;
}

SceneObject create_sky(const SkySettings& settings) {
    Engine& e = engine();
    engine::destroy(e.sky);
    make_sky_mesh(settings);
    // Below the horizon the viewport's clear colour goes on down wherever the ground does not reach.
    e.viewport->setBackgroundColour(to_ogre(settings.horizon));
    const std::uint32_t index = new_slot({.scale = Vec3::uniform(100)});
    ObjectSlot& s = e.objects[index];
    // The dome is drawn first, without depth, and re-centred on the eye every frame.
    s.entity = e.scene->createEntity("mvx/sky.mesh");
    s.entity->setMaterialName("mvx/sky", resource_group);
    s.entity->setRenderQueueGroup(Ogre::RENDER_QUEUE_SKIES_EARLY);
    s.entity->setCastShadows(false);
    s.node = e.scene->getRootSceneNode()->createChildSceneNode();
    s.node->attachObject(s.entity);
    s.node->setScale(100, 100, 100);
    e.sky = {index, s.generation};
    return e.sky;
}

}  // namespace engine
