#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "game_fixture.h"

namespace mvx_test {
namespace {

using Scene = Game;
using SceneOnEachRenderer = GameOnEachRenderer;
ON_EACH_RENDERER(SceneOnEachRenderer);
using engine::SceneObject;

SceneObject box(Vec3 position, Vec3 scale = {1, 2, 1}) {
    return engine::create_object({.scale = scale, .position = position, .collider = true});
}

TEST_F(Scene, RayCastFindsTheFirstColliderWithinReach) {
    clear_field();
    const SceneObject near_box = box({0, 1, 10}), far_box = box({0, 1, 20}), edge_box = box({5, 1, 60.5});
    box({0, -1, 12});  // under the ground, where a ray through the floor would go on to
    const SceneObject player = mvx::player.object();
    struct Case {
        const char* name;
        Vec3 origin, direction;
        double reach;
        bool ignore_player;
        bool hit;
        SceneObject expected;
    };
    const Case table[] = {
        {"nearer of two in line", {0, 1, 0}, {0, 0, 1}, 60, true, true, near_box},
        {"from behind the far one", {0, 1, 30}, {0, 0, -1}, 60, true, true, far_box},
        {"ground stops a ray aimed down", {0, 1.7, 0}, {0, -0.2, 1}, 60, true, true, mvx::ground},
        {"player's own box when not ignored", {0, 1.7, 0}, {0, 0, -1}, 60, false, true, player},
        {"player ignored, open sky", {0, 1.7, 0}, {0, 1, 0}, 60, true, false, {}},
        {"a box just within reach", {5, 1, 0}, {0, 0, 1}, 60.1, true, true, edge_box},
        {"exactly at the reach counts", {5, 1, 0}, {0, 0, 1}, 60, true, true, edge_box},
        {"a box just beyond reach", {5, 1, 0}, {0, 0, 1}, 59.9, true, false, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const engine::RayHit hit = c.ignore_player ? engine::cast_ray(c.origin, c.direction, c.reach, {player})
                                                   : engine::cast_ray(c.origin, c.direction, c.reach);
        EXPECT_EQ(hit.hit, c.hit);
        if (c.hit) {
            EXPECT_EQ(hit.object, c.expected);
        }
    }
    near_box.set_enabled(false);
    EXPECT_EQ(engine::cast_ray({0, 1, 0}, {0, 0, 1}, 60, {player}).object, far_box);
}

TEST_F(Scene, TweensReachTheirTargetsAndStartFromWhereTheyStand) {
    const SceneObject object = box({0, 1, 5});
    object.tween_position({2, 1, 5}, 0.1);
    object.tween_position({2, 3, 5}, 0.1, 0.2);  // starts at 0.2, from (2, 1, 5)
    object.tween_colour({0, 0, 1, 1}, 0.05);
    step(0.05);
    EXPECT_EQ(object.colour(), (engine::Colour{0, 0, 1, 1}));
    step(0.05);
    expect_near(object.position(), {2, 1, 5});
    step(0.05, 2);
    expect_near(object.position(), {2, 1, 5});
    step(0.05);
    EXPECT_GT(object.position().y, 1);
    EXPECT_LT(object.position().y, 3);
    step(0.05);
    expect_near(object.position(), {2, 3, 5});
    EXPECT_EQ(engine::scene_counts().tweens, 0);
}

TEST_F(Scene, DestroyingCancelsTweensAndPendingDestructionAndKillsTheHandle) {
    const auto before = engine::scene_counts();
    const SceneObject object = box({0, 1, 5});
    object.tween_position({9, 9, 9}, 1);
    object.tween_colour({0, 0, 0, 1}, 1, 0.5);
    engine::destroy_after(object, 2);
    EXPECT_EQ(engine::scene_counts().tweens, before.tweens + 2);
    engine::destroy(object);
    EXPECT_FALSE(object.alive());
    EXPECT_EQ(engine::scene_counts().objects, before.objects);
    EXPECT_EQ(engine::scene_counts().tweens, before.tweens);
    EXPECT_EQ(engine::scene_counts().pending_destructions, before.pending_destructions);
    // A dead handle is harmless, even once its slot holds a new object.
    const SceneObject successor = box({1, 1, 1});
    object.set_position({5, 5, 5});
    object.tween_position({5, 5, 5}, 1);
    engine::destroy(object);
    EXPECT_TRUE(successor.alive());
    expect_near(successor.position(), {1, 1, 1});
    EXPECT_EQ(engine::cast_ray({1, 1, -5}, {0, 0, 1}, 60, {mvx::player.object()}).object, successor);
    step(3, 1, true);
}

TEST_F(Scene, DelayedDestructionHappensWhenItsTimeHasPassed) {
    const SceneObject object = box({0, 1, 5});
    engine::destroy_after(object, 0.1);
    step(1.0 / 60, 5);
    EXPECT_TRUE(object.alive());
    step(1.0 / 60);
    EXPECT_FALSE(object.alive());
    EXPECT_EQ(engine::scene_counts().pending_destructions, 0);
}

// The floor's tiles, down a column of the view: near the player each seam that crosses it is a
// crisp line, fully dark at its middle and narrow against the tile; far off, where a pixel spans
// most of a tile, the column is the tiles' average, which stays put as the player walks, with no
// seam flickering through it as it would on a floor drawn without antialiasing.
// In pixels of the view, whatever share of the window it is drawn at.
void expect_crisp_seams_near_and_an_even_floor_far(double view_scale = 1) {
    for (const mvx::Enemy& e : mvx::enemies) engine::destroy(e.object);
    mvx::enemies.clear();
    mvx::gun.set_enabled(false);
    engine::hold_view_scale(view_scale);
    engine::step_frame(0, true);
    const engine::Image frame = engine::capture_view();
    ASSERT_EQ(frame.height, std::lround(720 * view_scale));
    const int w = frame.width, h = frame.height, column = w / 2 + 60;
    std::vector<int> near;
    for (int y = h - 1; y > h * 3 / 4; --y) near.push_back(frame.at(column, y, 1));
    const int tile = *std::ranges::max_element(near);
    ASSERT_GT(tile, 100) << "the floor is drawn";
    int seams = 0, seam_pixels = 0, edge_pixels = 0;
    for (std::size_t i = 0; i < near.size(); ++i) {
        const bool dark = near[i] < tile * 0.75;
        seam_pixels += dark;
        seams += dark && (i == 0 || near[i - 1] >= tile * 0.75);
        edge_pixels += !dark && near[i] < tile * 0.95;
    }
    EXPECT_GE(seams, 2) << "seams fully dark at their middle near the player";
    EXPECT_LE(edge_pixels, 2 * seams) << "with an edge of one pixel at most on either side";
    EXPECT_LT(seam_pixels * 8, int(near.size())) << "and narrow: a sixteenth of a tile";

    mvx::player.set_position({0, 0, 0.37});
    engine::step_frame(0, true);
    const engine::Image walked = engine::capture_view();
    int worst = 0;
    for (int y = h / 2 + 29; y <= h / 2 + 33; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x)
            worst = std::max(worst, std::abs(frame.at(x, y, 1) - walked.at(x, y, 1)));
    EXPECT_LT(worst, tile * 0.12) << "far off, a step changes the floor's shade by little";
}

TEST_P(SceneOnEachRenderer, TheFloorsSeamsAreCrispNearAndEvenFar) { expect_crisp_seams_near_and_an_even_floor_far(); }

// A view drawn smaller than the window antialiases its seams for its own pixels.
TEST_P(SceneOnEachRenderer, TheFloorsSeamsAreCrispNearAndEvenFarInAViewDrawnSmaller) {
    expect_crisp_seams_near_and_an_even_floor_far(0.5);
}

// OpenGL ES 2.0 without derivatives, as on some Mali boards: the footprint comes from the
// floor's geometry, and the floor must look the same.
class SceneWithoutDerivatives : public Game {
protected:
    engine::DriverSettings driver_settings() const override {
        engine::DriverSettings settings = hidden_window;
        settings.renderer = engine::Renderer::gles2;
        settings.derivatives = false;
        return settings;
    }
};

TEST_F(SceneWithoutDerivatives, TheFloorsSeamsAreCrispNearAndEvenFar) {
    expect_crisp_seams_near_and_an_even_floor_far();
}

}  // namespace
}  // namespace mvx_test
