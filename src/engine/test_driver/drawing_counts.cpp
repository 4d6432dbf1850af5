// What the engine holds for drawing, counted for the tests.

#include "engine/test_driver.h"
#include "internal.h"

#include <Overlay/OgreFontManager.h>

namespace engine {
namespace detail {
namespace {

int resources_of(Ogre::ResourceManager& manager) {
    int count = 0;
    for (auto it = manager.getResourceIterator(); it.hasMoreElements(); it.moveNext()) ++count;
    return count;
}

// Ogre lists its render targets and its shared depth buffers to no one, in 1.12 and 14 alike:
// this is the one place that reads them, through pointers to the protected members, which a
// class derived from the render system may name.
struct RenderSystemInsides : Ogre::RenderSystem {
    static int render_targets(const Ogre::RenderSystem& system) {
        return int((system.*(&RenderSystemInsides::mRenderTargets)).size());
    }
    static int shared_depth_buffers(const Ogre::RenderSystem& system) {
        int count = 0;
        for (const auto& [pool, buffers] : system.*(&RenderSystemInsides::mDepthBufferPool))
            count += int(buffers.size());
        return count;
    }
};

}  // namespace
}  // namespace detail

using namespace detail;

DrawingCounts drawing_counts() {
    Engine& e = engine();
    const Ogre::RenderSystem& system = *e.root->getRenderSystem();
    DrawingCounts counts;
    counts.fonts = resources_of(Ogre::FontManager::getSingleton());
    counts.textures = resources_of(Ogre::TextureManager::getSingleton());
    counts.texture_bytes = Ogre::TextureManager::getSingleton().getMemoryUsage();
    counts.materials = resources_of(Ogre::MaterialManager::getSingleton());
    counts.render_targets = RenderSystemInsides::render_targets(system);
    counts.depth_buffers = RenderSystemInsides::shared_depth_buffers(system) + (e.view.depth ? 1 : 0);
    return counts;
}

}  // namespace engine
