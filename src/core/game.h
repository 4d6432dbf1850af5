#pragma once
// The game's shared state and every operation that another file calls: every file of the game's
// rules includes this, and nothing else of the game's.

#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/hud.h"
#include "engine/math.h"
#include "engine/player.h"
#include "engine/scene.h"
#include "engine/sound.h"

namespace mvx {

// Tuning.
inline constexpr double enemy_speed = 1.5;
inline constexpr int max_enemies = 10;
inline constexpr int player_max_hp = 100;

// An enemy is its scene object, known by identity, and its hit points.
struct Enemy {
    engine::SceneObject object;
    int hp = 3;
};

// Game state: the live enemies, oldest first, and the player's hit points and score.
inline std::vector<Enemy> enemies;
inline int player_hp = player_max_hp;
inline int score = 0;

// The world the game is played in (src/world/): made at start-up, never made again.
inline engine::Sound shoot_sound;
inline engine::Player player;
inline engine::SceneObject gun;
inline engine::SceneObject ground;
inline engine::SceneObject sky;

// HUD.
// The game-over banner's red: light enough to read on its black outline also for players who
// see red as dark, and warmer than the light red of a hit enemy.
inline constexpr engine::Colour banner_red = engine::rgb(255, 100, 80);
inline engine::HudText title_text;
inline engine::HudText hp_text;
inline engine::HudText score_text;
inline engine::HudText game_over_text;

std::string hp_counter(int hp);
std::string score_counter(int score);

// Start-up (src/core/start_up.cpp) up to the frame loop; `play` runs it and then the loop, until
// the program quits.
void start_up();
int play();
// The world's part of the start-up (src/world/world.cpp): window settings, the sound, the
// player, the gun, the ground and the sky, in that order.
void set_up_world();

// Hooks (src/core/update.cpp, src/core/input.cpp).
void update();
void input(std::string_view key);
// What a game controller's buttons stand for, as the input hook hears them.
std::vector<engine::GamepadBinding> gamepad_bindings();

// The frame's rules (src/core/update.cpp) and the player's health (src/core/health.cpp).
double distance_xz(engine::Vec3 a, engine::Vec3 b);
double spawn_chance(double frame_time);
void damage_player(int amount);
void game_over();
void reset_game();

// Enemies and the gun (src/combat/).
void spawn_enemy();
void shoot();

}  // namespace mvx
