// Micro-benchmarks of the game's per-frame work on the real engine, in a hidden window.
//
// Each measured call is timed on its own (manual time), so the set-up every iteration needs
// (re-seeding, re-placing, clearing tweens) stays out of the figures. The "allocs" counter is
// the number of heap allocations per measured call; "clock_overhead" shows what timing a call
// on its own adds to every figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "alloc_counter.h"
#include "core/game.h"
#include "engine/app.h"
#include "engine/test_driver.h"
#include "engine/random.h"
#include "engine/scene.h"

namespace {

using clock_type = std::chrono::steady_clock;
using engine::Vec3;

// Far enough that no enemy reaches striking range (1.5) in any run of these benchmarks.
constexpr double far_away = 25;
// Small enough that an enemy walks a few millimetres between two re-placings.
constexpr double tiny_frame_time = 1e-6;
constexpr int replace_every = 1024;

std::uint64_t no_spawn_seed = 0;

// A seed whose first draw keeps update's spawn roll (< 0.02) from firing.
std::uint64_t find_no_spawn_seed() {
    for (std::uint64_t seed = 1;; ++seed) {
        engine::seed_random(seed);
        if (engine::random_value() >= 0.02) return seed;
    }
}

void clear_field() {
    for (const mvx::Enemy& e : mvx::enemies) engine::destroy(e.object);
    mvx::enemies.clear();
}

// Runs a frame without the game's hooks, so tweens and delayed destructions finish and
// frame_time() takes the given value, while the game itself does nothing.
void settle(double frame_time) { engine::step_frame(frame_time, false); }

// Enemies on a circle around the player, all far away.
void place_ring() {
    const Vec3 centre = mvx::player.position();
    const std::size_t n = mvx::enemies.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * double(i) / double(n);
        mvx::enemies[i].object.set_position({centre.x + far_away * std::sin(a), 1, centre.z + far_away * std::cos(a)});
    }
}

void fill_roster(int n) {
    clear_field();
    for (int i = 0; i < n; ++i) mvx::spawn_enemy();
    place_ring();
}

template <class F>
void timed(benchmark::State& state, std::uint64_t& allocs, F&& body) {
    const std::uint64_t a0 = mvx_bench::allocations_so_far();
    const auto t0 = clock_type::now();
    body();
    const auto t1 = clock_type::now();
    allocs += mvx_bench::allocations_so_far() - a0;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
}

void report_allocs(benchmark::State& state, std::uint64_t allocs) {
    state.counters["allocs"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
}

void BM_clock_overhead(benchmark::State& state) {
    std::uint64_t allocs = 0;
    for (auto _ : state) timed(state, allocs, [] {});
    report_allocs(state, allocs);
}
BENCHMARK(BM_clock_overhead)->UseManualTime();

void BM_update(benchmark::State& state) {
    const int n = int(state.range(0));
    fill_roster(n);
    settle(tiny_frame_time);
    const bool rolls_for_spawn = n < mvx::max_enemies;
    std::uint64_t allocs = 0, i = 0;
    for (auto _ : state) {
        if (++i % replace_every == 0) place_ring();
        if (rolls_for_spawn) engine::seed_random(no_spawn_seed);
        timed(state, allocs, [] { mvx::update(); });
    }
    report_allocs(state, allocs);
    if (int(mvx::enemies.size()) != n || mvx::player_hp != mvx::player_max_hp)
        state.SkipWithError("an enemy spawned or struck during the run");
    clear_field();
}
BENCHMARK(BM_update)->UseManualTime()->Arg(1)->Arg(5)->Arg(10);

void BM_spawn_enemy(benchmark::State& state) {
    clear_field();
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        timed(state, allocs, [] { mvx::spawn_enemy(); });
        clear_field();
    }
    report_allocs(state, allocs);
}
BENCHMARK(BM_spawn_enemy)->UseManualTime();

