// HUD texts: TrueType text on Ogre's overlays, rasterised at the exact pixel size it is drawn
// at and placed on whole pixels, so it stays crisp at any window size.

#include "engine/internal.h"

#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace engine {
namespace detail {
namespace {

// Base text height, as a share of the window height.
constexpr double base_text_size = 0.03;
// A panel's margin around its text, as shares of the text's line height.
constexpr double panel_padding_x = 0.28, panel_padding_y = 0.1;

// Fonts by pixel size, each with the number of the window size it was last asked for at. Those of
// this window size and of the one before are kept, so full screen and back finds its fonts made;
// any other goes once nothing drawn uses it, its glyphs' texture with it.
struct CachedFont {
    LoadedFont loaded;
    std::uint64_t asked_at = 0;  // the window size it was last asked for at
};
std::map<int, CachedFont> fonts;
std::uint64_t sizes_laid_out = 1;  // the window sizes laid out so far, the current one the last
std::pair<unsigned, unsigned> laid_out_at{};
std::uint64_t preloaded_at = 0;  // the window size whose fonts preload_fonts last made
Ogre::MaterialPtr panel_material;

LoadedFont make_font(int pixels) {
    auto font = Ogre::FontManager::getSingleton().create("mvx/hud-font/" + std::to_string(pixels), resource_group);
    font->setType(Ogre::FT_TRUETYPE);
    std::string file = MVX_FONT_FILE;
    font->setSource(file.substr(file.rfind('/') + 1));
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

}  // namespace

// The largest 16:9 area that fits the window: text keeps its share of it when the window is
// narrower than 16:9, so the counters stay inside a 4:3 window.
double height_of_16_9_area(double width, double height) { return std::min(height, width * 9.0 / 16.0); }

double text_area_height() {
    const Engine& e = engine();
    return height_of_16_9_area(e.window->getWidth(), e.window->getHeight());
}

const LoadedFont& font_for(int pixels) {
    auto it = fonts.find(pixels);
    if (it == fonts.end()) it = fonts.emplace(pixels, CachedFont{make_font(pixels)}).first;
    it->second.asked_at = sizes_laid_out;
    return it->second.loaded;
}

void use_font(Ogre::TextAreaOverlayElement& area, const Ogre::MaterialPtr& material, const LoadedFont& f) {
    area.setFontName(f.font->getName(), resource_group);
    area.setCharHeight(Ogre::Real(f.line_height));
    area.setSpaceWidth(Ogre::Real(f.space_width));
    set_material_image(material, f.glyphs);
    area.setMaterial(material);
}

double text_width(const LoadedFont& f, std::string_view line) {
    double width = 0;
    for (unsigned char c : line) {
        if (c == ' ')
            width += f.space_width;
        else
            width += double(glyph_advance(*f.font, c < 33 || c > 126 ? '?' : c)) * f.line_height;
    }
    return width;
}

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

int pixel_size(const HudSlot& slot) {
    return std::max(6, int(std::lround(base_text_size * slot.settings.scale * text_area_height())));
}

void layout(HudSlot& slot) {
    const Engine& e = engine();
    const double screen_w = e.window->getWidth(), screen_h = e.window->getHeight();
    const int pixels = pixel_size(slot);
    // An empty text shows nothing; its typeface is made after the first frame at this size
    // (preload_fonts), for when it is given words.
    if (slot.settings.text.empty()) {
        for (auto* area : slot.lines) area->hide();
        slot.panel->setMaterialName("");
        return;
    }
    const LoadedFont& f = font_for(pixels);
    const auto lines = split_lines(slot.settings.text);
    while (slot.lines.size() < lines.size()) {
        auto* area = static_cast<Ogre::TextAreaOverlayElement*>(
            Ogre::OverlayManager::getSingleton().createOverlayElement("TextArea", unique_name("mvx/hud-line/")));
        area->setMetricsMode(Ogre::GMM_PIXELS);
        slot.panel->addChild(area);
        slot.lines.push_back(area);
        slot.line_materials.push_back(make_hud_material(slot.settings.colour));
    }
    double block_w = 0;
    for (auto line : lines) block_w = std::max(block_w, text_width(f, line));
    const double block_h = double(f.line_height) * double(lines.size());
    const double centre_x = (slot.settings.x + 1) / 2 * screen_w;
    const double centre_y = (0.5 - slot.settings.y) * screen_h;
    const bool panel = slot.settings.background && !slot.settings.text.empty();
    const int pad_x = panel ? int(std::lround(panel_padding_x * f.line_height)) : 0;
    const int pad_y = panel ? int(std::lround(panel_padding_y * f.line_height)) : 0;
    const long left = std::lround(centre_x - block_w / 2) - pad_x, top = std::lround(centre_y - block_h / 2) - pad_y;
    slot.panel->setMetricsMode(Ogre::GMM_PIXELS);
    slot.panel->setPosition(Ogre::Real(left), Ogre::Real(top));
    slot.panel->setDimensions(Ogre::Real(std::ceil(block_w) + 2 * pad_x), Ogre::Real(block_h + 2 * pad_y));
    if (panel)
        slot.panel->setMaterial(panel_material);
    else
        slot.panel->setMaterialName("");
    for (std::size_t i = 0; i < slot.lines.size(); ++i) {
        auto* area = slot.lines[i];
        if (i >= lines.size()) {
            area->hide();
            continue;
        }
        const std::string_view line = lines[i];
        use_font(*area, slot.line_materials[i], f);
        // A 16th of the text's height, and a pixel at least: thick enough to stand between the
        // letters and anything behind them, past their antialiased rim, yet clear of their holes.
        set_text_outline(slot.line_materials[i],
                         slot.settings.outline ? std::max(1, int(std::lround(f.line_height / 16.0))) : 0);
        area->setCaption(Ogre::DisplayString(std::string(line)));
        area->setPosition(Ogre::Real(pad_x + std::lround((block_w - text_width(f, line)) / 2)),
                          Ogre::Real(pad_y + double(f.line_height) * double(i)));
        area->show();
    }
    if (slot.settings.enabled)
        slot.panel->show();
    else
        slot.panel->hide();
}

HudSlot* find_hud(int id) {
    Engine* e = engine_if_open();
    if (!e || id < 0 || std::size_t(id) >= e->hud.size()) return nullptr;
    return &e->hud[std::size_t(id)];
}

// Once a window size is laid out. A text area, once given a font, always holds one: those not
// drawn that hold a font about to go are given one of this size instead, as is their material.
void let_go_of_unused_fonts() {
    std::vector<EngineText> texts = window_extras_texts();
    for (HudSlot& slot : engine().hud)
        for (std::size_t i = 0; i < slot.lines.size(); ++i)
            texts.push_back(
                {slot.lines[i], slot.line_materials[i], slot.panel->isVisible() && slot.lines[i]->isVisible()});
    const auto current = std::ranges::find_if(fonts, [](const auto& f) { return f.second.asked_at == sizes_laid_out; });
    if (current == fonts.end()) return;
    const LoadedFont& spare = current->second.loaded;
    for (auto it = fonts.begin(); it != fonts.end();) {
        const LoadedFont& f = it->second.loaded;
        const auto holds = [&](const EngineText& t) { return t.area->getFont() == f.font; };
        const bool drawn = std::ranges::any_of(texts, [&](const EngineText& t) { return t.drawn && holds(t); });
        if (it->second.asked_at + 1 >= sizes_laid_out || drawn) {
            ++it;
            continue;
        }
        for (const EngineText& t : texts)
            if (holds(t)) use_font(*t.area, t.material, spare);
        destroy_font(f);
        it = fonts.erase(it);
    }
}

}  // namespace

void preload_fonts() {
    if (preloaded_at == sizes_laid_out) return;
    preloaded_at = sizes_laid_out;
    for (const HudSlot& slot : engine().hud) font_for(pixel_size(slot));
}

void layout_for_window_size() {
    Engine& e = engine();
    const std::pair size{e.window->getWidth(), e.window->getHeight()};
    if (size != laid_out_at) ++sizes_laid_out;
    laid_out_at = size;
    for (HudSlot& slot : e.hud) layout(slot);
    layout_player_cursor();
    layout_window_extras();
    let_go_of_unused_fonts();
}

void destroy_hud() {
    Engine& e = engine();
    auto& overlays = Ogre::OverlayManager::getSingleton();
    for (HudSlot& slot : e.hud) {
        for (auto* line : slot.lines) overlays.destroyOverlayElement(line);
        overlays.destroyOverlayElement(slot.panel);
    }
    if (e.player.cursor_h) {
        for (auto* bar : {e.player.cursor_h, e.player.cursor_v, e.player.cursor_dark[0], e.player.cursor_dark[1],
                          e.player.cursor_pale[0], e.player.cursor_pale[1]})
            overlays.destroyOverlayElement(bar);
    }
    e.player = PlayerState{};
    e.hud.clear();
    fonts.clear();
    sizes_laid_out = 1;
    laid_out_at = {};
    preloaded_at = 0;
    panel_material.reset();
}

}  // namespace detail

