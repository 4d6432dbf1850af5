// Readable by every player: WCAG 2 contrast at the edge of everything the player must see, on
// the real frame, for normal vision and for the Machado, Oliveira and Fernandes (2009)
// simulations of full protanopia, deuteranopia and tritanopia. The simulations are applied to
// linear RGB, as browsers' colour-vision filters apply them; the relative luminance is WCAG's,
// from the simulated sRGB colour. An edge is judged by its weak part, a low percentile of its
// pixels, not by its average.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/hud.h"
#include "game_fixture.h"

namespace mvx_test {
namespace {

// The same look on every renderer row.
using Contrast = GameOnEachRenderer;
ON_EACH_RENDERER(Contrast);

constexpr int visions = 4;
const std::array<const char*, visions> vision_names{"normal", "protanopia", "deuteranopia", "tritanopia"};
// Machado, Oliveira and Fernandes 2009, severity 1.0, on linear RGB.
constexpr double simulations[visions][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
};

double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A frame's relative luminance in each vision, pixel by pixel.
struct Lightness {
    int width = 0, height = 0;
    std::array<std::vector<double>, visions> of;

    explicit Lightness(const engine::Image& frame) : width(frame.width), height(frame.height) {
        std::array<double, 256> lut{};
        for (int i = 0; i < 256; ++i) lut[std::size_t(i)] = linear(i);
        for (auto& v : of) v.resize(std::size_t(width) * std::size_t(height));
        for (std::size_t i = 0; i < of[0].size(); ++i) {
            const double rgb[3] = {lut[frame.rgb[3 * i]], lut[frame.rgb[3 * i + 1]], lut[frame.rgb[3 * i + 2]]};
            for (int v = 0; v < visions; ++v) {
                double seen[3];
                for (int c = 0; c < 3; ++c)
                    seen[c] = std::clamp(
                        simulations[v][c][0] * rgb[0] + simulations[v][c][1] * rgb[1] + simulations[v][c][2] * rgb[2],
                        0.0, 1.0);
                of[std::size_t(v)][i] = 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
            }
        }
    }
    double at(int v, int x, int y) const { return of[std::size_t(v)][std::size_t(y) * std::size_t(width) + x]; }
};

double ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

using Edge = std::array<std::vector<double>, visions>;  // contrast of each edge sample
using Figures = std::array<double, visions>;

Figures weak_part(Edge edge, double share) {
    Figures f{};
    for (int v = 0; v < visions; ++v) {
        auto& samples = edge[std::size_t(v)];
        if (samples.empty()) continue;
        const auto k = std::size_t(share * double(samples.size() - 1));
        std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(k), samples.end());
        f[std::size_t(v)] = samples[k];
    }
    return f;
}

constexpr int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

struct Mask {
    int width = 0, height = 0;
    std::vector<std::uint8_t> in;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && in[std::size_t(y) * std::size_t(width) + x];
    }
    long count() const { return std::count(in.begin(), in.end(), 1); }
};

// A text's glyphs: the pixels of its own colour, fully covered, in its box and a little round it.
Mask glyphs(const engine::Image& f, engine::PixelBox box, engine::Colour colour) {
    Mask m{f.width, f.height, std::vector<std::uint8_t>(f.rgb.size() / 3, 0)};
    const int target[3] = {int(std::lround(colour.r * 255)), int(std::lround(colour.g * 255)),
                           int(std::lround(colour.b * 255))};
    for (int y = std::max(0, box.top - 6); y < std::min(f.height, box.top + box.height + 6); ++y)
        for (int x = std::max(0, box.left - 6); x < std::min(f.width, box.left + box.width + 6); ++x) {
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(f.at(x, y, c) - target[c]) <= 12;
            m.in[std::size_t(y) * std::size_t(f.width) + x] = std::uint8_t(same);
        }
    return m;
}

// Text: each glyph pixel that borders the outside, against the pixels just outside it, up to two
// steps away (past any antialiased rim of the glyph), the one that stands out most.
Edge text_edge(const Lightness& l, const Mask& m) {
    Edge edge;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (!m.at(x, y)) continue;
            bool border = false;
            for (const auto& s : steps) {
                const int xo = x + s[0], yo = y + s[1];
                border = border || (xo >= 0 && yo >= 0 && xo < m.width && yo < m.height && !m.at(xo, yo));
            }
            if (!border) continue;
            for (int v = 0; v < visions; ++v) {
                double best = 1;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int xo = x + dx, yo = y + dy;
                        if (xo < 0 || yo < 0 || xo >= m.width || yo >= m.height || m.at(xo, yo)) continue;
                        best = std::max(best, ratio(l.at(v, x, y), l.at(v, xo, yo)));
                    }
                edge[std::size_t(v)].push_back(best);
            }
        }
    return edge;
}

