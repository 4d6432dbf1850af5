#include "game_fixture.h"

namespace mvx_test {
namespace {

using Controller = Game;

TEST_F(Controller, WalksAtItsSpeedRelativeToItsHeading) {
    clear_field();
    const struct {
        const char* key;
        double heading;
        Vec3 direction;
    } table[] = {
        {"w", 0, {0, 0, 1}},  {"s", 0, {0, 0, -1}},    {"d", 0, {1, 0, 0}},       {"a", 0, {-1, 0, 0}},
        {"w", 90, {1, 0, 0}}, {"up", 180, {0, 0, -1}}, {"right", 90, {0, 0, -1}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.heading));
        mvx::player.set_position({0, 0, 0});
        engine::turn(mvx::player, c.heading, 0);
        engine::inject_input(c.key);
        step(0.1, 10);
        engine::inject_input(std::string(c.key) + " up");
        step(0.1);
        expect_near(mvx::player.position(), c.direction * 5.0, 1e-6);
    }
}

TEST_F(Controller, MouseLookTurnsAndClampsThePitch) {
    engine::inject_mouse_motion(100, 0);
    step(1.0 / 60);
    EXPECT_GT(engine::heading(mvx::player), 0) << "moving the mouse right turns right";
    const Vec3 forward = mvx::player.camera_forward();
    EXPECT_GT(forward.x, 0);
    engine::inject_mouse_motion(0, -100000);
    step(1.0 / 60);
    EXPECT_LT(engine::pitch(mvx::player), 90);
    EXPECT_GT(mvx::player.camera_forward().y, 0.99);
}

TEST_F(Controller, SwitchedOffItNeitherWalksNorTurns) {
    mvx::player.set_enabled(false);
    engine::inject_input("w");
    engine::inject_mouse_motion(300, 50);
    step(0.1, 5);
    expect_near(mvx::player.position(), {0, 0, 0});
    EXPECT_EQ(engine::heading(mvx::player), 0);
    EXPECT_EQ(engine::pitch(mvx::player), 0);
}

TEST_F(Controller, FallsOntoTheGroundAndIsStoppedAtItsEdge) {
    engine::turn(mvx::player, 37, 0);
    mvx::player.set_position({0, 1, 0});
    EXPECT_EQ(engine::heading(mvx::player), 37) << "moving does not turn";
    step(1.0 / 60);
    EXPECT_LT(mvx::player.position().y, 1);
    EXPECT_GT(mvx::player.position().y, 0);
    step(1.0 / 60, 120);
    EXPECT_NEAR(mvx::player.position().y, 0, 1e-9);

    clear_field();
    engine::turn(mvx::player, 90, 0);
    mvx::player.set_position({30, 0, 0});
    engine::inject_input("w");
    step(0.1, 20);
    EXPECT_LE(mvx::player.position().x, 32);
    EXPECT_GT(mvx::player.position().x, 31);
    EXPECT_NEAR(mvx::player.position().y, 0, 1e-9);
}

TEST_F(Controller, GunKeepsItsPlaceInTheViewWhileTurning) {
    engine::turn(mvx::player, 123, -20);
    step(1.0 / 60);
    expect_near(mvx::gun.position(), {0.4, -0.3, 0.8});
    const Vec3 camera = mvx::player.camera_position();
    const Vec3 gun = mvx::gun.world_position();
    EXPECT_NEAR((gun - camera).length(), std::sqrt(0.4 * 0.4 + 0.3 * 0.3 + 0.8 * 0.8), 1e-5);
}

}  // namespace
}  // namespace mvx_test
