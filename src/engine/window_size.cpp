// What a window size holds, and what goes when the window takes another: the fonts its texts are
// drawn in, the scaled view's texture and depth buffer, the memory the sizes before it took.
//
// Fonts are made at the exact pixel size a text is drawn at, when a text first needs that size (the
// banner's after the first frame at each window size, so that a game over does not wait for it).
// Those asked for at the current window size and at the one before are kept, so that full screen
// and back finds its fonts made; any other goes once the new size is laid out, its glyphs' texture
// and material with it, unless a text drawn now uses it. So the HUD holds the fonts of at most two
// window sizes, and any still drawn.

#include <algorithm>
#include <chrono>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>

#include "x11/desktop.h"
#include "internal.h"

namespace engine::detail {
namespace {

WindowSize& size() { return engine().size; }

LoadedFont make_font(int pixels) {
    auto font = Ogre::FontManager::getSingleton().create("mvx/hud-font/" + std::to_string(pixels), resource_group);
    font->setType(Ogre::FT_TRUETYPE);
    font->setSource(typeface_file().filename().string());
    font->setTrueTypeSize(Ogre::Real(pixels));
    font->setTrueTypeResolution(72);
    font->addCodePointRange({33, 126});  // a space is drawn as a gap, not a glyph
    load_font(*font);
    const Ogre::TextureUnitState* glyphs = font->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(0);
    // DejaVu Sans advances a space by 0.318 of its size.
    LoadedFont loaded{font, pixels, std::round(0.318 * pixels), glyphs->getTextureName()};
    // One line of the font texture, in texels: drawing it at that many pixels maps 1:1.
    const auto& uv = font->getGlyphTexCoords('A');
    auto texture = glyphs->_getTexturePtr();
    if (texture) loaded.line_height = std::max(1, int(std::lround((uv.bottom - uv.top) * float(texture->getHeight()))));
    return loaded;
}

// The font, its material and its glyphs' texture, out of Ogre: unloading drops the material and
// the texture's pixels, and Ogre 1.12 still lists the texture after that.
void destroy_font(const LoadedFont& f) {
    f.font->unload();
    Ogre::FontManager::getSingleton().remove(f.font);
    auto& textures = Ogre::TextureManager::getSingleton();
    if (textures.resourceExists(f.glyphs, resource_group)) textures.remove(f.glyphs, resource_group);
}

// Once a window size is laid out. A text area, once given a font, always holds one: those not
// drawn that hold a font about to go are given one of this size instead, as is their material.
void let_go_of_unused_fonts() {
    WindowSize& s = size();
    std::vector<EngineText> texts = window_extras_texts();
    std::ranges::move(hud_texts(), std::back_inserter(texts));
    const auto current =
        std::ranges::find_if(s.fonts, [&](const auto& f) { return f.second.asked_at == s.sizes_laid_out; });
    if (current == s.fonts.end()) return;
    const LoadedFont& spare = current->second.loaded;
    for (auto it = s.fonts.begin(); it != s.fonts.end();) {
        const LoadedFont& f = it->second.loaded;
        const auto holds = [&](const EngineText& t) { return t.area->getFont() == f.font; };
        const bool drawn = std::ranges::any_of(texts, [&](const EngineText& t) { return t.drawn && holds(t); });
        if (it->second.asked_at + 1 >= s.sizes_laid_out || drawn) {
            ++it;
            continue;
        }
        for (const EngineText& t : texts)
            if (holds(t)) use_font(*t.area, t.material, spare);
        destroy_font(f);
        it = s.fonts.erase(it);
    }
}

// Ogre's window follows the X window SDL owns and has already resized; Ogre 1.12 still sends a
// resize request for it, with no window id, whose refusal is expected and harmless.
void resize_render_window(Engine& e, int width, int height) {
    _XDisplay* ogre_display = nullptr;
    e.window->getCustomAttribute("XDISPLAY", static_cast<void*>(&ogre_display));
    const IgnoredXErrors refusal(ogre_display);
    e.window->resize(unsigned(std::max(1, width)), unsigned(std::max(1, height)));
}

}  // namespace

void window_size_changed(int width, int height) {
    Engine& e = engine();
    WindowSize& s = e.size;
    const int old_width = int(e.window->getWidth()), old_height = int(e.window->getHeight());
    resize_render_window(e, width, height);
    e.camera->setAspectRatio(Ogre::Real(e.window->getWidth()) / Ogre::Real(std::max(1u, e.window->getHeight())));
    const std::pair now{e.window->getWidth(), e.window->getHeight()};
    if (now != s.laid_out_at) ++s.sizes_laid_out;
    s.laid_out_at = now;
    layout_hud_texts();
    layout_player_cursor();
    layout_window_extras();
    let_go_of_unused_fonts();
    resize_scaled_view(old_width, old_height);
    give_back_memory_soon();
    e.redraw_wanted = true;
}

const LoadedFont& font_for(int pixels) {
    WindowSize& s = size();
    auto it = s.fonts.find(pixels);
    if (it == s.fonts.end()) it = s.fonts.emplace(pixels, WindowSize::CachedFont{make_font(pixels)}).first;
    it->second.asked_at = s.sizes_laid_out;
    return it->second.loaded;
}

void preload_fonts() {
    WindowSize& s = size();
    if (s.preloaded_at == s.sizes_laid_out) return;
    s.preloaded_at = s.sizes_laid_out;
    preload_hud_fonts();
}

void let_go_of_fonts() { size().fonts.clear(); }

// glibc keeps what is freed for the process to use again, and a large buffer freed from the middle
// of the heap stays resident: a window taken through many sizes would keep the high-water mark of
// all of them. Once the window has held a size for half a second, and its old size's buffers are
// gone (the driver lets go of some only at the next frames), the free pages go back.
void give_back_memory_soon() {
    size().give_back_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
}

void give_back_memory_if_due() {
    WindowSize& s = size();
    if (s.give_back_at == std::chrono::steady_clock::time_point{} || std::chrono::steady_clock::now() < s.give_back_at)
        return;
    s.give_back_at = {};
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace engine::detail
