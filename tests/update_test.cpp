#include <vector>

#include "game_fixture.h"

namespace mvx_test {
namespace {

using Update = Game;
using engine::SceneObject;

// One enemy, one frame: where it ends and whether it struck.
TEST_F(Update, MovesStraightAtThePlayerAndStrikesInsideContactDistance) {
    struct Case {
        const char* name;
        Vec3 player, enemy;
        double frame_time;
        bool strikes;
        Vec3 after;  // where a surviving enemy stands
    };
    const Case table[] = {
        {"a step along +z", {0, 0, 0}, {0, 1, 10}, 0.1, false, {0, 1, 9.85}},
        {"height plays no part in the direction", {0, 5, 0}, {3, 1, 4}, 1, false, {2.1, 1, 2.8}},
        {"exactly 1.5 after the move does not strike", {0, 0, 0}, {0, 1, 3}, 1, false, {0, 1, 1.5}},
        {"just inside 1.5 strikes", {0, 0, 0}, {0, 1, 2.999}, 1, true, {}},
        {"on the player's point: no move, a strike", {2, 0, 2}, {2, 1, 2}, 0.1, true, {}},
        {"height plays no part in contact", {0, 40, 0}, {0, 1, 1}, 0, true, {}},
        {"a frame time of 0 moves nothing", {0, 0, 0}, {0, 1, 5}, 0, false, {0, 1, 5}},
        {"a long frame carries it through", {0, 0, 0}, {0, 1, 1.6}, 2.2, false, {0, 1, -1.7}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        clear_field();
        mvx::player_hp = 100;
        mvx::player.set_position(c.player);
        const SceneObject enemy = place_enemy(c.enemy);
        engine::seed_random(1);  // its first draw is not a spawn
        step(c.frame_time);
        EXPECT_EQ(mvx::player_hp, c.strikes ? 90 : 100);
        EXPECT_EQ(in_roster(enemy), !c.strikes);
        EXPECT_EQ(enemy.alive(), !c.strikes);
        if (!c.strikes) expect_near(enemy.position(), c.after, 1e-9);
    }
}

TEST_F(Update, SeveralContactsInOneFrameStrikeInRosterOrderUntilGameOver) {
    clear_field();
    mvx::player_hp = 30;
    const SceneObject striking[] = {place_enemy({0, 1, 1}), place_enemy({1, 1, 0}), place_enemy({0, 1, -1}),
                                    place_enemy({-1, 1, 0})};
    const SceneObject walking = place_enemy({0, 1, 10});
    const int flashes_before = engine::scene_counts().pending_destructions;
    engine::seed_random(1);
    step(0.1);
    EXPECT_EQ(mvx::player_hp, 0);
    EXPECT_EQ(engine::text(mvx::hp_text), "HP: 0");
    EXPECT_EQ(engine::scene_counts().pending_destructions - flashes_before, 3) << "one flash per strike";
    for (const SceneObject& e : striking) EXPECT_FALSE(e.alive());
    // The pass ran to its end after the fatal strike.
    EXPECT_NEAR(walking.position().z, 9.85, 1e-9);
    ASSERT_EQ(mvx::enemies.size(), 1u);
    EXPECT_TRUE(engine::enabled(mvx::game_over_text));

    // From then on everything stands still and nothing spawns.
    step(1.0 / 60, 600);
    EXPECT_NEAR(walking.position().z, 9.85, 1e-9);
    EXPECT_EQ(mvx::enemies.size(), 1u);
}

TEST_F(Update, SpawnChanceDrawsOnlyBelowTheCap) {
    const struct {
        std::size_t roster;
        bool draws;
    } table[] = {{9, true}, {10, false}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.roster);
        clear_field();
        for (std::size_t i = 0; i < c.roster; ++i) place_enemy({double(i) * 2 - 10, 1, 25});
        engine::seed_random(99);
        step(0);
        const double next = engine::random_value();
        engine::seed_random(99);
        const double first = engine::random_value();
        EXPECT_EQ(next != first, c.draws);
    }
    // A draw below 0.02 spawns exactly one, which takes its first step in the same frame.
    clear_field();
    std::uint64_t seed = 0;
    do {
        engine::seed_random(++seed);
    } while (engine::random_value() >= 0.02);
    engine::seed_random(seed);
    step(0.1);
    ASSERT_EQ(mvx::enemies.size(), 1u);
    const double distance = mvx::distance_xz(mvx::enemies[0].object.position(), mvx::player.position());
    EXPECT_GT(distance, 15 - 0.15 - 1e-9);
    EXPECT_LT(distance, 30 - 0.15 + 1e-9);
}

// Enemies come as often per second of play at any frame rate: 1.2 a second, as 0.02 a frame
// gives at 60 frames a second. A chance of 0.02 a frame at any rate would give 0.6 to 4.8.
TEST_F(Update, SpawnsAsOftenPerSecondAtAnyFrameRate) {
    constexpr double seconds = 1000, expected = 1.2 * seconds;
    for (const double fps : {30.0, 60.0, 144.0, 240.0}) {
        SCOPED_TRACE(fps);
        clear_field();
        int spawned = 0;
        for (int frame = 0; frame < int(seconds * fps); ++frame) {
            step(1 / fps);
            spawned += int(mvx::enemies.size());
            clear_field();  // the roster never fills, so every frame draws
        }
        // Three standard deviations of a count near 1200.
        EXPECT_NEAR(spawned, expected, 3 * std::sqrt(expected));
    }
}

// At 60 frames a second the rule is the plain one: a draw below 0.02 spawns.
TEST_F(Update, SpawnsOnExactlyTheDrawsBelowTwoHundredthsAtSixtyFramesASecond) {
    EXPECT_EQ(mvx::spawn_chance(1.0 / 60), 0.02);
    clear_field();
    constexpr int frames = 20000;
    engine::seed_random(7);
    std::vector<bool> spawned;
    for (int frame = 0; frame < frames; ++frame) {
        step(1.0 / 60);
        spawned.push_back(!mvx::enemies.empty());
        clear_field();
    }
    // The same generator again, by the plain rule; a spawn takes two more draws for its place.
    engine::seed_random(7);
    int spawns = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const bool spawns_now = engine::random_value() < 0.02;
        if (spawns_now) {
            engine::random_value();
            engine::random_value();
            ++spawns;
        }
        ASSERT_EQ(spawned[std::size_t(frame)], spawns_now) << "frame " << frame;
    }
    EXPECT_GT(spawns, 300);
}

// The same approach stepped at different frame rates strikes at the same moment.
TEST_F(Update, StrikesAtTheSameTimeAtAnyFrameRate) {
    for (const double fps : {30.0, 60.0, 144.0, 300.0}) {
        SCOPED_TRACE(fps);
        clear_field();
        mvx::player_hp = 100;
        const SceneObject enemy = place_enemy({0, 1, 12});
        double elapsed = 0;
        while (enemy.alive() && elapsed < 20) {
            engine::seed_random(1);
            step(1 / fps);
            elapsed += 1 / fps;
        }
        EXPECT_NEAR(elapsed, (12 - 1.5) / 1.5, 1 / fps + 1e-9);
    }
}

}  // namespace
}  // namespace mvx_test
