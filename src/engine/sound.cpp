// Short sound effects, played through SDL's own audio. Every failure leaves the game running silent.
//
// A sound file is read whole and decoded when it is loaded, so a missing, unreadable or broken
// file is told at once. The audio device is opened on a thread of its own once the first frame is
// on screen (finding no device can take a tenth of a second, which the window need not wait for),
// and the sounds are converted to its format there. The first play waits for that thread if it is
// still at work.
//
// The mixing is SDL's (SDL_MixAudioFormat, each play added in at full volume and clipped), as a
// mixer library would do it: a WAV file is all the game plays, and SDL2_mixer would bring some
// forty libraries (the decoders of FLAC, MP3, Opus and MIDI, and FluidSynth's GLib and JACK) that
// every machine would load, and a portable build carry, for nothing.

#include "engine/sound.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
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
void normal_audio_priority() {
    thread_local bool done = false;  // once for each audio thread SDL starts
    if (done) return;
    done = true;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 0);
}

// On the audio thread, with the device locked: every play under way, added into the buffer.
void mix(void* userdata, Uint8* stream, int length) {
    normal_audio_priority();
    Audio& a = *static_cast<Audio*>(userdata);
    SDL_AtomicIncRef(&a.mixes);
    std::memset(stream, a.format.silence, std::size_t(length));
    for (Voice& voice : a.voices) {
        if (voice.sound < 0) continue;
        const std::vector<Uint8>& samples = a.sounds[std::size_t(voice.sound)].converted;
        const std::size_t count = std::min(std::size_t(length), samples.size() - voice.at);
        SDL_MixAudioFormat(stream, samples.data() + voice.at, a.format.format, Uint32(count), SDL_MIX_MAXVOLUME);
        voice.at += count;
        if (voice.at >= samples.size()) voice = Voice{};
    }
}

// The sound's samples in the device's format; none where SDL cannot convert them.
void convert(LoadedSound& sound, const SDL_AudioSpec& to) {
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, sound.spec.format, sound.spec.channels, sound.spec.freq, to.format,
                                        to.channels, to.freq);
    if (built < 0) {
        sound.converted.clear();
        say("cannot play %s on this audio device (%s); it stays silent", sound.path.c_str(), SDL_GetError());
        return;
    }
    sound.converted.assign(sound.samples.begin(), sound.samples.end());
    if (built == 0) return;
    cvt.len = int(sound.samples.size());
    sound.converted.resize(sound.samples.size() * std::size_t(cvt.len_mult));
    cvt.buf = sound.converted.data();
    if (SDL_ConvertAudio(&cvt) != 0) {
        sound.converted.clear();
        say("cannot play %s on this audio device (%s); it stays silent", sound.path.c_str(), SDL_GetError());
        return;
    }
    sound.converted.resize(std::size_t(cvt.len_cvt));
}

// Opens the device and converts every sound loaded so far for it, on the opener thread. The
// reasons it cannot are said the first time only: a try again, while there is no device, is quiet.
void open_audio(Audio& a) {
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!a.quiet) say("no audio device (%s); playing without sound", SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = mix;
    wanted.userdata = &a;
    a.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &a.format,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!a.device) {
        if (!a.quiet) say("cannot open the audio device (%s); playing without sound", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    for (LoadedSound& sound : a.sounds) convert(sound, a.format);
}

// Without a session runtime folder the PulseAudio client keeps its files under HOME, and the
// game writes nothing there; such a session has no sound server to reach anyway.
void choose_audio_driver() {
    if (!std::getenv("XDG_RUNTIME_DIR") && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "alsa");
}

// The opener started, on a thread of its own: asking for a device can take a tenth of a second, or
// the sound server's time, which no frame waits for.
void start_opener(Audio& a) {
    SDL_AtomicSet(&a.opener_done, 0);
    a.opener = SDL_CreateThread(
        [](void* audio) {
            Audio& opening = *static_cast<Audio*>(audio);
            open_audio(opening);
            SDL_AtomicSet(&opening.opener_done, 1);
            return 0;
        },
        "mvx audio", &a);
    if (!a.opener) {  // no thread to be had: opened here
        open_audio(a);
        SDL_AtomicSet(&a.opener_done, 1);
    }
}

// The opener's work taken over once it is done: the device plays from now on, or is asked for again
// a moment later.
void finish_opening(Audio& a) {
    if (a.opener) SDL_WaitThread(a.opener, nullptr);
    a.opener = nullptr;
    if (!a.device) {
        a.next_try = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        return;
    }
    a.open = true;
    a.mixes_seen = SDL_AtomicGet(&a.mixes);
    a.quiet_checks = 0;
    SDL_PauseAudioDevice(a.device, 0);
    if (a.lost)
        say("the audio device is back; playing with sound");
    else if (a.quiet)
        say("an audio device is there now; playing with sound");
    a.lost = false;
}

// The device the game played on has gone: said once, played on without sound, asked for again soon.
// SDL's audio is closed whole, so that the next try starts afresh, as a sound server that restarts
// wants.
void lose_device(Audio& a, const char* why) {
    say("the audio device is gone (%s); playing without sound until it is back", why);
    SDL_CloseAudioDevice(a.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    a.device = 0;
    a.open = false;
    a.voices = {};
    a.quiet = a.lost = true;
    a.next_try = std::chrono::steady_clock::now() + std::chrono::seconds(1);
}

bool read_whole(const std::filesystem::path& path, std::uintmax_t size, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.resize(std::size_t(size));
    return in.read(bytes.data(), std::streamsize(size)) && in.gcount() == std::streamsize(size);
}

// The sound's samples as its file holds them; false, said, where the file is no sound SDL reads.
bool decode(LoadedSound& sound, const std::vector<char>& file) {
    SDL_RWops* bytes = SDL_RWFromConstMem(file.data(), int(file.size()));
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!bytes || !SDL_LoadWAV_RW(bytes, 1, &sound.spec, &samples, &length)) {
        say("cannot load %s (%s); playing without sound", sound.path.c_str(), SDL_GetError());
        return false;
    }
    sound.samples.assign(samples, samples + length);
    SDL_FreeWAV(samples);
    return true;
}

}  // namespace

