// The least an Ogre 1.12 program does to show a picture: a Root with no files, the OpenGL 3+
// renderer, a 1280x720 window of Ogre's own and one cleared frame, swapped. Its first frame is the
// floor under the game's: what the engine alone costs before the game's own start-up.
//   mvx_bare_ogre [frames]   (1 unless given; then it waits for the swap clock to end it)
// Timed from outside by bench/swap_clock.c, as the game is.

#include <Ogre.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    try {
        auto* logs = new Ogre::LogManager();
        logs->createLog("", true, false, true);
        Ogre::Root root("", "", "");
        root.loadPlugin(MVX_OGRE_PLUGIN_DIR "/RenderSystem_GL3Plus");
        root.setRenderSystem(root.getRenderSystemByName("OpenGL 3+ Rendering Subsystem"));
        root.initialise(false);
        Ogre::NameValuePairList options{{"vsync", "false"}};
        Ogre::RenderWindow* window = root.createRenderWindow("mvx_bare_ogre", 1280, 720, false, &options);
        Ogre::SceneManager* scene = root.createSceneManager();
        Ogre::Camera* camera = scene->createCamera("camera");
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(camera);
        window->addViewport(camera)->setBackgroundColour(Ogre::ColourValue(0.72f, 0.84f, 0.95f));
        for (int i = 0; i < frames; ++i) root.renderOneFrame();
        root.shutdown();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mvx_bare_ogre: %s\n", error.what());
        return 1;
    }
}
