#include "../core/game.h"

namespace mvx {

void set_up_world() {
    engine::apply_window_settings({.title = "MVX - Morvinox",
                                   .border = true,
                                   .fullscreen = false,
                                   .exit_button = true,
                                   .frame_rate_counter = true});

    shoot_sound = engine::load_sound("Assets/shoot.wav");

    player = engine::create_player({.speed = 5, .collider = true});
    player.set_gravity(0.9);
    player.set_cursor_visible(true);
    // The contrast test holds the cursor to a ratio of 3 against sky, field and enemies.
    player.set_cursor_colour(engine::colours::azure);

    // The position is relative to the camera, so the gun follows the view.
    gun = engine::create_object({.shape = engine::Shape::cube,
                                 .colour = engine::colours::orange,
                                 .scale = {0.2, 0.1, 0.5},
                                 .position = {0.4, -0.3, 0.8},
                                 .parent = engine::Parent::camera});

    // Scale and repeat go together: doubling the scale alone would draw each tile twice as large.
    // The collider is what stops the player's fall.
    ground = engine::create_object({.shape = engine::Shape::plane,
                                    .colour = engine::tint(engine::colours::lime, -0.3),
                                    .scale = engine::Vec3::uniform(64),
                                    .texture = engine::Texture::white_tile,
                                    .texture_repeat = 64,
                                    .collider = true});

    sky = engine::create_sky();
}

}  // namespace mvx