// A shape's pixels: where the frame with it differs from the same frame without it.
Mask difference(const engine::Image& with, const engine::Image& without) {
    Mask m{with.width, with.height, std::vector<std::uint8_t>(with.rgb.size() / 3, 0)};
    for (std::size_t i = 0; i < m.in.size(); ++i)
        m.in[i] = std::uint8_t(with.rgb[3 * i] != without.rgb[3 * i] || with.rgb[3 * i + 1] != without.rgb[3 * i + 1] ||
                               with.rgb[3 * i + 2] != without.rgb[3 * i + 2]);
    return m;
}

// A shape: each of its pixels that borders the outside against the pixel just outside. Where its
// edge has two tones, a dark and a light, whichever stands out more counts: the pixel itself or
// one of the shape's own pixels round it.
Edge shape_edge(const Lightness& l, const Mask& m) {
    Edge edge;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (!m.at(x, y)) continue;
            for (const auto& s : steps) {
                const int xo = x + s[0], yo = y + s[1];
                if (xo < 0 || yo < 0 || xo >= m.width || yo >= m.height || m.at(xo, yo)) continue;
                for (int v = 0; v < visions; ++v) {
                    double best = 1;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (m.at(x + dx, y + dy))
                                best = std::max(best, ratio(l.at(v, x + dx, y + dy), l.at(v, xo, yo)));
                    edge[std::size_t(v)].push_back(best);
                }
            }
        }
    return edge;
}

// What stands in front of the player, and what is measured.
enum class Element { title, hp, score, banner, frame_rate, exit, paused, cursor, enemy, gun };

// The HUD is seen in the window's pixels; the world's boxes in the view's, which may be drawn
// smaller than the window: scaled up, the view is only resampled, blurring each edge over the
// pixels it spans, and a box stands out from what is behind it as much as it does in the view.
engine::Image drawn(Element element = Element::title) {
    engine::step_frame(0, true);
    return element == Element::enemy || element == Element::gun ? engine::capture_view() : engine::capture_frame();
}

struct Measured {
    Edge edge;
    long pixels = 0;
};

Measured measure(Element element, engine::SceneObject enemy) {
    const engine::Image frame = drawn(element);
    const Lightness l(frame);
    const auto text = [&](engine::PixelBox box, engine::Colour colour) {
        const Mask m = glyphs(frame, box, colour);
        return Measured{text_edge(l, m), m.count()};
    };
    const auto shape = [&](auto hide, auto show) {
        hide();
        const engine::Image without = drawn(element);
        show();
        const Mask m = difference(frame, without);
        return Measured{shape_edge(l, m), m.count()};
    };
    switch (element) {
        case Element::title: return text(engine::box(mvx::title_text), engine::settings(mvx::title_text).colour);
        case Element::hp: return text(engine::box(mvx::hp_text), engine::colours::white);
        case Element::score: return text(engine::box(mvx::score_text), engine::colours::white);
        case Element::banner:
            return text(engine::box(mvx::game_over_text), engine::settings(mvx::game_over_text).colour);
        case Element::frame_rate: return text(engine::frame_rate_counter_box(), engine::colours::white);
        case Element::exit: return text(engine::exit_button_box(), engine::colours::white);
        case Element::paused:
            return text({frame.width / 4, frame.height / 3, frame.width / 2, frame.height / 3}, engine::colours::white);
        case Element::cursor:
            return shape([] { mvx::player.set_cursor_visible(false); }, [] { mvx::player.set_cursor_visible(true); });
        case Element::enemy: return shape([&] { enemy.set_enabled(false); }, [&] { enemy.set_enabled(true); });
        case Element::gun: return shape([] { mvx::gun.set_enabled(false); }, [] { mvx::gun.set_enabled(true); });
    }
    return {};
}

struct Case {
    const char* name;
    Element element;
    double threshold;  // 4.5 for text, 3 for shapes
    double heading, pitch;
    void (*set_up)(engine::SceneObject& enemy);
    bool worst;                      // the hardest background for its element
    int width = 1280, height = 720;  // the window's size
    double view_scale = 1;           // the share of it the 3-D view is drawn at
};

