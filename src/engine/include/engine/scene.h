#pragma once
// Scene objects: boxes, planes and quads in the world, under the camera or on the HUD layer.
// The engine owns every object; a SceneObject is a non-owning handle that goes dead when the
// object is destroyed, after which every operation on it is a harmless no-op.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "engine/math.h"

namespace engine {

enum class Shape { cube, plane, quad };
enum class Parent { world, camera, hud };
enum class Texture { none, white_tile };

struct ObjectSettings {
    Shape shape = Shape::cube;
    Colour colour = colours::white;
    Vec3 scale{1, 1, 1};
    Vec3 position{};  // relative to the parent
    Parent parent = Parent::world;
    Texture texture = Texture::none;
    double texture_repeat = 1;  // tiles along each side of the object's face
    bool collider = false;      // a box covering the object's shape
    bool enabled = true;
};

class SceneObject {
public:
    SceneObject() = default;
    SceneObject(std::uint32_t slot_index, std::uint32_t slot_generation)
        : slot(slot_index), generation(slot_generation) {}

    bool alive() const;
    Vec3 position() const;  // relative to the parent
    void set_position(Vec3 p) const;
    Vec3 world_position() const;
    Colour colour() const;
    void set_colour(Colour c) const;
    bool enabled() const;
    void set_enabled(bool on) const;

    // Tweens run from the property's value when they start (after the delay) to the target.
    // When several tweens of one property overlap, the one started last wins.
    void tween_position(Vec3 target, double duration, double delay = 0) const;
    void tween_colour(Colour target, double duration, double delay = 0) const;

    friend bool operator==(SceneObject, SceneObject) = default;

    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
};

SceneObject create_object(const ObjectSettings& settings);
// Removes the object from the scene at once, with its tweens and any pending destruction.
void destroy(SceneObject object);
// The engine destroys the object by itself once `delay` seconds of frame time have passed.
void destroy_after(SceneObject object, double delay);

struct RayHit {
    bool hit = false;
    SceneObject object;  // the owner of the first box collider along the ray
    double distance = 0;
};
// Exact ray-box test over the enabled colliders; a ray that starts inside a box meets it at 0.
// A collider exactly `reach` away still counts.
RayHit cast_ray(Vec3 origin, Vec3 direction, double reach, std::span<const SceneObject> ignore = {});
inline RayHit cast_ray(Vec3 origin, Vec3 direction, double reach, std::initializer_list<SceneObject> ignore) {
    return cast_ray(origin, direction, reach, std::span<const SceneObject>(ignore.begin(), ignore.size()));
}

// A sky behind everything: the horizon's colour at eye level, growing into the zenith's overhead,
// level whichever way the camera looks. Below the horizon, where the ground does not reach, the
// horizon's colour goes on down. Its default look is a clear day's, pale at the horizon and deep
// blue overhead; until the first frame, the window shows that horizon.
struct SkySettings {
    Colour horizon{0.72, 0.84, 0.95, 1};
    Colour zenith{0.16, 0.38, 0.78, 1};
};
// The sky is a scene object of the world that stays centred on the eye: shown or hidden, and
// destroyed, as any other; it has no collider. One sky at a time.
SceneObject create_sky(const SkySettings& settings = {});

}  // namespace engine
