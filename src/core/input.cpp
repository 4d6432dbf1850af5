#include "core/game.h"

namespace mvx {

// Three independent tests, in order; at most one matches any event.
void input(std::string_view key) {
    if (key == "left mouse down" && player_hp > 0) shoot();
    if (key == "escape") engine::quit();
    if (key == "r" && player_hp <= 0) reset_game();
}

}  // namespace mvx
