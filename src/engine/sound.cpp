// Short sound effects, played through SDL's own audio. Every failure leaves the game running silent.
//
// A sound file is read whole and decoded when it is loaded, so a missing, unreadable or broken
// file is told at once. The audio device is opened once the first frame is on screen, and followed
// from then on: a device that goes (its sound server ended or held up, a headset unplugged) is said
// gone, and the default device asked for again every second or two until one is there. Whatever
// may wait on a sound server (opening a device, closing one) is a job of a thread of its own, so no
// frame waits for the server, and a server that does not answer cannot keep the game from quitting.
// A play never waits: a shot while there is no device is not heard.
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
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "internal.h"
#include "sdl_versions.h"

namespace engine {
namespace detail {

// A sound as its file holds it, and in the open audio device's format.
struct LoadedSound {
    std::string path;
    SDL_AudioSpec spec{};
    std::vector<Uint8> samples;
    std::vector<Uint8> converted;
};

// One play under way: which sound, how far into its samples.
struct Voice {
    int sound = -1;  // none
    std::size_t at = 0;
    std::uint64_t started = 0;  // the how-manieth play it is, to find the oldest
};

// What may wait on a sound server, done on a thread of its own: the default device opened (paused)
// and the sounds converted for it, or a device that went closed. It works on its own record alone,
// so a job that a server holds up can be left behind when the game quits.
struct AudioJob {
    bool closing = false;             // else opening
    bool quiet = false;               // opening again: what fails is not said again
    SDL_AudioDeviceID device = 0;     // the one to close; the one opened, none where it could not be
    SDL_AudioSpec format{};           // the opened device's
    void* mixer = nullptr;            // what the device's callback mixes from
    std::vector<LoadedSound> sounds;  // copies of the sounds loaded when it began, converted for the device
    SDL_atomic_t done{};
};

struct Audio {
    std::vector<LoadedSound> sounds;  // a Sound is an index into it
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec format{};  // the device's
    // Rapid fire overlaps many shots: 32 at once, as 32 channels of a mixer. SDL's audio thread's
    // while the device is unlocked.
    std::array<Voice, 32> voices{};
    std::uint64_t voices_started = 0;
    // The job under way, on an SDL thread, not a std::thread: SDL frees what it keeps for each of
    // its own threads (the error text, for one) when they end, and only for those.
    std::unique_ptr<AudioJob> job;
    SDL_Thread* job_thread = nullptr;
    bool tried = false;  // the device has been, or is being, opened
    bool open = false;   // sound plays
    bool quiet = false;  // a try again: what fails is not said again
    bool lost = false;   // the device it played on went
    std::chrono::steady_clock::time_point next_try{}, next_check{};
    // Buffers the audio thread has mixed, and how often in a row the main thread found no new one.
    SDL_atomic_t mixes{};
    int mixes_at_opening = 0;
    int mixes_seen = 0;
    int quiet_checks = 0;
    long plays = 0;
};

void AudioDeleter::operator()(Audio* audio) const { delete audio; }

namespace {

Audio& audio() {
    auto& state = engine().audio;
    if (!state) state.reset(new Audio);
    return *state;
}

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

// Opens the default device, paused, and converts the job's sounds for it. The reasons it cannot are
// said the first time only: a try again, while there is no device, is quiet.
void open_device(AudioJob& job) {
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!job.quiet) say("no audio device (%s); playing without sound", SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = mix;
    wanted.userdata = job.mixer;
    job.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &job.format,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!job.device) {
        if (!job.quiet) say("cannot open the audio device (%s); playing without sound", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    for (LoadedSound& sound : job.sounds) convert(sound, job.format);
}

// SDL's audio closed whole, so that the next try starts afresh, as a sound server that restarts
// wants. Closing waits for SDL's audio thread, which waits on the server.
void close_device(AudioJob& job) {
    SDL_CloseAudioDevice(job.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    job.device = 0;
}

// Without a session runtime folder the PulseAudio client keeps its files under HOME, and the
// game writes nothing there; such a session has no sound server to reach anyway.
void choose_audio_driver() {
    if (!std::getenv("XDG_RUNTIME_DIR") && !std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "alsa");
}

void start_job(Audio& a, std::unique_ptr<AudioJob> job) {
    a.job = std::move(job);
    const auto work = [](void* job_record) {
        AudioJob& job = *static_cast<AudioJob*>(job_record);
        if (job.closing)
            close_device(job);
        else
            open_device(job);
        SDL_AtomicSet(&job.done, 1);
        return 0;
    };
    a.job_thread = SDL_CreateThread(work, "mvx audio", a.job.get());
    if (!a.job_thread) work(a.job.get());  // no thread to be had: done here
}

void start_opening(Audio& a) {
    auto job = std::make_unique<AudioJob>();
    job->quiet = a.quiet;
    job->mixer = &a;
    for (const LoadedSound& sound : a.sounds)
        job->sounds.push_back({.path = sound.path, .spec = sound.spec, .samples = sound.samples, .converted = {}});
    start_job(a, std::move(job));
}

// The device paused first, so that its callback never runs again, then closed on the job's thread.
void start_closing(Audio& a) {
    SDL_PauseAudioDevice(a.device, 1);
    auto job = std::make_unique<AudioJob>();
    job->closing = true;
    job->device = std::exchange(a.device, 0);
    start_job(a, std::move(job));
}

bool job_done(const Audio& a) { return a.job && SDL_AtomicGet(&a.job->done); }

// A job that is done, taken over: a device opened plays from now on, or is asked for again a moment
// later; the sounds loaded while it worked are converted here.
std::unique_ptr<AudioJob> take_job(Audio& a) {
    if (a.job_thread) SDL_WaitThread(a.job_thread, nullptr);
    a.job_thread = nullptr;
    std::unique_ptr<AudioJob> job = std::move(a.job);
    if (job->closing || !job->device) return job;
    a.device = job->device;
    a.format = job->format;
    for (std::size_t i = 0; i < a.sounds.size(); ++i) {
        if (i < job->sounds.size())
            a.sounds[i].converted = std::move(job->sounds[i].converted);
        else
            convert(a.sounds[i], a.format);
    }
    return job;
}

void finish_opening(Audio& a) {
    take_job(a);
    if (!a.device) {
        a.next_try = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        return;
    }
    a.open = true;
    a.mixes_at_opening = a.mixes_seen = SDL_AtomicGet(&a.mixes);
    a.quiet_checks = 0;
    SDL_PauseAudioDevice(a.device, 0);
    if (a.lost)
        say("the audio device is back; playing with sound");
    else if (a.quiet)
        say("an audio device is there now; playing with sound");
    a.lost = false;
}

// The device the game played on has gone: said once, played on without sound, closed on a job's
// thread, asked for again soon.
void lose_device(Audio& a, const char* why) {
    say("the audio device is gone (%s); playing without sound until it is back", why);
    start_closing(a);
    a.open = false;
    a.voices = {};
    a.quiet = a.lost = true;
    a.next_try = std::chrono::steady_clock::now() + std::chrono::seconds(1);
}

// Waits for the job under way until `deadline`; whether it is done.
bool job_done_by(const Audio& a, std::chrono::steady_clock::time_point deadline) {
    while (!job_done(a)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        SDL_Delay(1);
    }
    return true;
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
    start_opening(a);
}

void follow_audio() {
    Audio& a = audio();
    if (!a.tried) return;
    const auto now = std::chrono::steady_clock::now();
    if (a.job) {
        if (!job_done(a)) return;
        if (a.job->closing)
            take_job(a);
        else
            finish_opening(a);
        return;
    }
    if (!a.open) {
        // No device, or none since it went: asked for again every two seconds, quietly, until one is there.
        if (now >= a.next_try) {
            a.quiet = true;
            start_opening(a);
        }
        return;
    }
    // A device that stops taking sound without a word from SDL: its audio thread mixes no more. Asked
    // every half second, and gone after four askings without a mix (the whole process held still, as
    // a debugger holds it, counts once). A device that has not begun to take sound has not stopped:
    // a sound server may ask for its first a second or two after the device opens.
    if (now < a.next_check) return;
    a.next_check = now + std::chrono::milliseconds(500);
    const int mixes = SDL_AtomicGet(&a.mixes);
    if (mixes == a.mixes_at_opening) return;
    a.quiet_checks = mixes == a.mixes_seen ? a.quiet_checks + 1 : 0;
    a.mixes_seen = mixes;
    if (a.quiet_checks >= 4) lose_device(a, "it has taken no sound for two seconds");
}

void audio_device_removed(SDL_AudioDeviceID device) {
    Audio& a = audio();
    if (!a.open || !device_gone(device, a.device)) return;
    lose_device(a, device == a.device ? "SDL has it removed: its sound server went, or it was unplugged"
                                      : "no audio device is left");
}

bool close_audio() {
    if (!engine().audio) return true;
    Audio& a = audio();
    // Closing with a working sound server takes milliseconds; one held up is not waited for longer
    // than a player notices.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    if (a.job && job_done_by(a, deadline)) take_job(a);
    if (!a.job && a.device) {
        start_closing(a);
        if (job_done_by(a, deadline)) take_job(a);
    }
    const bool let_go = !a.job;
    if (!let_go) {
        // Left to the end of the process, with the record it works on: it never reaches the engine's.
        static std::vector<std::unique_ptr<AudioJob>> left_behind;
        SDL_DetachThread(a.job_thread);
        left_behind.push_back(std::move(a.job));
    }
    engine().audio.reset();
    return let_go;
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
    // Converted for the device that plays, under its lock; one that is being opened converts it as it
    // is taken over.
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

long detail::sound_requests() { return audio().plays; }

}  // namespace engine
