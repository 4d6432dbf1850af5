#include "game_fixture.h"

namespace mvx_test {
namespace {

using Spawning = Game;

// Many draws from one seeded generator, from a player away from the origin and off the ground.
TEST_F(Spawning, PlacesEnemiesInTheSectorAheadAtHeightOne) {
    clear_field();
    const Vec3 from{3, 7, -2};
    mvx::player.set_position(from);
    constexpr int draws = 3000;
    double sum = 0, nearest = 1e9, farthest = 0, leftmost = 0, rightmost = 0;
    for (int i = 0; i < draws; ++i) {
        mvx::spawn_enemy();
        const mvx::Enemy& enemy = mvx::enemies.back();
        const Vec3 offset = enemy.object.position() - from;
        const double distance = mvx::distance_xz(enemy.object.position(), from);
        const double angle = std::atan2(offset.x, offset.z) * 180 / M_PI;
        ASSERT_GE(distance, 15 - 1e-9);
        ASSERT_LE(distance, 30 + 1e-9);
        ASSERT_LE(std::abs(angle), 80 + 1e-9);
        ASSERT_EQ(enemy.object.position().y, 1);
        ASSERT_EQ(enemy.hp, 3);
        sum += distance;
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
        leftmost = std::min(leftmost, angle);
        rightmost = std::max(rightmost, angle);
    }
    // The whole sector is used, and the distance itself is uniform (its mean is 22.5; spreading
    // evenly over the area would give 23.3).
    EXPECT_LT(nearest, 15.1);
    EXPECT_GT(farthest, 29.9);
    EXPECT_LT(leftmost, -79);
    EXPECT_GT(rightmost, 79);
    EXPECT_NEAR(sum / draws, 22.5, 0.3);
    // No cap of its own: every call added one.
    EXPECT_EQ(mvx::enemies.size(), std::size_t(draws));
    // The player was only read.
    expect_near(mvx::player.position(), from);
}

}  // namespace
}  // namespace mvx_test