// The player looks along +z from the start point; these put an enemy in the sights or not.
engine::SceneObject enemy_in_sights(int hp) {
    mvx::spawn_enemy();
    mvx::Enemy& e = mvx::enemies.back();
    e.hp = hp;
    const Vec3 eye = mvx::player.camera_position();
    const Vec3 ahead = mvx::player.camera_forward();
    e.object.set_position({eye.x + ahead.x * 10, 1, eye.z + ahead.z * 10});
    return e.object;
}

// One shot per iteration, timed alone, with a frame between shots so the recoil settles.
void time_each_shot(benchmark::State& state) {
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        timed(state, allocs, [] { mvx::shoot(); });
        settle(1);
    }
    report_allocs(state, allocs);
}

void BM_shoot_miss(benchmark::State& state) {
    fill_roster(mvx::max_enemies);
    // Nothing ahead: the ring's enemy on the line of sight goes behind the player.
    const Vec3 p = mvx::player.position();
    for (mvx::Enemy& e : mvx::enemies) e.object.set_position({p.x + far_away, 1, p.z - far_away});
    settle(1);
    time_each_shot(state);
    if (mvx::score != 0) state.SkipWithError("the miss hit something");
    clear_field();
}
BENCHMARK(BM_shoot_miss)->UseManualTime();

void BM_shoot_hit(benchmark::State& state) {
    clear_field();
    enemy_in_sights(1 << 30);
    settle(1);
    time_each_shot(state);
    if (mvx::enemies.size() != 1) state.SkipWithError("the hit did not stay a hit");
    clear_field();
}
BENCHMARK(BM_shoot_hit)->UseManualTime();

void BM_shoot_kill(benchmark::State& state) {
    clear_field();
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        enemy_in_sights(1);
        timed(state, allocs, [] { mvx::shoot(); });
        settle(1);
    }
    report_allocs(state, allocs);
    if (!mvx::enemies.empty()) state.SkipWithError("the shot did not kill");
    mvx::score = 0;
}
BENCHMARK(BM_shoot_kill)->UseManualTime();

void BM_cast_ray(benchmark::State& state) {
    fill_roster(mvx::max_enemies);
    enemy_in_sights(3);  // the eleventh: something for the ray to find, besides the ground
    const Vec3 eye = mvx::player.camera_position();
    const Vec3 ahead = mvx::player.camera_forward();
    const engine::SceneObject body = mvx::player.object();
    std::uint64_t allocs = 0;
    bool hit = true;
    for (auto _ : state) {
        timed(state, allocs, [&] {
            const engine::RayHit h = engine::cast_ray(eye, ahead, 60, {body});
            benchmark::DoNotOptimize(h);
            hit = hit && h.hit;
        });
    }
    report_allocs(state, allocs);
    if (!hit) state.SkipWithError("the ray missed");
    clear_field();
}
BENCHMARK(BM_cast_ray)->UseManualTime();

// A whole frame as the loop runs it, the drawing included, with ten enemies walking in: what a
// steady frame allocates, Ogre's own allocations included (the GL driver's plain mallocs are not
// counted). The first frame that draws a new enemy loads its material; it is drawn before.
void BM_frame(benchmark::State& state) {
    fill_roster(mvx::max_enemies);
    engine::step_frame(tiny_frame_time);
    std::uint64_t allocs = 0, i = 0;
    for (auto _ : state) {
        if (++i % replace_every == 0) place_ring();
        timed(state, allocs, [] { engine::step_frame(tiny_frame_time); });
    }
    report_allocs(state, allocs);
    if (int(mvx::enemies.size()) != mvx::max_enemies || mvx::player_hp != mvx::player_max_hp)
        state.SkipWithError("an enemy went or struck during the run");
    clear_field();
}
BENCHMARK(BM_frame)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        engine::seed_random(20261215);
        engine::drive_next_application({.width = 1280, .height = 720, .hidden = true});
        mvx::start_up();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mvx_game_bench: %s\n", error.what());
        return 1;
    }
    // The benchmarks call the game's functions themselves; frames they step must not.
    engine::set_hooks(nullptr, nullptr);
    no_spawn_seed = find_no_spawn_seed();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    clear_field();
    engine::close_application();
    return 0;
}