using namespace detail;

HudText create_hud_text(const HudTextSettings& settings) {
    Engine& e = engine();
    if (!panel_material) panel_material = make_hud_material(hud_panel_colour);
    HudSlot slot;
    slot.settings = settings;
    slot.panel = make_flat_panel("mvx/hud-text/");
    e.text_hud->add2D(slot.panel);
    e.hud.push_back(std::move(slot));
    layout(e.hud.back());
    return HudText{int(e.hud.size() - 1)};
}

void HudText::set_text(std::string_view text) const {
    if (HudSlot* slot = find_hud(id); slot && slot->settings.text != text) {
        slot->settings.text = text;
        layout(*slot);
    }
}

const std::string& HudText::text() const {
    static const std::string none;
    const HudSlot* slot = find_hud(id);
    return slot ? slot->settings.text : none;
}

void HudText::set_enabled(bool on) const {
    if (HudSlot* slot = find_hud(id)) {
        slot->settings.enabled = on;
        if (on)
            slot->panel->show();
        else
            slot->panel->hide();
    }
}

bool HudText::enabled() const {
    const HudSlot* slot = find_hud(id);
    return slot && slot->settings.enabled;
}

PixelBox HudText::box() const {
    const HudSlot* slot = find_hud(id);
    return slot ? pixel_box(slot->panel) : PixelBox{};
}

const HudTextSettings& HudText::settings() const {
    static const HudTextSettings none;
    const HudSlot* slot = find_hud(id);
    return slot ? slot->settings : none;
}

}  // namespace engine
