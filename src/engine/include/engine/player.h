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

class Player {
public:
    Player() = default;
    explicit Player(bool created) : valid(created) {}

    SceneObject object() const;                                     // the body, for ray casts to ignore
    Vec3 position() const;                                          // world position of the feet
    void set_position(Vec3 p) const;                                // moves without turning
    double heading() const;                                         // degrees, 0 along +z, positive towards +x
    double pitch() const;                                           // degrees, positive looking up
    void turn(double heading_degrees, double pitch_degrees) const;  // absolute

    void set_gravity(double g) const;  // 1 is the Earth's pull
    void set_enabled(bool on) const;   // off: no walking, no turning
    bool enabled() const;

    void set_cursor_visible(bool on) const;
    bool cursor_visible() const;
    void set_cursor_colour(Colour c) const;

    Vec3 camera_position() const;  // world space
    Vec3 camera_forward() const;   // unit vector, world space

    bool valid = false;
};

Player create_player(const PlayerSettings& settings);

}  // namespace engine
