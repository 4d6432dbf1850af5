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

// `relative_path` is found beside the running program, or in the game's data folder once
// installed (AppSettings::data_folder), never in the working folder.
Sound load_sound(const std::string& relative_path);

}  // namespace engine
