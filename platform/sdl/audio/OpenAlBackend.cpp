#include "platform/sdl/audio/OpenAlBackend.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "platform/sdl/audio/OpenAlAudio.h"

namespace platform::sdl {

namespace {
// OpenAL Soft mixes a few hundred sources; stay well below so a burst never fails the device.
constexpr int MaxSources = 192;

// OpenAL accepts only positive pitch. A pitch of -1 therefore plays forwards at normal speed, and
// 0 becomes 0.01.
float Effective(float pitch) {
    return std::max(std::fabs(pitch), 0.01f);
}
}  // namespace

namespace {
// Probing for a device on a machine without one makes ALSA and OpenAL Soft print a screenful
// to standard error; the game says it in one line instead. Each library is asked to keep quiet
// through its own switch: standard error itself stays the game's, so that a warning another
// thread writes meanwhile (a delivery that failed) is never lost. Setting ALSOFT_LOGLEVEL asks
// for OpenAL Soft's own diagnostics, and then nothing is hidden.
#ifdef __EMSCRIPTEN__
// The browser's OpenAL is the page's Web Audio: there is no device to probe and nothing prints.
void QuietSoundLibraries() {}
#else
extern "C" void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
extern "C" void SilentJack(const char*) {}

// Whether OpenAL Soft will try `backend`: ALSOFT_DRIVERS names the ones it may use (all when
// unset, or when the list ends in a comma), a leading '-' ruling one out.
bool Probes(std::string_view backend) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (!drivers || !*drivers) return true;
    std::string_view list(drivers);
    bool named = false, excluded = false;
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(',', at), list.size());
        std::string_view entry = list.substr(at, end - at);
        if (entry == backend) named = true;
        if (entry.size() > 1 && entry[0] == '-' && entry.substr(1) == backend) excluded = true;
        at = end + 1;
    }
    return !excluded && (named || list.back() == ',');
}

void QuietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);  // read when OpenAL Soft starts, at the first call
        // The back ends OpenAL Soft loads while it probes: loaded here first, their own error
        // printers replaced. The handles are kept for good, so the libraries stay as set.
        using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        static void* const alsa =
            Probes("alsa") ? ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL) : nullptr;
        if (alsa)
            if (auto set = reinterpret_cast<int (*)(AlsaHandler)>(
                    ::dlsym(alsa, "snd_lib_error_set_handler")))
                set(&SilentAlsa);
        static void* const jack =
            Probes("jack") ? ::dlopen("libjack.so.0", RTLD_LAZY | RTLD_LOCAL) : nullptr;
        if (jack)
            for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
                if (auto set =
                        reinterpret_cast<void (*)(void (*)(const char*))>(::dlsym(jack, name)))
                    set(&SilentJack);
    });
}
#endif
}  // namespace

namespace {

// OpenAL Soft writes through blocks it could not get while it makes its context (under a low
// `ulimit -v` the program died there of SIGSEGV). With less room than this left in the address
// space, the game opens no device and plays silent; what else runs out says so itself.
bool RoomForTheMixer() {
    constexpr size_t Room = size_t{16} << 20;
    // Reserves 16 MiB of address space without access or backing memory, which is enough to see
    // whether the range is available. It is given back at once so the mixer can use it.
    void* block =
        ::mmap(nullptr, Room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer.
    if (block == MAP_FAILED) return false;
    ::munmap(block, Room);
    return true;
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open() {
    if (!RoomForTheMixer()) {
        engine::Log::Warning("Audio: too little memory left for the sound mixer");
        return nullptr;
    }
    QuietSoundLibraries();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(device, context));
}

// The order matters: OpenAL refuses to delete a buffer still attached to a source, so all sources
// go before the buffers, and both need the context to be current. Buffers stored as 0 are ignored
// by alDeleteBuffers.
OpenAlBackend::~OpenAlBackend() {
    Drain();
    for (auto& [id, v] : _voices) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
        for (auto& s : v.oneShots) {
            alSourceStop(s.source);
            alDeleteSources(1, &s.source);
        }
    }
    for (ALuint s : _freeSources) alDeleteSources(1, &s);
    for (auto& [id, b] : _buffers) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_context);
    alcCloseDevice(_device);
}

