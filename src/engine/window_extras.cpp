// The frame-rate counter and the on-screen exit button. They are drawn with the HUD's own
// typeface and flat panels, so they cost the renderer no shaders and no textures of their own.

#include "internal.h"

#include <cmath>
#include <array>
#include <cstdio>

namespace engine {
namespace detail {
namespace {

// Sizes are shares of the largest 16:9 area in the window, as the HUD's are, so both widgets
// keep their share of the window at any size: text, margins and the panels around the text.
constexpr double text_share = 0.025, margin_share = 0.0085;
// Padding around the text, in shares of the text's size.
constexpr double counter_pad_x = 0.33, counter_pad_y = 0.12;
constexpr double button_pad_x = 0.66, button_pad_y = 0.22;
constexpr double rate_interval = 0.5;  // seconds between readings, so the digits can be read
const Colour button_idle{0.20, 0.26, 0.36, 0.85}, button_hovered{0.30, 0.40, 0.56, 0.92},
    button_held{0.12, 0.16, 0.24, 0.95};

WindowExtras& extras() { return engine().extras; }

Ogre::OverlayContainer* make_panel(Ogre::Overlay* overlay, const Ogre::MaterialPtr& material) {
    auto* panel = make_flat_panel("mvx/extra/");
    panel->setMetricsMode(Ogre::GMM_PIXELS);
    panel->setMaterial(material);
    overlay->add2D(panel);
    return panel;
}

Ogre::TextAreaOverlayElement* make_text(Ogre::OverlayContainer* panel) {
    auto* text = static_cast<Ogre::TextAreaOverlayElement*>(
        Ogre::OverlayManager::getSingleton().createOverlayElement("TextArea", unique_name("mvx/extra-text/")));
    text->setMetricsMode(Ogre::GMM_PIXELS);
    panel->addChild(text);
    return text;
}

int text_pixels() { return std::max(4, int(std::lround(text_share * text_area_height()))); }
int margin() { return std::max(1, int(std::lround(margin_share * text_area_height()))); }

// Sizes the panel around its one line of text.
void fit(Ogre::OverlayContainer* panel, Ogre::TextAreaOverlayElement* text, const Ogre::MaterialPtr& material,
         const std::string& caption, double pad_x_share, double pad_y_share) {
    const LoadedFont& f = font_for(text_pixels());
    const int pad_x = int(std::lround(pad_x_share * f.line_height)),
              pad_y = int(std::lround(pad_y_share * f.line_height));
    const int width = int(std::ceil(text_width(f, caption))) + 2 * pad_x, height = f.line_height + 2 * pad_y;
    use_font(*text, material, f);
    text->setCaption(caption);
    text->setPosition(Ogre::Real(pad_x), Ogre::Real(pad_y));
    panel->setDimensions(Ogre::Real(width), Ogre::Real(height));
}

void place_counter() {
    WindowExtras& x = extras();
    fit(x.counter, x.counter_text, x.counter_text_material, x.rate_caption, counter_pad_x, counter_pad_y);
    x.counter->setPosition(Ogre::Real(margin()),
                           Ogre::Real(engine().window->getHeight()) - x.counter->getHeight() - Ogre::Real(margin()));
}

void place_button() {
    WindowExtras& x = extras();
    fit(x.button, x.button_text, x.button_text_material, "Exit", button_pad_x, button_pad_y);
    x.button->setPosition(Ogre::Real(engine().window->getWidth()) - x.button->getWidth() - Ogre::Real(margin()),
                          Ogre::Real(margin()));
}

void paint_button() {
    const WindowExtras& x = extras();
    set_material_colour(x.button_material, x.pressed && x.hovered ? button_held
                                           : x.hovered            ? button_hovered
                                                                  : button_idle);
}

// The pause mark: the word a little larger than the banner, over a half-dark view, outlined as
// the banner is, so that it reads over whatever the view holds.
constexpr double pause_text_share = 0.08;
const Colour pause_dim{0.0, 0.0, 0.0, 0.5};

void place_pause_mark() {
    PauseMark& m = engine().pause_mark;
    const Ogre::Real width = Ogre::Real(engine().window->getWidth()), height = Ogre::Real(engine().window->getHeight());
    m.dim->setDimensions(width, height);
    const LoadedFont& f = font_for(std::max(6, int(std::lround(pause_text_share * text_area_height()))));
    use_font(*m.text, m.text_material, f);
    set_text_outline(m.text_material, std::max(1, int(std::lround(f.line_height / 16.0))));
    m.text->setCaption("PAUSED");
    m.text->setPosition(std::round((width - Ogre::Real(text_width(f, "PAUSED"))) / 2),
                        std::round((height - Ogre::Real(f.line_height)) / 2));
}

void make_pause_mark() {
    PauseMark& m = engine().pause_mark;
    m.overlay = Ogre::OverlayManager::getSingleton().create("mvx/pause");
    m.overlay->setZOrder(249);  // over the HUD, under the Exit button and the frame-rate counter
    m.dim_material = make_hud_material(pause_dim);
    m.text_material = make_hud_material(colours::white);
    m.dim = make_panel(m.overlay, m.dim_material);
    m.text = make_text(m.dim);
}

bool over_button(int px, int py) {
    const WindowExtras& x = extras();
    if (!x.button || !x.button->isVisible()) return false;
    const double left = x.button->getLeft(), top = x.button->getTop();
    return px >= left && px < left + x.button->getWidth() && py >= top && py < top + x.button->getHeight();
}

}  // namespace

void apply_window_extras() {
    Engine& e = engine();
    WindowExtras& x = e.extras;
    if (!x.overlay) {
        x.overlay = Ogre::OverlayManager::getSingleton().create("mvx/window-extras");
        x.overlay->setZOrder(250);
        x.overlay->show();
        x.counter_material = make_hud_material(hud_panel_colour);
        x.button_material = make_hud_material(button_idle);
        x.counter_text_material = make_hud_material(colours::white);
        x.button_text_material = make_hud_material(colours::white);
        x.counter = make_panel(x.overlay, x.counter_material);
        x.counter_text = make_text(x.counter);
        x.button = make_panel(x.overlay, x.button_material);
        x.button_text = make_text(x.button);
        x.rate_caption = "FPS: --";
    }
    if (e.window_settings.frame_rate_counter)
        x.counter->show();
    else
        x.counter->hide();
    if (e.window_settings.exit_button) {
        x.button->show();
    } else {
        x.button->hide();
        x.hovered = x.pressed = false;
    }
    layout_window_extras();
}

void show_pause_mark(bool shown) {
    Engine& e = engine();
    PauseMark& m = e.pause_mark;
    if (m.shown == shown) return;
    if (!m.overlay) make_pause_mark();
    m.shown = shown;
    e.redraw_wanted = true;
    if (shown) {
        place_pause_mark();
        m.overlay->show();
    } else {
        m.overlay->hide();
    }
}

std::vector<EngineText> window_extras_texts() {
    const Engine& e = engine();
    std::vector<EngineText> texts;
    if (const WindowExtras& x = e.extras; x.overlay) {
        texts.push_back({x.counter_text, x.counter_text_material, x.counter->isVisible()});
        texts.push_back({x.button_text, x.button_text_material, x.button->isVisible()});
    }
    if (const PauseMark& m = e.pause_mark; m.overlay) texts.push_back({m.text, m.text_material, m.shown});
    return texts;
}

void layout_window_extras() {
    // The pause mark is laid out only while it is shown: its typeface is the HUD's largest.
    if (engine().pause_mark.shown) place_pause_mark();
    if (!extras().overlay) return;
    place_counter();
    place_button();
    paint_button();
}

void release_exit_button() {
    WindowExtras& x = extras();
    x.hovered = x.pressed = false;
    if (x.overlay) paint_button();
}

void count_frame_rate(double frame_time) {
    WindowExtras& x = extras();
    if (!x.overlay) return;
    x.measured_time += frame_time;
    ++x.measured_frames;
    if (x.measured_time < rate_interval) return;
    char caption[32];
    std::snprintf(caption, sizeof caption, "FPS: %.0f", x.measured_frames / x.measured_time);
    x.measured_time = 0;
    x.measured_frames = 0;
    if (x.rate_caption == caption) return;
    x.rate_caption = caption;
    place_counter();
}

// A click is a press and a release both on the button, with the left button, while the
// pointer is free; the button takes those presses and releases from the game.
bool window_extras_take(const SDL_Event& event) {
    WindowExtras& x = extras();
    if (!x.overlay || mouse_held()) return false;
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            const bool over = over_button(event.motion.x, event.motion.y);
            if (over != x.hovered) {
                x.hovered = over;
                paint_button();
            }
            return false;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || !over_button(event.button.x, event.button.y)) return false;
            x.hovered = x.pressed = true;
            paint_button();
            return true;
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT || !x.pressed) return false;
            x.pressed = false;
            x.hovered = over_button(event.button.x, event.button.y);
            paint_button();
            if (x.hovered) engine::quit();
            return true;
        }
        default: return false;
    }
}

void destroy_window_extras() {
    auto& overlays = Ogre::OverlayManager::getSingleton();
    PauseMark& m = engine().pause_mark;
    if (m.overlay) {
        overlays.destroyOverlayElement(m.text);
        overlays.destroyOverlayElement(m.dim);
        overlays.destroy(m.overlay);
        m = PauseMark{};
    }
    WindowExtras& x = extras();
    if (!x.overlay) return;
    const std::array<Ogre::OverlayElement*, 4> elements{x.counter_text, x.button_text, x.counter, x.button};
    for (Ogre::OverlayElement* element : elements) overlays.destroyOverlayElement(element);
    overlays.destroy(x.overlay);
    x = WindowExtras{};
}

}  // namespace detail
}  // namespace engine
