#pragma once
// Private to src/engine: what the engine and its test driver both name, and the test driver's face
// (engine/test_driver.h) gives its users: the renderers' rows, and how the next application is to
// open where a player's would open as the desktop has it.

namespace engine {

// The ways the engine can draw, best first; each is tried in turn on what the display offers.
enum class Renderer {
    automatic,  // the first of the rows below that the display offers
    gl3,        // OpenGL 3.3 core or later, through Ogre's OpenGL 3+ renderer
    gles3,      // OpenGL ES 3.0 or later, through Ogre's OpenGL ES 2.x renderer
    gl2,        // OpenGL 2.1 or a later compatibility context, through Ogre's OpenGL renderer
    gles2,      // OpenGL ES 2.0, through Ogre's OpenGL ES 2.x renderer
};

struct DriverSettings {
    // The window's size in pixels; 0 by 0 is the desktop's own, as a player gets it.
    int width = 0;
    int height = 0;
    bool hidden = false;  // never mapped: the frames are drawn and read back, never shown
    bool vsync = true;
    // Frames no faster than the display refreshes, vsync or not; benchmarks turn it off.
    bool paced = true;
    Renderer renderer = Renderer::automatic;
    // false draws as a driver without screen-space derivatives in its shaders would (only OpenGL
    // ES 2.0 may lack them).
    bool derivatives = true;
};

}  // namespace engine
