#pragma once
// How many threads Mesa's software renderer (llvmpipe) draws with. It starts one for each
// processor, and each frame wakes them all: on a machine of many processors a frame of a desktop's
// size is shared out so thinly that waking and gathering the threads costs more than the drawing
// they share. Plain logic: the start-up asks it with the largest screen the window may cover.

namespace engine {

// Enough threads to draw a frame as large as `largest_screen_pixels` (the largest monitor, where
// the window may go full screen) in a fraction of a refresh, two at the least, and never more than
// the `processors` the game may run on: one for each half a million pixels. At 1280x720 that is
// two, at 1920x1080 five, and at 3840x2160 seventeen, as many as most machines have.
int software_renderer_threads(long long largest_screen_pixels, int processors);

}  // namespace engine
