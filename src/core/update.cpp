#include <algorithm>
#include <cmath>

#include "game.h"
#include "engine/random.h"

namespace mvx {

double distance_xz(engine::Vec3 a, engine::Vec3 b) {
    const double dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The chance of a spawn in a frame of the given length: 0.02 in a frame of 1/60 s, and the same
// expected spawns per second at any frame rate, 1 - 0.98^(60 t) (in the form that is exact at
// 1/60 s and keeps its digits for short frames).
double spawn_chance(double frame_time) { return -std::expm1(60 * frame_time * std::log1p(-0.02)); }

void update() {
    if (player_hp <= 0) return;

    if (enemies.size() < std::size_t(max_enemies) && engine::random_value() < spawn_chance(engine::frame_time()))
        spawn_enemy();

    // The pass walks a copy, so a strike may take its enemy out of the roster mid-pass.
    // The buffer is kept between frames only to spare an allocation per frame.
    static std::vector<engine::SceneObject> snapshot;
    snapshot.clear();
    for (const Enemy& enemy : enemies) snapshot.push_back(enemy.object);

    const engine::Vec3 target = player.position();
    const double step = enemy_speed * engine::frame_time();
    for (const engine::SceneObject enemy : snapshot) {
        engine::Vec3 position = enemy.position();
        engine::Vec3 direction = target - position;
        direction.y = 0;
        if (direction.length() > 0) {
            position += direction.normalized() * step;
            enemy.set_position(position);
        }

        if (distance_xz(position, target) < 1.5) {
            damage_player(10);
            std::erase_if(enemies, [&](const Enemy& e) { return e.object == enemy; });
            engine::destroy(enemy);
        }
    }
}

}  // namespace mvx