const char* OpenAlBackend::DeviceName() const {
    const ALCchar* name = alcGetString(_device, ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

void OpenAlBackend::Drain() {
    // Sounds already started finish before the device closes (within a second): nothing is cut
    // off mid-swish at exit, and a file-writing device (the wave driver) records them whole.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // A looping clip would never end, so it is not waited for, but one-shots on the same voice
    // are. Delayed plays not yet started do not count.
    auto sounding = [&] {
        for (auto& [id, v] : _voices) {
            if (!v.loop && SourcePlaying(v.source)) return true;
            for (auto& s : v.oneShots)
                if (SourcePlaying(s.source)) return true;
        }
        return false;
    };
    while (sounding() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

OpenAlBackend::Voice* OpenAlBackend::Find(engine::VoiceId voice) {
    auto it = _voices.find(voice);
    return it == _voices.end() ? nullptr : &it->second;
}

bool OpenAlBackend::SourcePlaying(ALuint source) {
    // If the query fails, this starting value makes the source count as stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Returns 0, which is never a valid source, when the limit is reached or OpenAL has none left.
// _sourceCount counts sources created, not those in use, so it does not fall when one returns to
// the pool.
ALuint OpenAlBackend::TakeSource() {
    if (!_freeSources.empty()) {
        ALuint s = _freeSources.back();
        _freeSources.pop_back();
        return s;
    }
    if (_sourceCount >= MaxSources) return 0;
    ALuint s = 0;
    // Clears any older error, so the check below sees only the result of alGenSources.
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    ++_sourceCount;
    return s;
}

void OpenAlBackend::ReleaseSource(ALuint source) {
    alSourceStop(source);
    // Detaches the buffer so that an idle source does not hold on to it.
    alSourcei(source, AL_BUFFER, 0);
    _freeSources.push_back(source);
}

// A clip that fails is stored as 0, so the error is logged once and later plays of it return
// early. OpenAL copies the samples, so the buffer does not depend on the clip staying alive.
ALuint OpenAlBackend::BufferFor(const engine::AudioClip& clip) {
    auto it = _buffers.find(clip.Id());
    if (it != _buffers.end()) return it->second;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    ALenum format = clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip.Data().data(),
                 static_cast<ALsizei>(clip.Data().size() * sizeof(int16_t)), clip.Frequency());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        engine::Log::Error("Audio: clip '" + clip.Name() + "' could not be buffered");
        buffer = 0;
    }
    _buffers[clip.Id()] = buffer;
    return buffer;
}

// Returns 0 when no source is left. Ids start at 1 and are not reused, so calls with a destroyed
// voice's id find nothing and do nothing.
engine::VoiceId OpenAlBackend::CreateVoice() {
    ALuint source = TakeSource();
    if (!source) return 0;
    engine::VoiceId id = _next++;
    _voices[id].source = source;
    return id;
}

void OpenAlBackend::DestroyVoice(engine::VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    ReleaseSource(v->source);
    for (auto& s : v->oneShots) ReleaseSource(s.source);
    _voices.erase(voice);
}

void OpenAlBackend::SetPitch(engine::VoiceId voice, float pitch) {
    Voice* v = Find(voice);
    if (!v) return;
    // Kept as given, because PlayOneShot reads it for sounds started later.
    v->pitch = pitch;
    alSourcef(v->source, AL_PITCH, Effective(pitch));
    for (auto& s : v->oneShots) alSourcef(s.source, AL_PITCH, Effective(pitch));
}

void OpenAlBackend::SetVolume(engine::VoiceId voice, float volume) {
    Voice* v = Find(voice);
    if (!v) return;
    v->volume = volume;
    alSourcef(v->source, AL_GAIN, volume);
    // Each one-shot keeps its own scale: voice volume 0.5 with scale 0.8 gives a gain of 0.4.
    for (auto& s : v->oneShots) alSourcef(s.source, AL_GAIN, volume * s.volumeScale);
}

void OpenAlBackend::SetLoop(engine::VoiceId voice, bool loop) {
    Voice* v = Find(voice);
    if (!v) return;
    v->loop = loop;
    alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

// Replaces the voice's main clip and any delayed one, while one-shots play on. The current clip
// stops at once even when the new one starts later.
void OpenAlBackend::Play(engine::VoiceId voice, engine::AudioClipPtr clip, double startAt) {
    Voice* v = Find(voice);
    if (!v || !clip) return;
    alSourceStop(v->source);
    v->pendingClip.reset();
    if (startAt > engine::Audio::Now()) {
        v->pendingClip = std::move(clip);
        v->pendingAt = startAt;
        return;
    }
    ALuint buffer = BufferFor(*clip);
    if (!buffer) return;
    alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(v->source, AL_LOOPING, v->loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(v->source);
}

void OpenAlBackend::Stop(engine::VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    v->pendingClip.reset();
    alSourceStop(v->source);
    // One-shot sources return to the pool, but the voice keeps its main source for the next Play.
    for (auto& s : v->oneShots) ReleaseSource(s.source);
    v->oneShots.clear();
}

void OpenAlBackend::PlayOneShot(engine::VoiceId voice, engine::AudioClipPtr clip,
                                float volumeScale) {
    Voice* v = Find(voice);
    if (!v || !clip) return;
    // Collecting finished one-shots first may free the very source that TakeSource is about to ask
    // for.
    Reclaim(*v);
    ALuint buffer = BufferFor(*clip);
    if (!buffer) return;
    ALuint source = TakeSource();
    if (!source) return;  // every source busy: this one-shot is dropped
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // A pooled source keeps its previous user's settings, so loop, pitch and gain are all set
    // before it plays.
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcef(source, AL_PITCH, Effective(v->pitch));
    alSourcef(source, AL_GAIN, v->volume * volumeScale);
    alSourcePlay(source);
    v->oneShots.push_back({source, volumeScale});
}

bool OpenAlBackend::IsPlaying(engine::VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return false;
    // A delayed clip counts as playing from the moment Play accepts it.
    if (v->pendingClip || SourcePlaying(v->source)) return true;
    return std::any_of(v->oneShots.begin(), v->oneShots.end(),
                       [](const OneShot& s) { return SourcePlaying(s.source); });
}

// The test also releases the source. This works because erase_if asks once per element, so no
// source enters the pool twice.
void OpenAlBackend::Reclaim(Voice& v) {
    std::erase_if(v.oneShots, [&](const OneShot& s) {
        if (SourcePlaying(s.source)) return false;
        ReleaseSource(s.source);
        return true;
    });
}

void OpenAlBackend::Update() {
    double now = engine::Audio::Now();
    for (auto& [id, v] : _voices) {
        if (v.pendingClip && now >= v.pendingAt) {
            engine::AudioClipPtr clip = std::move(v.pendingClip);
            v.pendingClip.reset();
            // Play finds the voice again by id and adds or removes no map entry, so the loop stays
            // valid. Passing `now` makes the start time already due, so the clip is not parked
            // again.
            Play(id, std::move(clip), now);
        }
        Reclaim(v);
    }
}

bool UseOpenAlAudio() {
    if (auto backend = OpenAlBackend::Open()) {
        // The name has to be read before the backend is moved away on the next line.
        engine::Log::Info(std::string("Audio: playing on '") + backend->DeviceName() + "'");
        engine::Audio::SetBackend(std::move(backend));
        return true;
    }
    engine::Log::Info("Audio: no playback device, sounds are silent");
    engine::Audio::UseSilent();
    return false;
}

}  // namespace platform::sdl
