// The game's scene drawn with plain Ogre, set up the way OgreBites' ApplicationContext does by
// default: every plugin of the system's plugins.cfg, the default resources.cfg, the shader
// generator, SDL input. It is the yardstick the game's own engine layer is measured against.
//   mvx_reference_scene [frames]   (2000 unless given)

#include <Bites/OgreApplicationContext.h>
#include <Bites/OgreTrays.h>
#include <Ogre.h>
#include <Overlay/OgreOverlay.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayManager.h>
#include <Overlay/OgreTextAreaOverlayElement.h>

#include <cstdio>
#include <exception>

#include "frame_stats.h"

namespace {

class ReferenceScene : public OgreBites::ApplicationContext, public OgreBites::TrayListener {
public:
    explicit ReferenceScene(int frames) : OgreBites::ApplicationContext("MVXReference"), stats(frames) {}

    // The one departure from the defaults: no configuration dialog, and the same window and
    // renderer the game gets.
    bool oneTimeConfig() override {
        Ogre::RenderSystem* rs = mRoot->getRenderSystemByName("OpenGL 3+ Rendering Subsystem");
        if (!rs) return false;
        rs->setConfigOption("Full Screen", "No");
        rs->setConfigOption("Video Mode", "1280 x  720");
        rs->setConfigOption("VSync", "No");
        mRoot->setRenderSystem(rs);
        return true;
    }

    void setup() override {
        OgreBites::ApplicationContext::setup();
        Ogre::SceneManager* scene = mRoot->createSceneManager();
        Ogre::RTShader::ShaderGenerator::getSingleton().addSceneManager(scene);
        scene->addRenderQueueListener(getOverlaySystem());
        scene->setAmbientLight(Ogre::ColourValue(0.6f, 0.6f, 0.6f));
        Ogre::Light* sun = scene->createLight("sun");
        sun->setType(Ogre::Light::LT_DIRECTIONAL);
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(sun);
        sun->getParentSceneNode()->setDirection(Ogre::Vector3(0.3f, -1, 0.5f).normalisedCopy(), Ogre::Node::TS_WORLD);

        Ogre::SceneNode* eye = scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 2, 0));
        Ogre::Camera* camera = scene->createCamera("eye");
        camera->setNearClipDistance(0.05f);
        camera->setFarClipDistance(500);
        camera->setFOVy(Ogre::Degree(70));
        camera->setAutoAspectRatio(true);
        eye->attachObject(camera);
        Ogre::Viewport* viewport = getRenderWindow()->addViewport(camera);
        viewport->setBackgroundColour(Ogre::ColourValue(0.72f, 0.84f, 0.95f));

        make_materials();
        scene->setSkyBox(true, "ref/sky", 100);

        Ogre::MeshManager::getSingleton().createPlane("ref/ground", Ogre::RGN_DEFAULT,
                                                      Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 64, 64, 1, 1, true, 1, 64,
                                                      64, Ogre::Vector3::UNIT_Z);
        Ogre::Entity* ground = scene->createEntity("ref/ground");
        ground->setMaterialName("ref/ground");
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(ground);

        // Ogre's cube prefab is 100 units along each side.
        for (int i = 0; i < 10; ++i) {
            const Ogre::Radian a = Ogre::Degree(-70 + 140 * float(i) / 9);
            Ogre::Entity* box = scene->createEntity(Ogre::SceneManager::PT_CUBE);
            box->setMaterialName("ref/red");
            Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(
                Ogre::Vector3(25 * Ogre::Math::Sin(a), 1, -25 * Ogre::Math::Cos(a)));
            node->setScale(0.01f, 0.02f, 0.01f);
            node->attachObject(box);
        }
        Ogre::Entity* gun = scene->createEntity(Ogre::SceneManager::PT_CUBE);
        gun->setMaterialName("ref/orange");
        Ogre::SceneNode* gun_node = eye->createChildSceneNode(Ogre::Vector3(0.4f, -0.3f, -0.8f));
        gun_node->setScale(0.002f, 0.001f, 0.005f);
        gun_node->attachObject(gun);

