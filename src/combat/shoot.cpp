#include <algorithm>

#include "../core/game.h"

namespace mvx {

void shoot() {
    shoot_sound.play();
    gun.tween_position({0.45, -0.32, 0.9}, 0.05);
    gun.tween_position({0.4, -0.3, 0.8}, 0.1, 0.05);

    const engine::RayHit hit =
        engine::cast_ray(player.camera_position(), player.camera_forward(), 60, {player.object()});
    if (!hit.hit) return;
    const auto enemy = std::ranges::find(enemies, hit.object, &Enemy::object);
    // The ray can also meet an object outside the roster, which ends the shot.
    if (enemy == enemies.end()) return;

    enemy->hp -= 1;
    enemy->object.set_colour(engine::rgb(255, 100, 100));
    enemy->object.tween_colour(engine::colours::red, 0.1);
    if (enemy->hp <= 0) {
        // Copied because erase invalidates the iterator, and destroy still needs the object.
        const engine::SceneObject killed = enemy->object;
        enemies.erase(enemy);
        engine::destroy(killed);
        score += 1;
        score_text.set_text(score_counter(score));
    }
}

}  // namespace mvx
