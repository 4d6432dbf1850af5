// The 3-D view drawn at the share of the window's size that the machine can afford
// (view_scale.h says how that share is chosen), then scaled up to the window, smoothly, under
// the HUD, which is always drawn at the window's own size.
//
// At full size nothing of this is drawn: the window's viewport draws the world as it always
// has. Below it, the camera draws into a texture of the scaled size, the window's viewport
// draws none of the world, and a panel under every overlay spreads the texture over the
// window, its texels blended bilinearly.

#include <algorithm>
#include <cmath>

#include "internal.h"

namespace engine {
namespace detail {
namespace {

ScaledView& view() { return engine().view; }

void make_panel(ScaledView& v) {
    v.overlay = Ogre::OverlayManager::getSingleton().create("mvx/view");
    v.overlay->setZOrder(0);  // under everything the HUD holds
    v.material = make_view_material();
    v.panel = make_flat_panel("mvx/view/");
    v.panel->setMetricsMode(Ogre::GMM_RELATIVE);
    v.panel->setPosition(0, 0);
    v.panel->setDimensions(1, 1);
    v.panel->setMaterial(v.material);
    v.overlay->add2D(v.panel);
}

// The panel's material lets go of the texture first: while it holds it, the texture, its render
// target and its pixels would stay.
void drop_target(ScaledView& v) {
    if (!v.texture) return;
    if (v.material) set_material_image(v.material, white_image);
    Ogre::TextureManager::getSingleton().remove(v.texture);
    v.texture.reset();
    v.target = nullptr;
    v.depth.reset();
    give_back_memory_soon();
}

// A depth buffer of the view's own size, which goes with it. From Ogre's shared pool the view
// would get the first one large enough, and a new one when none is, kept until Ogre shuts down:
// one for every window size larger than any before.
void give_depth_buffer(ScaledView& v) {
    v.target->setDepthBufferPool(Ogre::DepthBuffer::POOL_MANUAL_USAGE);
    v.depth.reset(engine().root->getRenderSystem()->_createDepthBufferFor(v.target));
    if (v.depth) v.target->attachDepthBuffer(v.depth.get());
}

// The view at `scale` of the window as it is now.
void draw_view_at(double scale) {
    Engine& e = engine();
    ScaledView& v = e.view;
    v.scale = scale;
    if (scale >= 1) {
        if (v.overlay) v.overlay->hide();
        drop_target(v);
        e.viewport->setVisibilityMask(0xFFFFFFFF);
        e.viewport->setClearEveryFrame(true, every_buffer);
    } else {
        const auto width = unsigned(std::max(1L, std::lround(e.window->getWidth() * scale)));
        const auto height = unsigned(std::max(1L, std::lround(e.window->getHeight() * scale)));
        if (!v.texture || v.texture->getWidth() != width || v.texture->getHeight() != height) {
            drop_target(v);
            v.texture = Ogre::TextureManager::getSingleton().createManual(unique_name("mvx/view/"), resource_group,
                                                                          Ogre::TEX_TYPE_2D, width, height, 0,
                                                                          Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
            v.target = v.texture->getBuffer()->getRenderTarget();
            v.target->setAutoUpdated(false);
            give_depth_buffer(v);
            Ogre::Viewport* viewport = v.target->addViewport(e.camera);
            viewport->setOverlaysEnabled(false);
            viewport->setClearEveryFrame(true, every_buffer);
            viewport->setBackgroundColour(e.viewport->getBackgroundColour());
        }
        if (!v.overlay) make_panel(v);
        set_material_image(v.material, v.texture->getName());
        v.overlay->show();
        // The window's own viewport draws only the overlays now, and every pixel is the panel's.
        e.viewport->setVisibilityMask(0);
        e.viewport->setClearEveryFrame(false);
    }
}

double wanted_scale() {
    const ScaledView& v = view();
    return v.held > 0 ? v.held : v.rule.scale();
}

}  // namespace

void draw_scaled_view() {
    if (ScaledView& v = view(); v.target) v.target->update(false);
}

void judge_frame(double drawing_seconds, double frame_seconds) {
    ScaledView& v = view();
    if (v.rule.frame_drawn(drawing_seconds, frame_seconds) && v.held <= 0) draw_view_at(v.rule.scale());
}

void set_view_refresh(double refresh_per_second) { view().rule.set_refresh(refresh_per_second); }

void resize_scaled_view(int old_width, int old_height) {
    Engine& e = engine();
    e.view.rule.window_resized(old_width, old_height, int(e.window->getWidth()), int(e.window->getHeight()));
    draw_view_at(wanted_scale());
}

bool view_upside_down() {
    const Engine& e = engine();
    return e.view.target && e.view.target->requiresTextureFlipping();
}

std::pair<int, int> view_pixels() {
    const Engine& e = engine();
    if (e.view.target) return {int(e.view.target->getWidth()), int(e.view.target->getHeight())};
    return {int(e.window->getWidth()), int(e.window->getHeight())};
}

void destroy_scaled_view() {
    ScaledView& v = view();
    drop_target(v);
    if (v.overlay) {
        Ogre::OverlayManager::getSingleton().destroyOverlayElement(v.panel);
        Ogre::OverlayManager::getSingleton().destroy(v.overlay);
    }
    v = ScaledView{};
}

void hold_view_scale(double scale) {
    ScaledView& v = view();
    v.held = scale > 0 ? std::clamp(scale, 0.01, 1.0) : 0;
    draw_view_at(wanted_scale());
}

}  // namespace detail

}  // namespace engine
