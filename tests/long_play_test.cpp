// Hours of simulated play with random frame times, stalls and input, checking the game's
// invariants after every frame. MVX_SEED and MVX_FRAMES choose the run; a failure names the
// seed and frame that reproduce it.

#include <cstdlib>
#include <deque>
#include <random>
#include <set>
#include <sstream>

#include "engine/hud.h"
#include "game_fixture.h"

namespace mvx_test {
namespace {

// An unset or empty variable gives the fallback. Text that does not begin with a number reads as
// 0, so MVX_FRAMES=abc plays no frames and fails the closing checks.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

class LongPlay : public Game {
protected:
    // The seed must be set before start_up() fills the field, so the fixture must not start a game
    // first.
    void SetUp() override {}  // the run seeds the game itself
};

// Everything that must hold between frames; an empty answer means all is well.
std::string broken_invariant(int kills, int object_bound, int tween_bound) {
    std::ostringstream why;
    if (mvx::player_hp < 0 || mvx::player_hp > 100 || mvx::player_hp % 10 != 0) why << "hp " << mvx::player_hp << "; ";
    if (engine::text(mvx::hp_text) != mvx::hp_counter(mvx::player_hp))
        why << "HP counter '" << engine::text(mvx::hp_text) << "'; ";
    if (engine::text(mvx::score_text) != mvx::score_counter(mvx::score))
        why << "score counter '" << engine::text(mvx::score_text) << "'; ";
    if (mvx::score != kills) why << "score " << mvx::score << " after " << kills << " kills; ";
    if (mvx::enemies.size() > 10) why << mvx::enemies.size() << " enemies; ";
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    for (const mvx::Enemy& e : mvx::enemies) {
        if (!e.object.alive()) why << "a dead enemy in the roster; ";
        if (!seen.insert({e.object.slot, e.object.generation}).second) why << "an enemy twice; ";
        if (e.hp < 1 || e.hp > 3) why << "enemy hp " << e.hp << "; ";
        if (e.object.position().y != 1) why << "enemy height " << e.object.position().y << "; ";
    }
    const engine::SceneCounts counts = engine::scene_counts();
    if (counts.objects > object_bound) why << counts.objects << " objects; ";
    if (counts.tweens > tween_bound) why << counts.tweens << " tweens; ";
    if (counts.pending_destructions > 10) why << counts.pending_destructions << " pending destructions; ";
    if ((mvx::player_hp > 0) == engine::enabled(mvx::game_over_text))
        why << "banner shown " << engine::enabled(mvx::game_over_text) << "; ";
    return why.str();
}

TEST_F(LongPlay, RandomPlayKeepsEveryInvariant) {
    const std::uint64_t seed = env_number("MVX_SEED", std::random_device{}());
    const std::uint64_t frames = env_number("MVX_FRAMES", 1'000'000);
    std::printf("long play: seed %llu, %llu frames (MVX_SEED=%llu reproduces it)\n", (unsigned long long)seed,
                (unsigned long long)frames, (unsigned long long)seed);
    engine::seed_random(seed);
    open_game();
    const int world_objects = engine::scene_counts().objects - int(mvx::enemies.size());

    std::mt19937_64 chance(seed ^ 0x9e3779b97f4a7c15ull);
    auto roll = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(chance) < p; };
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(chance); };
    const char* other_events[] = {"w",
                                  "w up",
                                  "a",
                                  "a up",
                                  "s",
                                  "s up",
                                  "d",
                                  "d up",
                                  "up",
                                  "up up",
                                  "space",
                                  "left mouse up",
                                  "right mouse down",
                                  "R",
                                  "Escape",
                                  "q",
                                  "scroll up"};

