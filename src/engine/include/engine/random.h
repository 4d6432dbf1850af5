#pragma once
// The one pseudo-random generator of the game, seeded from a run-dependent source at start-up.

namespace engine {

double random_uniform(double low, double high);  // uniform in [low, high)
double random_value();                           // uniform in [0, 1)

}  // namespace engine
