#include "game_fixture.h"

namespace mvx_test {
namespace {

using Health = Game;
using HealthOnEachRenderer = GameOnEachRenderer;
ON_EACH_RENDERER(HealthOnEachRenderer);

TEST_F(Health, TenStrikesEndAGameBegunWithFullHealth) {
    for (int strike = 1; strike <= 10; ++strike) {
        EXPECT_FALSE(engine::enabled(mvx::game_over_text));
        mvx::damage_player(10);
        EXPECT_EQ(mvx::player_hp, 100 - 10 * strike);
        EXPECT_EQ(engine::text(mvx::hp_text), mvx::hp_counter(100 - 10 * strike));
    }
    EXPECT_EQ(engine::text(mvx::hp_text), "HP: 0");
    EXPECT_TRUE(engine::enabled(mvx::game_over_text));
    EXPECT_EQ(engine::text(mvx::game_over_text), "GAME OVER\nPRESS R TO RESTART");
    EXPECT_FALSE(engine::mouse_locked());
    EXPECT_FALSE(engine::enabled(mvx::player));
}

TEST_F(Health, DamageInGameOverChangesNothing) {
    lose();
    const auto counts = engine::scene_counts();
    mvx::game_over_text.set_text("kept");
    mvx::damage_player(10);
    mvx::damage_player(1000);
    EXPECT_EQ(mvx::player_hp, 0);
    EXPECT_EQ(engine::text(mvx::game_over_text), "kept") << "no second game over";
    EXPECT_EQ(engine::scene_counts().objects, counts.objects) << "no flash";
}

TEST_F(Health, AnOverkillLeavesHitPointsAtZero) {
    mvx::player_hp = 5;
    mvx::damage_player(10);
    EXPECT_EQ(mvx::player_hp, 0);
    EXPECT_EQ(engine::text(mvx::hp_text), "HP: -5") << "the fatal strike's own counter write";
}

TEST_F(Health, EachFlashGoesOneTenthOfASecondAfterItCameInEitherStateAndAcrossARestart) {
    // Flashes are the only objects that wait for a delayed destruction.
    const auto flashes = [] { return engine::scene_counts().pending_destructions; };
    const int objects = engine::scene_counts().objects;
    mvx::damage_player(10);
    EXPECT_EQ(engine::scene_counts().objects, objects + 1);
    step(0.05);
    mvx::damage_player(10);  // overlapping flashes, each on its own clock
    EXPECT_EQ(flashes(), 2);
    step(0.05);
    EXPECT_EQ(flashes(), 1);
    step(0.05);
    EXPECT_EQ(flashes(), 0);

    // The fatal strike's flash goes in game over, and across a restart straight after it.
    mvx::player_hp = 10;
    mvx::damage_player(10);
    step(0.04);
    EXPECT_EQ(flashes(), 1);
    mvx::reset_game();
    step(0.04);
    EXPECT_EQ(flashes(), 1);
    const int with_flash = engine::scene_counts().objects;
    step(0.03);
    EXPECT_EQ(flashes(), 0);
    EXPECT_EQ(engine::scene_counts().objects, with_flash - 1);
}

TEST_F(Health, RestartBeginsAnEmptyGameWhereThePlayerStoodLooking) {
    engine::turn(mvx::player, 75, 10);
    mvx::score = 7;
    const std::vector<mvx::Enemy> field = mvx::enemies;
    lose();
    mvx::reset_game();
    EXPECT_TRUE(mvx::enemies.empty());
    for (const mvx::Enemy& e : field) EXPECT_FALSE(e.object.alive());
    EXPECT_EQ(mvx::player_hp, 100);
    EXPECT_EQ(mvx::score, 0);
    EXPECT_EQ(engine::text(mvx::hp_text), "HP: 100");
    EXPECT_EQ(engine::text(mvx::score_text), "SCORE: 0");
    EXPECT_FALSE(engine::enabled(mvx::game_over_text));
    EXPECT_EQ(engine::text(mvx::game_over_text), "GAME OVER\nPRESS R TO RESTART") << "only hidden";
    EXPECT_TRUE(engine::mouse_locked());
    EXPECT_TRUE(engine::enabled(mvx::player));
    expect_near(mvx::player.position(), {0, 1, 0});
    EXPECT_EQ(engine::heading(mvx::player), 75);
    EXPECT_EQ(engine::pitch(mvx::player), 10);

    // A second game over shows the same banner again.
    lose();
    EXPECT_TRUE(engine::enabled(mvx::game_over_text));
    EXPECT_EQ(engine::text(mvx::game_over_text), "GAME OVER\nPRESS R TO RESTART");
}

// The banner's own light red, warmer than a hit enemy's (whose green and blue are alike), and
// brighter than any lit face of an enemy.
bool banner_letter(int r, int g, int b) { return r >= 235 && g >= 85 && g <= 115 && b >= 65 && b <= 95 && g > b + 8; }

// Rows of the frame that hold red banner text, grouped into bands.
int red_text_bands(const engine::Image& frame, int x0, int x1, int y0, int y1) {
    int bands = 0;
    bool inside = false;
    for (int y = y0; y < y1; ++y) {
        int red = 0;
        for (int x = x0; x < x1; ++x)
            red += banner_letter(frame.at(x, y, 0), frame.at(x, y, 1), frame.at(x, y, 2)) ? 1 : 0;
        if (red > 3 && !inside) ++bands;
        inside = red > 3;
    }
    return bands;
}

TEST_P(HealthOnEachRenderer, TheFlashCoversTheViewAndTheBannerReadsTwoLinesAtTheCentre) {
    clear_field();
    mvx::gun.set_enabled(false);
    step(0, 1, true);
    const engine::Image before = engine::capture_frame();
    mvx::player_hp = 10;
    mvx::damage_player(10);
    step(0, 1, true);
    const engine::Image flashed = engine::capture_frame();
    const int w = flashed.width, h = flashed.height;
    for (const auto& [x, y] :
         {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}, {w / 3, h / 3}, {w / 2, h - 50}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_GT(flashed.at(x, y, 0) - flashed.at(x, y, 2), before.at(x, y, 0) - before.at(x, y, 2) + 40);
    }
    step(0.1, 1, true);
    const engine::Image banner = engine::capture_frame();
    EXPECT_EQ(red_text_bands(banner, w / 3, w * 2 / 3, h / 3, h * 2 / 3), 2);
    EXPECT_EQ(red_text_bands(banner, 0, w, 0, h / 3), 0);
    EXPECT_EQ(red_text_bands(banner, 0, w, h * 2 / 3, h), 0);
    int cursor = 0;  // the azure aiming cursor is gone while the controller is off
    for (int y = h / 2 - 12; y < h / 2 + 12; ++y)
        for (int x = w / 2 - 12; x < w / 2 + 12; ++x)
            cursor += banner.at(x, y, 2) > 200 && banner.at(x, y, 0) < 60 ? 1 : 0;
    EXPECT_EQ(cursor, 0);
}

// Red enemies stand behind the red banner: the letters must still stand out. Right around them
// the outline is dark; without it, there would be the enemies' own red.
TEST_P(HealthOnEachRenderer, TheBannerReadsOverAWallOfRedEnemies) {
    clear_field();
    mvx::gun.set_enabled(false);
    for (int x = -5; x <= 5; ++x) place_enemy({double(x), 1, 3});
    lose();
    engine::turn(mvx::player, 0, -10);  // the wall fills the middle of the view
    step(0.2, 2, true);                 // the fatal strike's flash is gone
    const engine::Image frame = engine::capture_frame();
    const int w = frame.width, h = frame.height;
    const auto letter = [&](int x, int y) {
        return banner_letter(frame.at(x, y, 0), frame.at(x, y, 1), frame.at(x, y, 2));
    };
    const auto letter_within = [&](int x, int y, int reach) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (letter(x + dx, y + dy)) return true;
        return false;
    };
    long letters = 0, ring = 0, ring_red = 0, wall = 0, wall_red = 0;
    for (int y = h / 3; y < h * 2 / 3; ++y)
        for (int x = w / 6; x < w * 5 / 6; ++x) {
            if (letter(x, y)) {
                ++letters;
            } else if (letter_within(x, y, 2)) {
                ++ring;
                ring_red += frame.at(x, y, 0);
            } else if (!letter_within(x, y, 8)) {
                ++wall;
                wall_red += frame.at(x, y, 0);
            }
        }
    ASSERT_GT(letters, 1000) << "the banner shows";
    ASSERT_GT(wall, 10000);
    EXPECT_GT(wall_red / wall, 100) << "the enemies stand behind the banner";
    EXPECT_LT(double(ring_red) / double(ring), 0.5 * double(wall_red) / double(wall))
        << "just around the letters, the red is dimmed to half the enemies' at least";
}

}  // namespace
}  // namespace mvx_test
