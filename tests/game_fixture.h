#pragma once
// The real game on the real engine in a hidden window, frames stepped by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "core/game.h"
#include "engine/app.h"
#include "engine/test_driver.h"
#include "engine/random.h"
#include "engine/scene.h"

namespace engine {
inline void PrintTo(Renderer renderer, std::ostream* out) { *out << renderer_name(renderer); }
}  // namespace engine

namespace mvx_test {

using engine::Vec3;

// How the tests play: in a hidden window of the game's own size, its frames stepped by hand.
inline constexpr engine::DriverSettings hidden_window{.width = 1280, .height = 720, .hidden = true};

// The real game opened afresh, as a player's start opens it: any application still open is closed
// first, and the next one opens as `settings` say.
inline void open_game(const engine::DriverSettings& settings = hidden_window) {
    engine::close_application();
    engine::drive_next_application(settings);
    mvx::start_up();
}

class Game : public ::testing::Test {
protected:
    void SetUp() override {
        engine::seed_random(20261215);
        open_game(driver_settings());
    }
    // How the fixture's game opens.
    virtual engine::DriverSettings driver_settings() const { return hidden_window; }
    void TearDown() override { engine::close_application(); }

    // A field with no enemies, for tests that place their own.
    static void clear_field() {
        for (const mvx::Enemy& e : mvx::enemies) engine::destroy(e.object);
        mvx::enemies.clear();
    }

    // A real spawned enemy, moved to where the test wants it.
    static engine::SceneObject place_enemy(Vec3 position) {
        mvx::spawn_enemy();
        const engine::SceneObject enemy = mvx::enemies.back().object;
        enemy.set_position(position);
        return enemy;
    }

    static void step(double frame_time, int frames = 1, bool draw = false) {
        for (int i = 0; i < frames; ++i) engine::step_frame(frame_time, draw);
    }

    static bool in_roster(engine::SceneObject object) {
        return std::ranges::any_of(mvx::enemies, [&](const mvx::Enemy& e) { return e.object == object; });
    }

    // Brings the game to its game-over state the way play does.
    static void lose() {
        mvx::player_hp = 10;
        mvx::damage_player(10);
    }
};

// The same game drawn by each of the renderer's rows in turn, forced as the display would give it.
class GameOnEachRenderer : public Game, public ::testing::WithParamInterface<engine::Renderer> {
protected:
    void SetUp() override {
        Game::SetUp();
        ASSERT_EQ(engine::renderer(), GetParam()) << "drawn by " << engine::renderer_name(engine::renderer());
    }
    engine::DriverSettings driver_settings() const override {
        engine::DriverSettings settings = hidden_window;
        settings.renderer = GetParam();
        return settings;
    }
};

inline std::string renderer_test_name(const ::testing::TestParamInfo<engine::Renderer>& info) {
    switch (info.param) {
        case engine::Renderer::gl3: return "OpenGL33";
        case engine::Renderer::gles3: return "OpenGLES30";
        case engine::Renderer::gl2: return "OpenGL21";
        case engine::Renderer::gles2: return "OpenGLES20";
        case engine::Renderer::automatic: break;
    }
    return "automatic";
}

// Runs the suite's tests on each row.
#define ON_EACH_RENDERER(suite)                                                                                       \
    INSTANTIATE_TEST_SUITE_P(Renderers, suite,                                                                        \
                             ::testing::Values(engine::Renderer::gl3, engine::Renderer::gles3, engine::Renderer::gl2, \
                                               engine::Renderer::gles2),                                              \
                             renderer_test_name)

inline void expect_near(Vec3 actual, Vec3 expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace mvx_test
