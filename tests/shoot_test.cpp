#include "engine/sound.h"
#include "game_fixture.h"

namespace mvx_test {
namespace {

using Shooting = Game;
using engine::SceneObject;

const engine::Colour hit_flash = engine::rgb(255, 100, 100);

TEST_F(Shooting, OnlyTheFirstColliderAlongTheViewCountsAndOnlyIfItIsAnEnemy) {
    struct Case {
        const char* name;
        double pitch;  // of the view
        Vec3 target;   // an enemy placed here
        Vec3 blocker;  // and, when not at the origin, a second enemy
        bool target_hit;
    };
    const Case table[] = {
        {"an enemy ahead", 0, {0, 1, 10}, {}, true},
        {"the nearer of two in line", 0, {0, 1, 20}, {0, 1, 10}, false},
        {"beyond 60 units", 0, {0, 1, 61.6}, {}, false},
        {"within 60 units", 0, {0, 1, 59.5}, {}, true},
        // Sunk below the floor where the line of the shot would go on to: only the ground stops it.
        {"the ground first, the enemy further along", -20, {0, -1.2, 9.5}, {}, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        clear_field();
        engine::turn(mvx::player, 0, c.pitch);
        const SceneObject target = place_enemy(c.target);
        const SceneObject blocker = c.blocker == Vec3{} ? SceneObject{} : place_enemy(c.blocker);
        const long sounds = engine::sounds_played();
        mvx::shoot();
        EXPECT_EQ(engine::sounds_played(), sounds + 1);
        const auto& roster_target = *std::ranges::find(mvx::enemies, target, &mvx::Enemy::object);
        EXPECT_EQ(roster_target.hp, c.target_hit ? 2 : 3);
        EXPECT_EQ(target.colour(), c.target_hit ? hit_flash : engine::colours::red);
        if (blocker.alive()) {
            EXPECT_EQ(std::ranges::find(mvx::enemies, blocker, &mvx::Enemy::object)->hp, 2);
            EXPECT_EQ(blocker.colour(), hit_flash);
        }
        EXPECT_EQ(mvx::score, 0);
    }
}

TEST_F(Shooting, AMissPlaysTheSoundAndKicksTheGunAndNothingElse) {
    clear_field();
    engine::turn(mvx::player, 0, 45);  // at the open sky
    const auto counts = engine::scene_counts();
    const long sounds = engine::sounds_played();
    mvx::shoot();
    EXPECT_EQ(engine::sounds_played(), sounds + 1);
    EXPECT_EQ(engine::scene_counts().tweens, counts.tweens + 2);
    EXPECT_EQ(engine::scene_counts().objects, counts.objects);
    step(0.05);
    expect_near(mvx::gun.position(), {0.45, -0.32, 0.9});
    step(0.05);
    const Vec3 returning = mvx::gun.position();
    EXPECT_LT(returning.z, 0.9);
    EXPECT_GT(returning.z, 0.8);
    step(0.05);
    expect_near(mvx::gun.position(), {0.4, -0.3, 0.8});
    EXPECT_EQ(engine::text(mvx::score_text), "SCORE: 0");
}

TEST_F(Shooting, ThreeHitsKillAndScoreAndTheFlashReturnsToRed) {
    clear_field();
    const SceneObject enemy = place_enemy({0, 1.5, 10});
    const SceneObject other = place_enemy({8, 1, 10});
    for (int expected_hp : {2, 1}) {
        mvx::shoot();
        ASSERT_TRUE(in_roster(enemy));
        EXPECT_EQ(mvx::enemies.front().hp, expected_hp);
        EXPECT_EQ(enemy.colour(), hit_flash);
        EXPECT_EQ(mvx::score, 0);
        EXPECT_EQ(engine::text(mvx::score_text), "SCORE: 0");
        step(0.06);
        EXPECT_NE(enemy.colour(), hit_flash);
        EXPECT_NE(enemy.colour(), engine::colours::red);
        step(0.05);
        EXPECT_EQ(enemy.colour(), engine::colours::red);
    }
    const auto counts = engine::scene_counts();
    mvx::shoot();
    EXPECT_FALSE(enemy.alive());
    EXPECT_FALSE(in_roster(enemy));
    EXPECT_EQ(mvx::score, 1);
    EXPECT_EQ(engine::text(mvx::score_text), "SCORE: 1");
    EXPECT_EQ(engine::scene_counts().objects, counts.objects - 1);
    EXPECT_EQ(engine::scene_counts().tweens, counts.tweens + 2) << "the recoil only; the flash died with its enemy";
    EXPECT_TRUE(other.alive());
}

TEST_F(Shooting, RapidHitsAndShotsSettleWhereTheyShould) {
    clear_field();
    const SceneObject enemy = place_enemy({0, 1.5, 10});
    mvx::shoot();
    step(0.05);
    mvx::shoot();
    EXPECT_EQ(enemy.colour(), hit_flash) << "the second hit lights it again at once";
    step(0.05);
    // The first flash would have ended here, 0.1 s after its shot; the second hit started the fade
    // over, so red comes 0.05 s later.
    EXPECT_NE(enemy.colour(), engine::colours::red);
    step(0.05);
    EXPECT_EQ(enemy.colour(), engine::colours::red);

    // A burst: the gun is at rest 0.15 s after the last shot, not before.
    clear_field();
    for (int i = 0; i < 7; ++i) {
        mvx::shoot();
        step(0.02);
    }
    // The loop has already stepped 0.02 s past the last shot, so this makes 0.13 s and the next
    // step 0.15 s.
    step(0.11);
    EXPECT_NE(mvx::gun.position(), (Vec3{0.4, -0.3, 0.8}));
    step(0.02);
    expect_near(mvx::gun.position(), {0.4, -0.3, 0.8});
}

TEST_F(Shooting, KillingTheLastEnemyLeavesAnEmptyFieldAndTheGameGoesOn) {
    clear_field();
    place_enemy({0, 1.5, 6});
    for (int i = 0; i < 3; ++i) mvx::shoot();
    EXPECT_TRUE(mvx::enemies.empty());
    EXPECT_EQ(mvx::player_hp, 100);
    // The first draw from this seed spawns nothing, so the roster can only stay empty.
    engine::seed_random(1);
    step(1.0 / 60);
    EXPECT_TRUE(mvx::enemies.empty());
}

}  // namespace
}  // namespace mvx_test
