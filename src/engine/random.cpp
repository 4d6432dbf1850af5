#include "engine/random.h"

#include <chrono>
#include <random>

#include "internal.h"

namespace engine {

std::mt19937_64& detail::random_generator() {
    static std::mt19937_64 g = [] {
        std::random_device device;
        const auto now = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), device(), unsigned(now), unsigned(now >> 32)};
        return std::mt19937_64(seed);
    }();
    return g;
}

namespace {

std::mt19937_64& generator() { return detail::random_generator(); }

}  // namespace

double random_uniform(double low, double high) {
    // 53 random bits give every double of [0, 1) its fair share and never 1 itself.
    const double unit = double(generator()() >> 11) * 0x1.0p-53;
    // With low 2 and high 6, a unit of 0.25 gives 3.
    return low + (high - low) * unit;
}

double random_value() { return random_uniform(0, 1); }

}  // namespace engine