    int kills = 0, game_overs = 0, restarts = 0, paused_frames = 0;
    bool focused = true, minimised = false;
    std::vector<Vec3> held;  // where the enemies stood when a paused frame began
    double clock = 0;
    std::deque<double> recent_shots;  // engine times of shots whose recoil may still run
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        // Now and then the player leaves the window, and comes back; clicks on the window
        // while away reach the game only through the engine, which holds them back.
        if (!focused || minimised) {
            if (roll(0.01)) {
                if (!focused) engine::inject_focus(focused = true);
                if (minimised) engine::inject_minimised(minimised = false);
            }
        } else if (roll(0.0005)) {
            if (roll(0.5))
                engine::inject_focus(focused = false);
            else
                engine::inject_minimised(minimised = true);
        }
        const bool away = engine::paused();
        // Left of the Exit button, which a free pointer may press.
        if (away && roll(0.05)) engine::inject_click(pick(0, 1000), pick(0, 719));
        // Input between frames.
        int clicks = !away && roll(0.05) ? 1 : 0;
        if (!away && roll(0.004)) clicks += pick(2, 20);
        for (int i = 0; i < clicks; ++i) {
            const bool playing = mvx::player_hp > 0;
            const std::size_t before = mvx::enemies.size();
            mvx::input("left mouse down");
            if (playing) recent_shots.push_back(clock);
            kills += int(before - mvx::enemies.size());
        }
        if (roll(0.02)) mvx::input(other_events[pick(0, int(std::size(other_events)) - 1)]);
        if (roll(0.02)) engine::inject_input(other_events[pick(0, 9)]);
        if (roll(0.1)) engine::inject_mouse_motion(pick(-60, 60), pick(-20, 20));
        if (roll(0.003)) {
            const bool over = mvx::player_hp <= 0;
            mvx::input("r");
            if (over) {
                kills = 0;
                ++restarts;
            }
        }

        // One frame: mostly ordinary, now and then a stall.
        double dt = std::uniform_real_distribution<double>(0, 0.25)(chance);
        if (roll(0.01)) dt = 0;
        if (roll(0.0005)) dt = std::uniform_real_distribution<double>(0.25, 5)(chance);
        const bool was_playing = mvx::player_hp > 0;
        const bool paused = engine::paused();  // a restart while away pauses at once
        if (paused) {
            held.clear();
            for (const mvx::Enemy& e : mvx::enemies) held.push_back(e.object.position());
        }
        const int hp_before = mvx::player_hp, score_before = mvx::score;
        engine::step_frame(dt, frame % 50'000 == 0);
        if (engine::paused() != paused) {
            ASSERT_TRUE(false) << "seed " << seed << ", frame " << frame << ": a frame changed whether it is paused";
        } else if (paused) {
            ++paused_frames;
            bool same = held.size() == mvx::enemies.size() && mvx::player_hp == hp_before && mvx::score == score_before;
            for (std::size_t i = 0; same && i < held.size(); ++i)
                same = held[i].x == mvx::enemies[i].object.position().x &&
                       held[i].z == mvx::enemies[i].object.position().z;
            ASSERT_TRUE(same) << "seed " << seed << ", frame " << frame << ": the game moved while paused";
        } else {
            clock += dt;
        }
        if (was_playing && mvx::player_hp <= 0) ++game_overs;
        while (!recent_shots.empty() && recent_shots.front() < clock - 0.15 - 1e-6) recent_shots.pop_front();

        const int tween_bound = 2 * int(recent_shots.size()) + int(mvx::enemies.size()) + 10;
        const int object_bound = world_objects + 10 + engine::scene_counts().pending_destructions;
        const std::string why = broken_invariant(kills, object_bound, tween_bound);
        ASSERT_TRUE(why.empty()) << "seed " << seed << ", frame " << frame << ": " << why;
        ASSERT_FALSE(engine::quit_requested()) << "seed " << seed << ", frame " << frame;
    }
    std::printf("long play: %.0f s of play, %d game overs, %d restarts, %d frames paused\n", clock, game_overs,
                restarts, paused_frames);
    EXPECT_GT(game_overs, 0);
    EXPECT_GT(paused_frames, 0);
    EXPECT_GT(restarts, 0);
}

}  // namespace
}  // namespace mvx_test
