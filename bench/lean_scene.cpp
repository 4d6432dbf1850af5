// The floor under the game's picture: the same field drawn with plain Ogre through OgreBites'
// ApplicationContext, as its defaults have it, but with nothing the picture does not need:
// only the OpenGL 3+ renderer and the image codec are loaded (the plugins.cfg beside the
// program), the ground is one flat lit colour, and the sky is the viewport's clear colour.
//   mvx_lean_scene [frames]   (2000 unless given)

#include "ogre_scene.h"

namespace {

class LeanScene : public mvx_bench::OgreScene {
public:
    explicit LeanScene(int frames) : OgreScene("MVXLean", "lean/", frames) {}

    void setup() override {
        OgreBites::ApplicationContext::setup();
        Ogre::SceneManager* scene = create_scene();
        // The game's light: faces turned from the sun keep six tenths of their colour.
        sun->setDiffuseColour(Ogre::ColourValue(0.4f, 0.4f, 0.4f));
        Ogre::SceneNode* eye = create_eye(scene, 1.7f);

        Ogre::MeshManager::getSingleton().createPlane(named("ground"), Ogre::RGN_DEFAULT,
                                                      Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 64, 64, 1, 1, true, 1, 1,
                                                      1, Ogre::Vector3::UNIT_Z);
        Ogre::Entity* ground = scene->createEntity(named("ground"));
        // The game's lime (0.5, 1, 0) darkened by 30%.
        ground->setMaterial(lit_material("ground", Ogre::ColourValue(0.35f, 0.7f, 0)));
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(ground);

        add_boxes(scene, lit_material("red", Ogre::ColourValue(1, 0, 0)));
        add_gun(scene, eye, lit_material("orange", Ogre::ColourValue(1, 0.5f, 0)));
        add_trays();
        add_texts({"MVX - MORVINOX", "HP: 100"});
    }
};

}  // namespace

int main(int argc, char** argv) {
    LeanScene app(mvx_bench::frames_argument(argc, argv, 2000));
    return mvx_bench::run(app, "lean_scene", "mvx_lean_scene");
}
