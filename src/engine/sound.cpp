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

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <vector>

namespace engine {
namespace {

struct LoadedSound {
    std::string path;
    std::vector<char> file;
    Mix_Chunk* chunk = nullptr;  // written by whichever thread opens the audio
};

std::vector<LoadedSound> sounds;  // a Sound is an index into it

// What the game calls of SDL2_mixer, found in it once it is opened.
struct Mixer {
    decltype(&Mix_OpenAudio) open_audio = nullptr;
    decltype(&Mix_AllocateChannels) allocate_channels = nullptr;
    decltype(&Mix_SetPostMix) set_post_mix = nullptr;
    decltype(&Mix_LoadWAV_RW) load_wav = nullptr;
    decltype(&Mix_PlayChannelTimed) play = nullptr;
    decltype(&Mix_GroupOldest) group_oldest = nullptr;
    decltype(&Mix_HaltChannel) halt = nullptr;
    decltype(&Mix_FreeChunk) free_chunk = nullptr;
    decltype(&Mix_CloseAudio) close_audio = nullptr;
};
Mixer mixer;
// An SDL thread, not a std::thread: SDL frees what it keeps for each of its own threads (the
// error text, for one) when they end, and only for those.
SDL_Thread* opener = nullptr;
bool audio_tried = false;  // the device has been, or is being, opened
bool audio_open = false;
long plays = 0;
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
    if (mixer.open_audio) return true;
    static void* library = nullptr;
    if (!library) library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "morvinox: no SDL2_mixer (%s); playing without sound\n", dlerror());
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
        std::fprintf(stderr, "morvinox: SDL2_mixer lacks what the game plays with; playing without sound\n");
        return false;
    }
    mixer = found;
    return true;
}

void decode(LoadedSound& sound) {
    SDL_RWops* bytes = SDL_RWFromConstMem(sound.file.data(), int(sound.file.size()));
    sound.chunk = bytes ? mixer.load_wav(bytes, 1) : nullptr;
    if (!sound.chunk)
        std::fprintf(stderr, "morvinox: cannot load %s (%s); playing without sound\n", sound.path.c_str(),
                     Mix_GetError());
}

// Opens the device and decodes every sound read so far; on the opener thread, or on the main
// thread when nothing has started the opener.
void open_audio() {
    if (!open_mixer()) return;
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "morvinox: no audio device (%s); playing without sound\n", SDL_GetError());
        return;
    }
    if (mixer.open_audio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "morvinox: cannot open the audio device (%s); playing without sound\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // Rapid fire overlaps many shots; the default eight channels run out.
    mixer.allocate_channels(32);
    mixer.set_post_mix(normal_audio_priority, nullptr);  // runs on the audio thread
    for (LoadedSound& sound : sounds) decode(sound);
    audio_open = true;
}

// Without a session runtime folder the PulseAudio client keeps its files under HOME, and the
// game writes nothing there; such a session has no sound server to reach anyway.
void choose_audio_driver() {
    if (!std::getenv("XDG_RUNTIME_DIR") && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "alsa");
}

// After this, the opener is done and its results are the main thread's.
void finish_opening_audio() {
    if (opener) {
        SDL_WaitThread(opener, nullptr);
        opener = nullptr;
    } else if (!audio_tried) {
        audio_tried = true;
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

}  // namespace

Sound load_sound(const std::string& relative_path) {
    const std::filesystem::path folder = executable_folder();
    // Beside the executable in the build tree; under share/ once installed.
    std::filesystem::path path = folder / relative_path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        const auto installed = folder.parent_path() / "share" / "morvinox" / relative_path;
        if (std::filesystem::is_regular_file(installed, error)) path = installed;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        std::fprintf(stderr, "morvinox: cannot read %s (%s); playing without sound\n", path.c_str(),
                     error.message().c_str());
        return {};
    }
    if (size == 0) {
        std::fprintf(stderr, "morvinox: %s is empty; playing without sound\n", path.c_str());
        return {};
    }
    if (size > largest_sound_file) {
        std::fprintf(stderr, "morvinox: %s is too large for a sound effect; playing without sound\n", path.c_str());
        return {};
    }
    LoadedSound sound{path, {}, nullptr};
    if (!read_whole(path, size, sound.file)) {
        std::fprintf(stderr, "morvinox: cannot read %s; playing without sound\n", path.c_str());
        return {};
    }
    // Once the device is open, or while the opener is at work, a new sound is decoded here.
    if (audio_tried) {
        finish_opening_audio();
        if (!audio_open) return {};
        decode(sound);
        if (!sound.chunk) return {};
    }
    sounds.push_back(std::move(sound));
    return Sound{int(sounds.size() - 1)};
}

void Sound::play() const {
    ++plays;
    if (id < 0 || std::size_t(id) >= sounds.size()) return;
    finish_opening_audio();
    Mix_Chunk* chunk = sounds[std::size_t(id)].chunk;
    if (!audio_open || !chunk) return;
    if (mixer.play(-1, chunk, 0, -1) < 0) {
        // Every channel busy: cut the oldest play short rather than drop this one.
        const int oldest = mixer.group_oldest(-1);
        if (oldest >= 0) mixer.play(oldest, chunk, 0, -1);
    }
}

long sounds_played() { return plays; }

namespace detail {

void start_audio() {
    if (audio_tried) return;
    audio_tried = true;
    choose_audio_driver();
    opener = SDL_CreateThread(
        [](void*) {
            open_audio();
            return 0;
        },
        "mvx audio", nullptr);
    if (!opener) open_audio();  // no thread to be had: open it here
}

void close_audio() {
    if (opener) SDL_WaitThread(opener, nullptr);
    opener = nullptr;
    if (audio_open) {
        mixer.halt(-1);
        for (LoadedSound& sound : sounds) mixer.free_chunk(sound.chunk);
        mixer.close_audio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    sounds.clear();
    audio_open = audio_tried = false;
}

}  // namespace detail

}  // namespace engine
