#include "renderer_threads.h"

#include <algorithm>

namespace engine {

int software_renderer_threads(long long largest_screen_pixels, int processors) {
    constexpr long long pixels_a_thread = 500'000;
    const long long wanted = (std::max(0LL, largest_screen_pixels) + pixels_a_thread - 1) / pixels_a_thread;
    return int(std::clamp<long long>(wanted, std::min(2, std::max(1, processors)), std::max(1, processors)));
}

}  // namespace engine
