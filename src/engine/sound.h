#pragma once
// Short sound effects. A sound that could not be loaded, or a machine without an audio
// device, plays silence; the reason is told once on standard error.

#include <string>

namespace engine {

class Sound {
public:
    Sound() = default;
    explicit Sound(int loaded) : id(loaded) {}
    void play() const;  // starts at once; plays overlap
    bool loaded() const { return id >= 0; }

    int id = -1;
};

// `relative_path` is resolved against the folder of the running executable.
Sound load_sound(const std::string& relative_path);

// How many times any sound was started, for tests.
long sounds_played();

}  // namespace engine
