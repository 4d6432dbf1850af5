#pragma once
// The world the game is played in: window, shot sound, player, gun, ground and sky.

#include "engine/player.h"
#include "engine/scene.h"
#include "engine/sound.h"

namespace mvx {

inline engine::Sound shoot_sound;
inline engine::Player player;
inline engine::SceneObject gun;
inline engine::SceneObject ground;
inline engine::Sky sky;

// The world's part of the start-up: window settings, the sound, the player, the gun, the ground
// and the sky, in that order.
void set_up_world();

}  // namespace mvx
