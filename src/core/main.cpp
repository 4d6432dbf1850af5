/*
 * Runs the game and gives its exit status: play's own, or 1 after an exception.
 */
#include <cstdio>
#include <exception>

#include "game.h"

int main() {
    try {
        const int status = mvx::play();
        engine::close_application();
        return status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvinox: %s\n", error.what());
        engine::close_application();
        return 1;
    }
}
