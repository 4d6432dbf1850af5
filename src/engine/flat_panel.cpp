// A HUD panel whose four corners are laid out in memory the way Ogre lays out the glyphs of its
// text, and the game its meshes: position and image coordinates side by side in one buffer, the
// colour in another. Ogre's own panels keep position and image apart, and the software renderer
// compiles its vertex stage once for each layout it meets; with one layout, one compiled routine
// draws everything.

#include <Overlay/OgreOverlayElementFactory.h>
#include <Overlay/OgrePanelOverlayElement.h>

#include <array>

#include "internal.h"

namespace engine::detail {
namespace {

const Ogre::String flat_panel_type = "MvxFlatPanel";

class FlatPanel : public Ogre::PanelOverlayElement {
public:
    using PanelOverlayElement::PanelOverlayElement;

    const Ogre::String& getTypeName() const override { return flat_panel_type; }

    void initialise() override {
        const bool first = !mInitialised;
        // Past Ogre's panel, whose own would build the very layout this one replaces.
        OverlayContainer::initialise();  // NOLINT(bugprone-parent-virtual-call)
        if (!first) return;
        mRenderOp.vertexData = OGRE_NEW Ogre::VertexData();
        declare_vertex_layout(*mRenderOp.vertexData->vertexDeclaration);
        mRenderOp.vertexData->vertexStart = 0;
        mRenderOp.vertexData->vertexCount = 4;
        mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
        mRenderOp.useIndexes = false;
        leave_out_of_instancing(mRenderOp);
        _restoreManualHardwareResources();
        mInitialised = true;
    }

    void _restoreManualHardwareResources() override {
        if (!mRenderOp.vertexData) return;
        auto& buffers = Ogre::HardwareBufferManager::getSingleton();
        auto corners =
            buffers.createVertexBuffer(5 * sizeof(float), 4, Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE);
        // White: the panel's colour is its material's.
        const std::array<Ogre::RGBA, 4> white{~0u, ~0u, ~0u, ~0u};
        auto colours = buffers.createVertexBuffer(sizeof(Ogre::RGBA), 4, Ogre::HBU_GPU_ONLY);
        colours->writeData(0, sizeof white, white.data());
        mRenderOp.vertexData->vertexBufferBinding->setBinding(0, corners);
        mRenderOp.vertexData->vertexBufferBinding->setBinding(1, colours);
        mGeomPositionsOutOfDate = true;
    }

protected:
    // The corners in clip space, top before bottom, with the whole image across the panel.
    void updatePositionGeometry() override {
        const float left = float(_getDerivedLeft() * 2 - 1), right = left + float(mWidth * 2);
        const float top = float(1 - _getDerivedTop() * 2), bottom = top - float(mHeight * 2);
        const float depth = float(Ogre::Root::getSingleton().getRenderSystem()->getMaximumDepthInputValue());
        const float corners[4][5] = {{left, top, depth, 0, 0},
                                     {left, bottom, depth, 0, 1},
                                     {right, top, depth, 1, 0},
                                     {right, bottom, depth, 1, 1}};
        mRenderOp.vertexData->vertexBufferBinding->getBuffer(0)->writeData(0, sizeof corners, corners, true);
    }

    void updateTextureGeometry() override {}  // the image coordinates never change

public:
    Ogre::ushort _notifyZOrder(Ogre::ushort z) override {
        return z_order_after_panel(z, OverlayContainer::_notifyZOrder(z));
    }
};

class FlatPanelFactory : public Ogre::OverlayElementFactory {
public:
    Ogre::OverlayElement* createOverlayElement(const Ogre::String& name) override { return new FlatPanel(name); }
    const Ogre::String& getTypeName() const override { return flat_panel_type; }
};

}  // namespace

Ogre::OverlayContainer* make_flat_panel(const char* name_prefix) {
    auto& overlays = Ogre::OverlayManager::getSingleton();
    // The overlay manager owns its factories and deletes them when it goes.
    if (!overlays.getOverlayElementFactoryMap().count(flat_panel_type))
        overlays.addOverlayElementFactory(OGRE_NEW FlatPanelFactory());
    return static_cast<Ogre::OverlayContainer*>(
        overlays.createOverlayElement(flat_panel_type, unique_name(name_prefix)));
}

}  // namespace engine::detail
