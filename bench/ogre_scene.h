#pragma once
// What the plain-Ogre scenes have in common: OgreBites' ApplicationContext with the window and
// renderer the game gets, the ten boxes on the field, the box under the camera, the trays and
// the overlay texts, and frames timed the way the still game times its own.

#include <Bites/OgreApplicationContext.h>
#include <Bites/OgreTrays.h>
#include <Ogre.h>
#include <Overlay/OgreFontManager.h>
#include <Overlay/OgreOverlay.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayManager.h>
#include <Overlay/OgreTextAreaOverlayElement.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "frame_stats.h"

namespace mvx_bench {

class OgreScene : public OgreBites::ApplicationContext, public OgreBites::TrayListener {
public:
    // Every name the scene gives Ogre starts with prefix, so two scenes never share a resource.
    OgreScene(const char* app_name, const char* prefix, int frames)
        : OgreBites::ApplicationContext(app_name), stats(frames), prefix(prefix) {}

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

    FrameStats stats;

protected:
    std::string named(const char* name) const { return prefix + name; }

    // A scene manager known to the shader generator and the overlays, lit by ambient light
    // and one sun.
    Ogre::SceneManager* create_scene() {
        Ogre::SceneManager* scene = mRoot->createSceneManager();
        Ogre::RTShader::ShaderGenerator::getSingleton().addSceneManager(scene);
        scene->addRenderQueueListener(getOverlaySystem());
        scene->setAmbientLight(Ogre::ColourValue(0.6f, 0.6f, 0.6f));
        sun = scene->createLight(named("sun"));
        sun->setType(Ogre::Light::LT_DIRECTIONAL);
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(sun);
        sun->getParentSceneNode()->setDirection(Ogre::Vector3(0.3f, -1, 0.5f).normalisedCopy(), Ogre::Node::TS_WORLD);
        return scene;
    }

    // The camera's node, at the given height, looking along -z; behind it the game's pale sky
    // blue.
    Ogre::SceneNode* create_eye(Ogre::SceneManager* scene, float height) {
        Ogre::SceneNode* eye = scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, height, 0));
        Ogre::Camera* camera = scene->createCamera(named("eye"));
        camera->setNearClipDistance(0.05f);
        camera->setFarClipDistance(500);
        camera->setFOVy(Ogre::Degree(70));
        camera->setAutoAspectRatio(true);
        eye->attachObject(camera);
        Ogre::Viewport* viewport = getRenderWindow()->addViewport(camera);
        viewport->setBackgroundColour(Ogre::ColourValue(0.72f, 0.84f, 0.95f));
        return eye;
    }

    Ogre::MaterialPtr lit_material(const char* name, Ogre::ColourValue colour) const {
        Ogre::MaterialPtr m = Ogre::MaterialManager::getSingleton().create(named(name), Ogre::RGN_DEFAULT);
        m->setAmbient(colour);
        m->setDiffuse(colour);
        return m;
    }

    // Ogre's cube prefab is 100 units along each side. The boxes stand 25 units away, spread
    // over 140 degrees, as the still game places its enemies.
    void add_boxes(Ogre::SceneManager* scene, const Ogre::MaterialPtr& material) const {
        for (int i = 0; i < 10; ++i) {
            const Ogre::Radian a = Ogre::Degree(-70 + 140 * float(i) / 9);
            Ogre::Entity* box = scene->createEntity(Ogre::SceneManager::PT_CUBE);
            box->setMaterial(material);
            Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(
                Ogre::Vector3(25 * Ogre::Math::Sin(a), 1, -25 * Ogre::Math::Cos(a)));
            node->setScale(0.01f, 0.02f, 0.01f);
            node->attachObject(box);
        }
    }

    static void add_gun(Ogre::SceneManager* scene, Ogre::SceneNode* eye, const Ogre::MaterialPtr& material) {
        Ogre::Entity* gun = scene->createEntity(Ogre::SceneManager::PT_CUBE);
        gun->setMaterial(material);
        Ogre::SceneNode* node = eye->createChildSceneNode(Ogre::Vector3(0.4f, -0.3f, -0.8f));
        node->setScale(0.002f, 0.001f, 0.005f);
        node->attachObject(gun);
    }

    // The frame-rate counter at the bottom left (the counter alone, as the game shows it, not
    // the panel of figures the trays open under it), the exit button at the top right, no
    // cursor.
    void add_trays() {
        // Ogre 1.12 loads a font only when a text in it is first drawn, after that text has
        // been laid out with no glyphs; the first text in each face would stay empty for good.
        for (const char* face : {"SdkTrays/Caption", "SdkTrays/Value"})
            Ogre::FontManager::getSingleton().getByName(face, Ogre::RGN_AUTODETECT)->load();
        trays = new OgreBites::TrayManager(named("trays"), getRenderWindow(), this);
        addInputListener(trays);
        trays->showFrameStats(OgreBites::TL_BOTTOMLEFT);
        trays->toggleAdvancedFrameStats();
        trays->createButton(OgreBites::TL_TOPRIGHT, named("exit"), "Exit", 90);
        trays->hideCursor();
    }

    // One line under the other at the top left, in the trays' TrueType face.
    void add_texts(const std::vector<std::string>& lines) const {
        auto& overlays = Ogre::OverlayManager::getSingleton();
        Ogre::Overlay* texts = overlays.create(named("texts"));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto* panel = static_cast<Ogre::OverlayContainer*>(
                overlays.createOverlayElement("Panel", named("text-panel/") + std::to_string(i)));
            panel->setPosition(0.05f, 0.03f + 0.08f * float(i));
            panel->setDimensions(0.5f, 0.08f);
            auto* text = static_cast<Ogre::TextAreaOverlayElement*>(
                overlays.createOverlayElement("TextArea", named("text/") + std::to_string(i)));
            text->setFontName("SdkTrays/Value");
            text->setCharHeight(0.05f);
            text->setCaption(lines[i]);
            panel->addChild(text);
            texts->add2D(panel);
        }
        texts->show();
    }

    Ogre::Light* sun = nullptr;

private:
    std::string prefix;
    OgreBites::TrayManager* trays = nullptr;
};

// The whole program: the scene's frames, then its report on one line.
inline int run(OgreScene& app, const char* report_name, const char* program) {
    try {
        app.initApp();
        app.getRoot()->startRendering();
        app.stats.report(report_name);
        app.closeApp();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
}

}  // namespace mvx_bench
