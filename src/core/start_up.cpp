#include "game.h"

namespace mvx {

void start_up() {
    // Its messages begin with the program's name; its sound lies in share/morvinox/ once installed.
    engine::open_application({.name = "morvinox", .data_folder = "morvinox", .gamepad = gamepad_bindings()});
    set_up_world();

    enemies.clear();
    player_hp = player_max_hp;
    score = 0;

    // On a dark backing, as the counters are: the sky behind the title is as light as azure.
    title_text = engine::create_hud_text({.text = "MVX - MORVINOX",
                                          .x = 0,
                                          .y = 0.47,
                                          .scale = 1.2,
                                          .colour = engine::colours::azure,
                                          .background = true});
    hp_text = engine::create_hud_text(
        {.text = hp_counter(player_hp), .x = -0.87, .y = 0.45, .scale = 1.2, .background = true});
    score_text = engine::create_hud_text(
        {.text = score_counter(score), .x = -0.87, .y = 0.37, .scale = 1.2, .background = true});
    game_over_text = engine::create_hud_text(
        {.text = "", .x = 0, .y = 0, .scale = 2, .colour = banner_red, .outline = true, .enabled = false});

    engine::set_hooks(update, input);

    for (int i = 0; i < 5; ++i) spawn_enemy();

    engine::set_mouse_lock(true);
}

int play() {
    start_up();
    return engine::run();
}

}  // namespace mvx
