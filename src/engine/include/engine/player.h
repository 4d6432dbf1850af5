#pragma once
// The first-person controller: a player object carrying the camera at eye height.
// It walks with the keys at W A S D's places (on any layout) or the arrow keys relative to its
// heading, turns with the mouse while the mouse is locked (yaw on the body, pitch on the camera),
// and falls onto colliders below it.
// A game controller's left stick walks and its right stick looks, under the same conditions.

#include "engine/math.h"
#include "engine/scene.h"

namespace engine {

struct PlayerSettings {
    double speed = 5;      // world units per second
    bool collider = true;  // a box around the body
};

// The one controller: a handle to it, whoever holds one.
class Player {
public:
    SceneObject object() const;       // the body, for ray casts to ignore
    Vec3 position() const;            // world position of the feet
    void set_position(Vec3 p) const;  // moves without turning

    void set_gravity(double g) const;  // 1 is the Earth's pull
    void set_enabled(bool on) const;   // off: no walking, no turning

    void set_cursor_visible(bool on) const;
    void set_cursor_colour(Colour c) const;

    Vec3 camera_position() const;  // world space
    Vec3 camera_forward() const;   // unit vector, world space
};

Player create_player(const PlayerSettings& settings);

}  // namespace engine
