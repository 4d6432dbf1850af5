#pragma once
// Text on the HUD layer. HUD units: the origin is the centre of the window, y runs from -0.5
// at the bottom to 0.5 at the top, x from -1 at the left edge to 1 at the right edge, so a
// position keeps its place in the window at any size. Text height is measured in window
// heights (of a 16:9 area fitted into the window), so text is never stretched.

#include <string>
#include <string_view>

#include "engine/math.h"

namespace engine {

struct HudTextSettings {
    std::string text;
    double x = 0, y = 0;             // where the text block's centre sits
    double scale = 1;                // factor on the base text size
    Colour colour = colours::white;  // the HUD text default
    bool background = false;         // a panel behind the text
    bool outline = false;            // dark edges, so the text reads over whatever is behind it
    bool enabled = true;
};

class HudText {
public:
    HudText() = default;
    explicit HudText(int slot_id) : id(slot_id) {}
    void set_text(std::string_view text) const;
    void set_enabled(bool on) const;

    int id = -1;
};

HudText create_hud_text(const HudTextSettings& settings);

}  // namespace engine
