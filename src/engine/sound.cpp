// The shot sound, over SDL2_mixer. Every failure leaves the game running silent.

#include "engine/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <system_error>
#include <vector>

namespace engine {
namespace {

bool audio_open = false;
bool audio_tried = false;
long plays = 0;
std::vector<Mix_Chunk*> loaded_chunks;  // every chunk a Sound may name, until the audio closes
// A sound effect is seconds long; a file far larger than that is not one, and loading it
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

bool open_audio() {
    if (audio_tried) return audio_open;
    audio_tried = true;
    quiet_alsa();
    // Without a session runtime folder the PulseAudio client keeps its files under HOME, and
    // the game writes nothing there; such a session has no sound server to reach anyway.
    if (!std::getenv("XDG_RUNTIME_DIR") && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "alsa");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "morvinox: no audio device (%s); playing without sound\n", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "morvinox: cannot open the audio device (%s); playing without sound\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Rapid fire overlaps many shots; the default eight channels run out.
    Mix_AllocateChannels(32);
    Mix_SetPostMix(normal_audio_priority, nullptr);  // runs on the audio thread
    audio_open = true;
    return true;
}

std::filesystem::path executable_folder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : exe.parent_path();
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
    if (size > largest_sound_file) {
        std::fprintf(stderr, "morvinox: %s is too large for a sound effect; playing without sound\n", path.c_str());
        return {};
    }
    if (!open_audio()) return {};
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        std::fprintf(stderr, "morvinox: cannot load %s (%s); playing without sound\n", path.c_str(), Mix_GetError());
        return {};
    }
    loaded_chunks.push_back(chunk);
    return Sound{chunk};
}

void Sound::play() const {
    ++plays;
    if (!chunk || !audio_open || std::ranges::find(loaded_chunks, chunk) == loaded_chunks.end()) return;
    if (Mix_PlayChannel(-1, static_cast<Mix_Chunk*>(chunk), 0) < 0) {
        // Every channel busy: cut the oldest play short rather than drop this one.
        const int oldest = Mix_GroupOldest(-1);
        if (oldest >= 0) Mix_PlayChannel(oldest, static_cast<Mix_Chunk*>(chunk), 0);
    }
}

long sounds_played() { return plays; }

namespace detail {

void close_audio() {
    if (audio_open) {
        Mix_HaltChannel(-1);
        for (Mix_Chunk* chunk : loaded_chunks) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    loaded_chunks.clear();
    audio_open = audio_tried = false;
}

}  // namespace detail

}  // namespace engine
