/*
 * Words the HUD counters in one place for start-up, play and restart.
 */
#include "game.h"

namespace mvx {

std::string hp_counter(int hp) { return "HP: " + std::to_string(hp); }
std::string score_counter(int score) { return "SCORE: " + std::to_string(score); }

}  // namespace mvx
