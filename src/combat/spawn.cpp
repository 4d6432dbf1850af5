#include <cmath>
#include <numbers>

#include "../core/game.h"
#include "engine/random.h"

namespace mvx {

// Somewhere 15 to 30 units from the player, within 80 degrees either side of the world's +z.
void spawn_enemy() {
    const double distance = engine::random_uniform(15, 30);
    const double angle = engine::random_uniform(-80, 80) * std::numbers::pi / 180;
    // Sine goes to x and cosine to z, so 80 degrees at 30 units gives an offset of about (29.5, 0,
    // 5.2).
    const engine::Vec3 direction{std::sin(angle), 0, std::cos(angle)};
    engine::Vec3 spawn_point = player.position() + direction * distance;
    spawn_point.y = 1;

    const engine::SceneObject object = engine::create_object({.shape = engine::Shape::cube,
                                                              .colour = engine::colours::red,
                                                              .scale = {1, 2, 1},
                                                              .position = spawn_point,
                                                              .collider = true});
    enemies.push_back(Enemy{.object = object, .hp = 3});
}

}  // namespace mvx
