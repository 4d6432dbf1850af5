// The shot sound, over SDL2_mixer. Every failure leaves the game running silent.
//
// A sound file is read whole when it is loaded, so a missing or unreadable file is told at once.
// The audio device is opened, and the files decoded for it, on a thread of its own once the
// first frame is on screen: finding no device can take a tenth of a second, which the window
// need not wait for. The first play waits for that thread if it is still at work.
//
// SDL2_mixer itself is opened on that thread too, not linked: it brings some forty libraries of
// its own (the decoders of FLAC, MP3, Opus and MIDI, and FluidSynth's GLib, PulseAudio and JACK
// clients), which would all be loaded and mapped before the game's main() began, and the game
// plays one WAV file.

#include "engine/sound.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <vector>

#include "internal.h"

namespace engine {
namespace detail {
namespace {

Audio& audio() { return engine().audio; }

// A sound effect is seconds long; a file far larger than that is not one, and reading it
// whole would stall the start-up.
constexpr std::uintmax_t largest_sound_file = 32u << 20;

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a missing sound card in many lines of its own; the game says it once.
void quiet_alsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    if (auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set_handler(ignore_alsa_error);
}

// SDL raises its audio thread to nice -20 where it may (as root, or through RealtimeKit). The
// mixing here takes microseconds every 23 ms, and at that priority each wake-up preempts the
// software renderer's workers mid-frame: frame times on two cores spread by half as much
// again. At the normal priority it still runs long before its buffer runs dry.
void normal_audio_priority(void*, Uint8*, int) {
    thread_local bool done = false;  // once for each audio thread SDL starts
    if (done) return;
    done = true;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 0);
}

// SDL2_mixer's library, by its ABI's name, which every SDL2_mixer 2 keeps. It stays loaded for the
// rest of the process, as a linked one would.
bool open_mixer() {
    Mixer& mixer = audio().mixer;
    if (mixer.open_audio) return true;
    void* library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        say("no SDL2_mixer (%s); playing without sound", dlerror());
        return false;
    }
    Mixer found;
    bool all = true;
    const auto look_up = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        all = all && function;
    };
    look_up(found.open_audio, "Mix_OpenAudio");
    look_up(found.allocate_channels, "Mix_AllocateChannels");
    look_up(found.set_post_mix, "Mix_SetPostMix");
    look_up(found.load_wav, "Mix_LoadWAV_RW");
    look_up(found.play, "Mix_PlayChannelTimed");
    look_up(found.group_oldest, "Mix_GroupOldest");
    look_up(found.halt, "Mix_HaltChannel");
    look_up(found.free_chunk, "Mix_FreeChunk");
    look_up(found.close_audio, "Mix_CloseAudio");
    if (!all) {
        say("SDL2_mixer lacks what the game plays with; playing without sound");
        return false;
    }
    mixer = found;
    return true;
}

void decode(LoadedSound& sound) {
    SDL_RWops* bytes = SDL_RWFromConstMem(sound.file.data(), int(sound.file.size()));
    sound.chunk = bytes ? audio().mixer.load_wav(bytes, 1) : nullptr;
    if (!sound.chunk) say("cannot load %s (%s); playing without sound", sound.path.c_str(), Mix_GetError());
}

// Opens the device and decodes every sound read so far; on the opener thread, or on the main
// thread when nothing has started the opener.
void open_audio() {
    if (!open_mixer()) return;
    Audio& a = audio();
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        say("no audio device (%s); playing without sound", SDL_GetError());
        return;
    }
    if (a.mixer.open_audio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        say("cannot open the audio device (%s); playing without sound", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // Rapid fire overlaps many shots; the default eight channels run out.
    a.mixer.allocate_channels(32);
    a.mixer.set_post_mix(normal_audio_priority, nullptr);  // runs on the audio thread
    for (LoadedSound& sound : a.sounds) decode(sound);
    a.open = true;
}

// Without a session runtime folder the PulseAudio client keeps its files under HOME, and the
// game writes nothing there; such a session has no sound server to reach anyway.
void choose_audio_driver() {
    if (!std::getenv("XDG_RUNTIME_DIR") && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "alsa");
}

// After this, the opener is done and its results are the main thread's.
void finish_opening_audio() {
    Audio& a = audio();
    if (a.opener) {
        SDL_WaitThread(a.opener, nullptr);
        a.opener = nullptr;
    } else if (!a.tried) {
        a.tried = true;
        choose_audio_driver();
        open_audio();
    }
}

std::filesystem::path executable_folder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : exe.parent_path();
}

bool read_whole(const std::filesystem::path& path, std::uintmax_t size, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.resize(std::size_t(size));
    return in.read(bytes.data(), std::streamsize(size)) && in.gcount() == std::streamsize(size);
}

// Beside the program, where a build tree and an unpacked folder keep it; else under share/ beside
// the program's folder, where an install puts it.
std::filesystem::path find_data_file(const std::string& relative_path) {
    const std::filesystem::path folder = executable_folder();
    std::filesystem::path beside = folder / relative_path;
    const std::string& data_folder = engine().settings.data_folder;
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error) || data_folder.empty()) return beside;
    const auto installed = folder.parent_path() / "share" / data_folder / relative_path;
    return std::filesystem::is_regular_file(installed, error) ? installed : beside;
}

}  // namespace

void start_audio() {
    Audio& a = audio();
    if (a.tried) return;
    a.tried = true;
    choose_audio_driver();
    a.opener = SDL_CreateThread(
        [](void*) {
            open_audio();
            return 0;
        },
        "mvx audio", nullptr);
    if (!a.opener) open_audio();  // no thread to be had: open it here
}

void close_audio() {
    Audio& a = audio();
    if (a.opener) SDL_WaitThread(a.opener, nullptr);
    a.opener = nullptr;
    if (a.open) {
        a.mixer.halt(-1);
        for (LoadedSound& sound : a.sounds) a.mixer.free_chunk(sound.chunk);
        a.mixer.close_audio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    a = Audio{};
}

}  // namespace detail

using namespace detail;

Sound load_sound(const std::string& relative_path) {
    const std::filesystem::path path = find_data_file(relative_path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        say("cannot read %s (%s); playing without sound", path.c_str(), error.message().c_str());
        return {};
    }
    if (size == 0) {
        say("%s is empty; playing without sound", path.c_str());
        return {};
    }
    if (size > largest_sound_file) {
        say("%s is too large for a sound effect; playing without sound", path.c_str());
        return {};
    }
    LoadedSound sound{path, {}, nullptr};
    if (!read_whole(path, size, sound.file)) {
        say("cannot read %s; playing without sound", path.c_str());
        return {};
    }
    Audio& a = audio();
    // Once the device is open, or while the opener is at work, a new sound is decoded here.
    if (a.tried) {
        finish_opening_audio();
        if (!a.open) return {};
        decode(sound);
        if (!sound.chunk) return {};
    }
    a.sounds.push_back(std::move(sound));
    return Sound{int(a.sounds.size() - 1)};
}

void Sound::play() const {
    Audio& a = audio();
    ++a.plays;
    if (id < 0 || std::size_t(id) >= a.sounds.size()) return;
    finish_opening_audio();
    Mix_Chunk* chunk = a.sounds[std::size_t(id)].chunk;
    if (!a.open || !chunk) return;
    if (a.mixer.play(-1, chunk, 0, -1) < 0) {
        // Every channel busy: cut the oldest play short rather than drop this one.
        const int oldest = a.mixer.group_oldest(-1);
        if (oldest >= 0) a.mixer.play(oldest, chunk, 0, -1);
    }
}

long sounds_played() { return audio().plays; }

}  // namespace engine
