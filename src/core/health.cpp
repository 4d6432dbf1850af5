#include "game.h"

namespace mvx {

void damage_player(int amount) {
    // The pass in update goes on after a fatal strike; later strikes end here, so game_over does
    // not run again.
    if (player_hp <= 0) return;
    player_hp -= amount;
    hp_text.set_text(hp_counter(player_hp));

    const engine::SceneObject flash = engine::create_object({.shape = engine::Shape::quad,
                                                             .colour = engine::rgb(255, 0, 0, 100),
                                                             .scale = engine::Vec3::uniform(2),
                                                             .parent = engine::Parent::hud});
    engine::destroy_after(flash, 0.1);

    if (player_hp <= 0) game_over();
}

void game_over() {
    player_hp = 0;
    game_over_text.set_text("GAME OVER\nPRESS R TO RESTART");
    game_over_text.set_enabled(true);
    engine::set_mouse_lock(false);
    player.set_enabled(false);
}

void reset_game() {
    // Destroyed before the clear, which drops the roster's handles to them.
    for (const Enemy& enemy : enemies) engine::destroy(enemy.object);
    enemies.clear();
    player.set_enabled(true);
    player.set_position({0, 1, 0});
    player_hp = player_max_hp;
    score = 0;
    hp_text.set_text(hp_counter(player_hp));
    score_text.set_text(score_counter(score));
    game_over_text.set_enabled(false);
    engine::set_mouse_lock(true);
}

}  // namespace mvx
