#pragma once
// Enemies and the gun.

#include "engine/scene.h"

namespace mvx {

// An enemy is its scene object, known by identity, and its hit points.
struct Enemy {
    engine::SceneObject object;
    int hp = 3;
};

void spawn_enemy();
void shoot();

}  // namespace mvx