// A real spawned enemy, moved to where the case wants it.
engine::SceneObject enemy_there(Vec3 position) {
    mvx::spawn_enemy();
    mvx::enemies.back().object.set_position(position);
    return mvx::enemies.back().object;
}
void lose() {
    mvx::player_hp = 10;
    mvx::damage_player(10);
}

void nothing(engine::SceneObject&) {}
void struck(engine::SceneObject&) { mvx::damage_player(10); }
void game_lost(engine::SceneObject&) {
    lose();
    engine::step_frame(0.2, false);  // the fatal strike's flash is gone
}
void lost_and_struck(engine::SceneObject&) { lose(); }
void wall_of_enemies(engine::SceneObject&) {
    for (int x = -5; x <= 5; ++x) enemy_there({double(x), 1, 3});
    lose();
    engine::step_frame(0.2, false);
}
void away(engine::SceneObject&) { engine::inject_focus(false); }
template <int x10, int z10>
void enemy_at(engine::SceneObject& enemy) {
    enemy = enemy_there({x10 / 10.0, 1, z10 / 10.0});
}
template <int x10, int z10>
void enemy_hit_at(engine::SceneObject& enemy) {
    enemy_at<x10, z10>(enemy);
    enemy.set_colour(engine::rgb(255, 100, 100));  // the light red of a hit, at its brightest
}
void recoiling(engine::SceneObject&) {
    mvx::shoot();
    engine::step_frame(0.03, false);  // most of the way into its kick
}

const Case cases[] = {
    // Texts over the sky, the horizon, the field, an enemy, under the damage flash.
    {"title over the sky", Element::title, 4.5, 0, 0, nothing, true},
    {"title over the horizon", Element::title, 4.5, 0, -33, nothing, false},
    {"title over the field", Element::title, 4.5, 0, -70, nothing, false},
    {"title under the damage flash", Element::title, 4.5, 0, 0, struck, false},
    {"HP counter over the sky", Element::hp, 4.5, 0, 0, nothing, false},
    {"score counter over the horizon", Element::score, 4.5, 0, -30, nothing, true},
    {"HP counter under the damage flash", Element::hp, 4.5, 0, -30, struck, false},
    {"banner over the field", Element::banner, 4.5, 0, -30, game_lost, false},
    {"banner over the horizon", Element::banner, 4.5, 0, 0, game_lost, false},
    {"banner over a wall of enemies", Element::banner, 4.5, 0, -10, wall_of_enemies, true},
    {"banner under the damage flash", Element::banner, 4.5, 0, -30, lost_and_struck, false},
    {"frame-rate counter over the field", Element::frame_rate, 4.5, 0, 0, nothing, false},
    {"frame-rate counter over the horizon", Element::frame_rate, 4.5, 0, 33, nothing, true},
    {"Exit over the sky", Element::exit, 4.5, 0, 0, nothing, true},
    {"Exit over the field", Element::exit, 4.5, 0, -70, nothing, false},
    {"PAUSED over the view", Element::paused, 4.5, 0, 0, away, true},
    // The aiming cursor over whatever may be behind it.
    {"cursor over the sky", Element::cursor, 3, 0, 30, nothing, false},
    {"cursor over the horizon", Element::cursor, 3, 0, 0, nothing, true},
    {"cursor over the field", Element::cursor, 3, 0, -30, nothing, true},
    {"cursor over the seams at the feet", Element::cursor, 3, 0, -89, nothing, false},
    {"cursor over an enemy", Element::cursor, 3, 0, 0, enemy_at<0, 40>, false},
    {"cursor over an enemy's shaded side", Element::cursor, 3, 90, 0, enemy_at<30, 0>, true},
    {"cursor over an enemy flashing from a hit", Element::cursor, 3, 0, 0, enemy_hit_at<0, 40>, false},
    // The enemies, near and far.
    {"enemy near, over field and horizon", Element::enemy, 3, 0, 0, enemy_at<0, 30>, false},
    {"enemy at 15, over field and horizon", Element::enemy, 3, 0, 0, enemy_at<0, 150>, false},
    {"enemy at 30, over field and horizon", Element::enemy, 3, 0, 0, enemy_at<0, 300>, true},
    {"enemy on the seams", Element::enemy, 3, 0, -20, enemy_at<5, 45>, true},
    {"enemy against the sky", Element::enemy, 3, 0, 35, enemy_at<0, 16>, false},
    {"enemy flashing from a hit", Element::enemy, 3, 0, 0, enemy_hit_at<0, 50>, true},
    {"enemy flashing at 30", Element::enemy, 3, 0, 0, enemy_hit_at<0, 300>, false},
    // The gun in the hand, still and kicking.
    {"gun over the field", Element::gun, 3, 0, 0, nothing, true},
    {"gun against the sky", Element::gun, 3, 0, 50, nothing, true},
    {"gun recoiling over the field", Element::gun, 3, 0, 0, recoiling, false},
    // Edges in pixels, on a small window and a large one.
    {"title over the sky, 640x360", Element::title, 4.5, 0, 0, nothing, false, 640, 360},
    {"banner over a wall of enemies, 1920x1080", Element::banner, 4.5, 0, -10, wall_of_enemies, false, 1920, 1080},
    {"cursor over the field, 640x360", Element::cursor, 3, 0, -30, nothing, false, 640, 360},
    {"cursor over the field, 1920x1080", Element::cursor, 3, 0, -30, nothing, false, 1920, 1080},
    {"enemy at 30, 640x360", Element::enemy, 3, 0, 0, enemy_at<0, 300>, false, 640, 360},
    {"enemy at 30, 1920x1080", Element::enemy, 3, 0, 0, enemy_at<0, 300>, false, 1920, 1080},
    {"gun over the field, 640x360", Element::gun, 3, 0, 0, nothing, false, 640, 360},
    {"gun over the field, 1920x1080", Element::gun, 3, 0, 0, nothing, false, 1920, 1080},
    // A view drawn at half the window's size and scaled up, under a HUD at the window's own.
    {"banner over a wall of enemies, view at half", Element::banner, 4.5, 0, -10, wall_of_enemies, false, 1920, 1080,
     0.5},
    {"cursor over the field, view at half", Element::cursor, 3, 0, -30, nothing, false, 1920, 1080, 0.5},
    {"enemy at 30, view at half", Element::enemy, 3, 0, 0, enemy_at<0, 300>, true, 1920, 1080, 0.5},
    {"enemy on the seams, view at half", Element::enemy, 3, 0, -20, enemy_at<5, 45>, false, 1920, 1080, 0.5},
    {"gun over the field, view at half", Element::gun, 3, 0, 0, nothing, true, 1920, 1080, 0.5},
};

