// The game's scene drawn with plain Ogre, set up the way OgreBites' ApplicationContext does by
// default: every plugin of the system's plugins.cfg, the default resources.cfg, the shader
// generator, SDL input. It is the yardstick the game's own engine layer is measured against.
//   mvx_reference_scene [frames]   (2000 unless given)

#include "ogre_scene.h"

namespace {

class ReferenceScene : public mvx_bench::OgreScene {
public:
    explicit ReferenceScene(int frames) : OgreScene("MVXReference", "ref/", frames) {}

    void setup() override {
        OgreBites::ApplicationContext::setup();
        Ogre::SceneManager* scene = create_scene();
        Ogre::SceneNode* eye = create_eye(scene, 2);

        make_ground_and_sky();
        scene->setSkyBox(true, named("sky"), 100);

        Ogre::MeshManager::getSingleton().createPlane(named("ground"), Ogre::RGN_DEFAULT,
                                                      Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 64, 64, 1, 1, true, 1, 64,
                                                      64, Ogre::Vector3::UNIT_Z);
        Ogre::Entity* ground = scene->createEntity(named("ground"));
        ground->setMaterialName(named("ground"));
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(ground);

        add_boxes(scene, lit_material("red", Ogre::ColourValue(1, 0, 0)));
        add_gun(scene, eye, lit_material("orange", Ogre::ColourValue(1, 0.5f, 0)));
        add_trays();
        add_texts({"MVX - MORVINOX", "HP: 100", "Score: 0", ""});
    }

private:
    void make_ground_and_sky() const {
        // A white tile with a darker rim, tinted green, repeated 64 times along each side.
        Ogre::Image tile(Ogre::PF_BYTE_RGBA, 64, 64);
        for (Ogre::uint32 y = 0; y < 64; ++y)
            for (Ogre::uint32 x = 0; x < 64; ++x) {
                const float v = (x < 2 || y < 2 || x > 61 || y > 61) ? 0.8f : 1.0f;
                tile.setColourAt(Ogre::ColourValue(v, v, v, 1), x, y, 0);
            }
        Ogre::TextureManager::getSingleton().loadImage(named("tile"), Ogre::RGN_DEFAULT, tile);
        Ogre::MaterialPtr ground = lit_material("ground", Ogre::ColourValue(0, 0.7f, 0));
        ground->getTechnique(0)->getPass(0)->createTextureUnitState(named("tile"));

        Ogre::MaterialPtr sky = Ogre::MaterialManager::getSingleton().create(named("sky"), Ogre::RGN_DEFAULT);
        Ogre::Pass* pass = sky->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->setDepthWriteEnabled(false);
        pass->setDiffuse(Ogre::ColourValue(0.45f, 0.65f, 0.95f));
        pass->setSelfIllumination(Ogre::ColourValue(0.45f, 0.65f, 0.95f));
    }
};

}  // namespace

int main(int argc, char** argv) {
    ReferenceScene app(mvx_bench::frames_argument(argc, argv, 2000));
    return mvx_bench::run(app, "reference", "mvx_reference_scene");
}
