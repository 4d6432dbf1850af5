// HUD texts: TrueType text on Ogre's overlays, rasterised at the exact pixel size it is drawn
// at and placed on whole pixels, so it stays crisp at any window size. The fonts themselves are
// what the window's size holds (window_size.cpp).

#include "internal.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace detail {
namespace {

// Base text height, as a share of the window height.
constexpr double base_text_size = 0.03;
// A panel's margin around its text, as shares of the text's line height.
constexpr double panel_padding_x = 0.28, panel_padding_y = 0.1;

}  // namespace

// The largest 16:9 area that fits the window: text keeps its share of it when the window is
// narrower than 16:9, so the counters stay inside a 4:3 window.
double height_of_16_9_area(double width, double height) { return std::min(height, width * 9.0 / 16.0); }

double text_area_height() {
    const Engine& e = engine();
    return height_of_16_9_area(e.window->getWidth(), e.window->getHeight());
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
        slot.panel->setMaterial(engine().hud_panel_material);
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

}  // namespace

void layout_hud_texts() {
    for (HudSlot& slot : engine().hud) layout(slot);
}

void preload_hud_fonts() {
    for (const HudSlot& slot : engine().hud) font_for(pixel_size(slot));
}

std::vector<EngineText> hud_texts() {
    std::vector<EngineText> texts;
    for (HudSlot& slot : engine().hud)
        for (std::size_t i = 0; i < slot.lines.size(); ++i)
            texts.push_back(
                {slot.lines[i], slot.line_materials[i], slot.panel->isVisible() && slot.lines[i]->isVisible()});
    return texts;
}

void destroy_hud() {
    Engine& e = engine();
    auto& overlays = Ogre::OverlayManager::getSingleton();
    for (HudSlot& slot : e.hud) {
        for (auto* line : slot.lines) overlays.destroyOverlayElement(line);
        overlays.destroyOverlayElement(slot.panel);
    }
    e.hud.clear();
    e.hud_panel_material.reset();
}

}  // namespace detail

using namespace detail;

HudText create_hud_text(const HudTextSettings& settings) {
    Engine& e = engine();
    if (!e.hud_panel_material) e.hud_panel_material = make_hud_material(hud_panel_colour);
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

void HudText::set_enabled(bool on) const {
    if (HudSlot* slot = find_hud(id)) {
        slot->settings.enabled = on;
        if (on)
            slot->panel->show();
        else
            slot->panel->hide();
    }
}

}  // namespace engine
