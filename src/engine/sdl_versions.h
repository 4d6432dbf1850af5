#pragma once
// Private to src/engine: where SDL 2 and SDL 3 differ, each difference absorbed once, here. The game
// is written to SDL 2's interface and links libSDL2; where that library is sdl2-compat over SDL 3
// (Fedora, Arch, Debian after 13), the same calls do three things otherwise, and the engine meets
// each in one way for both.

#include <SDL.h>

#include <string>

#include "logic/window_fit.h"

namespace engine::detail {

// Where the window goes. SDL 3 takes a window's place as the corner of what it draws in, and as
// the window is first shown moves it there less the frame it then knows; SDL 2.26 moves the X
// window at once, less the frame it knows at that moment. So the window is sized and placed only
// once SDL knows the frame the window manager will draw round it: handed the picture's corner then,
// both make it into the same frame corner. The frame as SDL has read it off its own connection
// (its events pumped for it), or nothing while it knows none.
inline bool frame_as_sdl_knows_it(SDL_Window* window, FrameExtents& frame) {
    SDL_PumpEvents();
    return SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
           (frame.left || frame.right || frame.top || frame.bottom);
}

// A display of 8-bit colour. SDL 3 refuses it in SDL_Init ("Palettized video modes are no longer
// supported"), before any window, where SDL 2 makes the window and the renderer finds no OpenGL
// visual. Where the start-up's own connection reached the display, the renderer's words about its
// colours say more than SDL's, under both; SDL's stand where the renderer found nothing wrong, or no
// display could be reached.
inline bool renderer_says_more(bool display_reached, const std::string& renderer_failure) {
    return display_reached && !renderer_failure.empty();
}

// An audio device removed. SDL 2 names the device the game opened when it goes. SDL 3 follows the
// default device by itself from one device to the next, and names the one removed by no id of the
// game's; where none is left it plays on a device of nothing and never finds the sound server
// again. So a device removed is the game's where it names it, and, named by none, where no device
// is left.
inline bool device_gone(SDL_AudioDeviceID removed, SDL_AudioDeviceID opened) {
    return removed == opened || (removed == 0 && SDL_GetNumAudioDevices(0) == 0);
}

}  // namespace engine::detail
