#pragma once
// The game's shared state and every operation that other files call.

#include <string>
#include <string_view>
#include <vector>

#include "../combat/combat.h"
#include "engine/app.h"
#include "engine/hud.h"
#include "engine/math.h"

namespace mvx {

// Tuning.
inline constexpr double enemy_speed = 1.5;
inline constexpr int max_enemies = 10;
inline constexpr int player_max_hp = 100;

// Game state: the live enemies, oldest first, and the player's hit points and score.
inline std::vector<Enemy> enemies;
inline int player_hp = player_max_hp;
inline int score = 0;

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

// Start-up up to the frame loop; `play` runs it and then the loop, until the program quits.
void start_up();
int play();

// Hooks.
void update();
void input(std::string_view key);
// What a game controller's buttons stand for, as the input hook hears them.
std::vector<engine::GamepadBinding> gamepad_bindings();

double distance_xz(engine::Vec3 a, engine::Vec3 b);
double spawn_chance(double frame_time);
void damage_player(int amount);
void game_over();
void reset_game();

}  // namespace mvx
