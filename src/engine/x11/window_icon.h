#pragma once
// Private to src/engine: the game's icon in the sizes taskbars and window switchers use, as the
// build renders it from the package's own icon; laid out as X11's _NET_WM_ICON wants it.

#include <cstddef>
#include <cstdint>

namespace engine::detail {

// For each size: its width, its height, then its pixels from the top-left, as 0xAARRGGBB.
extern const std::uint32_t window_icon_pixels[];
extern const std::size_t window_icon_length;

}  // namespace engine::detail