// The view each case is seen in: an empty field, the player on the ground at its centre.
// A window of another size is resized to once everything is in place, so that what was already
// there, texts, cursor and boxes alike, has to follow.
engine::SceneObject stage(const Case& c, std::pair<int, int>& size) {
    engine::inject_focus(true);
    mvx::reset_game();
    for (const mvx::Enemy& e : mvx::enemies) engine::destroy(e.object);
    mvx::enemies.clear();
    engine::step_frame(0.2, false);  // any flash gone
    mvx::gun.set_enabled(c.element == Element::gun);
    mvx::player.set_position({0, 0, 0});
    engine::turn(mvx::player, c.heading, c.pitch);
    engine::SceneObject enemy;
    c.set_up(enemy);
    if (std::pair{c.width, c.height} != size) {
        engine::resize_window(c.width, c.height);
        size = {c.width, c.height};
    }
    engine::hold_view_scale(c.view_scale);
    // Cursor and enemy are each seen alone.
    mvx::player.set_cursor_visible(c.element == Element::cursor);
    return enemy;
}

std::string figures(const Figures& f) {
    std::string s;
    char part[32];
    for (int v = 0; v < visions; ++v) {
        std::snprintf(part, sizeof part, "%s %.2f  ", vision_names[std::size_t(v)], f[std::size_t(v)]);
        s += part;
    }
    return s;
}

// Every element over every background, at the weakest twentieth of its edge; the hardest
// background of each again at its weakest hundredth.
TEST_P(Contrast, EveryElementStandsOutFromWhatIsBehindItInEveryVision) {
    engine::set_hooks(nullptr, mvx::input);  // nothing walks or strikes while a view is measured
    std::pair<int, int> size{1280, 720};     // the fixture's window
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::SceneObject enemy = stage(c, size);
        const Measured m = measure(c.element, enemy);
        ASSERT_GT(m.pixels, 30) << "the element shows";
        const Figures weak = weak_part(m.edge, 0.05), weakest = weak_part(m.edge, 0.01);
        std::printf("%-45s %s| 1%%: %s\n", c.name, figures(weak).c_str(), figures(weakest).c_str());
        for (int v = 0; v < visions; ++v) {
            SCOPED_TRACE(vision_names[std::size_t(v)]);
            EXPECT_GE(weak[std::size_t(v)], c.threshold);
            if (c.worst) {
                EXPECT_GE(weakest[std::size_t(v)], c.threshold);
            }
        }
    }
}

}  // namespace
}  // namespace mvx_test