void start_audio() {
    Audio& a = audio();
    if (a.tried) return;
    a.tried = true;
    choose_audio_driver();
    start_opener(a);
}

void follow_audio() {
    Audio& a = audio();
    if (!a.tried) return;
    const auto now = std::chrono::steady_clock::now();
    if (a.opener) {
        if (SDL_AtomicGet(&a.opener_done)) finish_opening(a);
        return;
    }
    if (!a.open) {
        // No device, or none since it went: asked for again every two seconds, quietly, until one is there.
        if (now >= a.next_try) {
            a.quiet = true;
            start_opener(a);
        }
        return;
    }
    // A device that stops taking sound without a word from SDL: its audio thread mixes no more. Asked
    // every half second, and gone after four askings without a mix (the whole process held still, as
    // a debugger holds it, counts once).
    if (now < a.next_check) return;
    a.next_check = now + std::chrono::milliseconds(500);
    const int mixes = SDL_AtomicGet(&a.mixes);
    a.quiet_checks = mixes == a.mixes_seen ? a.quiet_checks + 1 : 0;
    a.mixes_seen = mixes;
    if (a.quiet_checks >= 4) lose_device(a, "it has taken no sound for two seconds");
}

void audio_device_removed(SDL_AudioDeviceID device) {
    Audio& a = audio();
    if (!a.open) return;
    if (device == a.device) {
        lose_device(a, "SDL has it removed: its sound server went, or it was unplugged");
        return;
    }
    // SDL 3 under sdl2-compat follows the default device by itself from one device to the next, and
    // names the one removed by no id of the game's. Where none is left it plays on a device of
    // nothing and never finds the sound server again: the game takes over then.
    if (device == 0 && SDL_GetNumAudioDevices(0) == 0) lose_device(a, "no audio device is left");
}

void close_audio() {
    Audio& a = audio();
    if (a.opener) SDL_WaitThread(a.opener, nullptr);
    a.opener = nullptr;
    if (a.device) {
        SDL_CloseAudioDevice(a.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    a = Audio{};
}

}  // namespace detail

using namespace detail;

Sound load_sound(const std::string& relative_path) {
    const std::filesystem::path path = data_file(relative_path);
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
    std::vector<char> file;
    if (!read_whole(path, size, file)) {
        say("cannot read %s; playing without sound", path.c_str());
        return {};
    }
    LoadedSound sound;
    sound.path = path;
    if (!decode(sound, file)) return {};
    Audio& a = audio();
    // Loaded once the opener has begun: it is let finish, and the sound converted here for the
    // device it opened, under the device's lock.
    if (a.opener) finish_opening(a);
    if (a.device) {
        convert(sound, a.format);
        SDL_LockAudioDevice(a.device);
        a.sounds.push_back(std::move(sound));
        SDL_UnlockAudioDevice(a.device);
    } else {
        a.sounds.push_back(std::move(sound));
    }
    return Sound{int(a.sounds.size() - 1)};
}

// Never waits for the device: a shot while there is none, or while it is being opened, is not heard.
void Sound::play() const {
    Audio& a = audio();
    ++a.plays;
    if (id < 0 || std::size_t(id) >= a.sounds.size() || !a.open || a.sounds[std::size_t(id)].converted.empty()) return;
    SDL_LockAudioDevice(a.device);
    // A free voice, or where every one is busy, the oldest play cut short rather than this one
    // dropped.
    auto voice = std::ranges::find(a.voices, -1, &Voice::sound);
    if (voice == a.voices.end()) voice = std::ranges::min_element(a.voices, {}, &Voice::started);
    *voice = {.sound = id, .at = 0, .started = ++a.voices_started};
    SDL_UnlockAudioDevice(a.device);
}

long sounds_played() { return audio().plays; }

}  // namespace engine