        trays = new OgreBites::TrayManager("ref/trays", getRenderWindow(), this);
        addInputListener(trays);
        trays->showFrameStats(OgreBites::TL_BOTTOMLEFT);
        trays->toggleAdvancedFrameStats();
        trays->createButton(OgreBites::TL_TOPRIGHT, "ref/exit", "Exit", 90);
        trays->hideCursor();

        auto& overlays = Ogre::OverlayManager::getSingleton();
        Ogre::Overlay* texts = overlays.create("ref/texts");
        const char* lines[] = {"MVX - MORVINOX", "HP: 100", "Score: 0", ""};
        for (int i = 0; i < 4; ++i) {
            auto* panel = static_cast<Ogre::OverlayContainer*>(
                overlays.createOverlayElement("Panel", "ref/text-panel/" + std::to_string(i)));
            panel->setPosition(0.05f, 0.03f + 0.08f * float(i));
            panel->setDimensions(0.5f, 0.08f);
            auto* text = static_cast<Ogre::TextAreaOverlayElement*>(
                overlays.createOverlayElement("TextArea", "ref/text/" + std::to_string(i)));
            text->setFontName("SdkTrays/Value");
            text->setCharHeight(0.05f);
            text->setCaption(lines[i]);
            panel->addChild(text);
            texts->add2D(panel);
        }
        texts->show();
    }

    bool frameEnded(const Ogre::FrameEvent& evt) override {
        OgreBites::ApplicationContext::frameEnded(evt);
        if (!stats.frame_done()) mRoot->queueEndRendering();
        return true;
    }

    void buttonHit(OgreBites::Button*) override { mRoot->queueEndRendering(); }

    void shutdown() override {
        if (trays) {
            removeInputListener(trays);
            delete trays;
            trays = nullptr;
        }
        OgreBites::ApplicationContext::shutdown();
    }

    mvx_bench::FrameStats stats;

private:
    static void make_materials() {
        auto& materials = Ogre::MaterialManager::getSingleton();
        auto lit = [&](const char* name, Ogre::ColourValue colour) {
            Ogre::MaterialPtr m = materials.create(name, Ogre::RGN_DEFAULT);
            m->setAmbient(colour);
            m->setDiffuse(colour);
            return m;
        };
        lit("ref/red", Ogre::ColourValue(1, 0, 0));
        lit("ref/orange", Ogre::ColourValue(1, 0.5f, 0));

        // A white tile with a darker rim, tinted green, repeated 64 times along each side.
        Ogre::Image tile(Ogre::PF_BYTE_RGBA, 64, 64);
        for (Ogre::uint32 y = 0; y < 64; ++y)
            for (Ogre::uint32 x = 0; x < 64; ++x) {
                const float v = (x < 2 || y < 2 || x > 61 || y > 61) ? 0.8f : 1.0f;
                tile.setColourAt(Ogre::ColourValue(v, v, v, 1), x, y, 0);
            }
        Ogre::TextureManager::getSingleton().loadImage("ref/tile", Ogre::RGN_DEFAULT, tile);
        Ogre::MaterialPtr ground = lit("ref/ground", Ogre::ColourValue(0, 0.7f, 0));
        ground->getTechnique(0)->getPass(0)->createTextureUnitState("ref/tile");

        Ogre::MaterialPtr sky = materials.create("ref/sky", Ogre::RGN_DEFAULT);
        Ogre::Pass* pass = sky->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->setDepthWriteEnabled(false);
        pass->setDiffuse(Ogre::ColourValue(0.45f, 0.65f, 0.95f));
        pass->setSelfIllumination(Ogre::ColourValue(0.45f, 0.65f, 0.95f));
    }

    OgreBites::TrayManager* trays = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    ReferenceScene app(mvx_bench::frames_argument(argc, argv, 2000));
    try {
        app.initApp();
        app.getRoot()->startRendering();
        app.stats.report("reference");
        app.closeApp();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mvx_reference_scene: %s\n", error.what());
        return 1;
    }
}
