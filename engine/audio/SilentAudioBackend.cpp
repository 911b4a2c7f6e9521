/*
 * Simulates playback by arithmetic on Audio::Now(). A track holds a position in clip seconds and
 * the time at which it was valid, and whether it sounds is worked out anew on each query, so the
 * answers do not depend on Update, which merely drops one-shots that have run out. A new pitch or
 * the end of looping first folds the elapsed time into the position. An unknown voice id is
 * ignored or gives an empty answer.
 */
#include "engine/audio/SilentAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"

namespace engine {

namespace {
// Both backends play a pitch of 0 or below as a very slow forward pitch.
float Effective(float pitch) {
    // The sign is dropped and the result floored: -2 gives 2 and 0 gives 0.01, so a started track
    // keeps advancing.
    return std::max(std::fabs(pitch), 0.01f);
}
}  // namespace

double SilentAudioBackend::Track::PositionAt(double now, float pitch) const {
    if (now <= startAt) return position;
    // With position 1, refTime 10 and pitch 2, the time 10.5 gives 1 + 0.5 * 2 = 2. A looping
    // track is not wrapped here, so its position can exceed the clip length.
    return position + (now - std::max(refTime, startAt)) * Effective(pitch);
}

bool SilentAudioBackend::Track::SoundsAt(double now, float pitch) const {
    if (!clip) return false;
    if (now < startAt || loop) return true;  // due or looping
    return PositionAt(now, pitch) < clip->Length();
}

SilentAudioBackend::Voice* SilentAudioBackend::Find(VoiceId voice) {
    auto it = _voices.find(voice);
    return it == _voices.end() ? nullptr : &it->second;
}

VoiceId SilentAudioBackend::CreateVoice() {
    VoiceId id = _next++;
    _voices[id];
    return id;
}

void SilentAudioBackend::DestroyVoice(VoiceId voice) {
    _voices.erase(voice);
}

// Freezes every track's position at `now` so that a new pitch applies from here on.
void SilentAudioBackend::Rebase(Voice& v, double now) {
    auto rebase = [&](Track& t) {
        if (now <= t.startAt) return;
        t.position = t.PositionAt(now, v.pitch);
        t.refTime = now;
    };
    rebase(v.main);
    for (auto& t : v.oneShots) rebase(t);
}

void SilentAudioBackend::SetPitch(VoiceId voice, float pitch) {
    if (Voice* v = Find(voice)) {
        // Must come before the assignment, as Rebase measures the time so far with the old pitch.
        Rebase(*v, Audio::Now());
        v->pitch = pitch;
    }
}

void SilentAudioBackend::SetVolume(VoiceId voice, float volume) {
    if (Voice* v = Find(voice)) v->volume = volume;
}

void SilentAudioBackend::SetLoop(VoiceId voice, bool loop) {
    Voice* v = Find(voice);
    if (!v) return;
    double now = Audio::Now();
    // A looping clip that stops looping finishes its current pass.
    if (v->main.loop && !loop && v->main.clip && now > v->main.startAt) {
        double len = v->main.clip->Length();
        double pos = v->main.PositionAt(now, v->pitch);
        // Reduces the unwrapped position to the current pass: 7 seconds into a 3-second clip
        // becomes 1, which leaves 2 to play.
        v->main.position = len > 0 ? std::fmod(pos, len) : 0;
        v->main.refTime = now;
    }
    v->loop = loop;
    v->main.loop = loop;
}

void SilentAudioBackend::Play(VoiceId voice, AudioClipPtr clip, double startAt) {
    Voice* v = Find(voice);
    if (!v) return;
    // Replaces the own clip only; one-shots already sounding carry on.
    v->main = Track{std::move(clip), startAt, startAt, 0, v->loop};
    v->hasMain = v->main.clip != nullptr;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    if (Voice* v = Find(voice)) {
        v->main = Track{};
        v->hasMain = false;
        v->oneShots.clear();
    }
}

void SilentAudioBackend::PlayOneShot(VoiceId voice, AudioClipPtr clip, float /*volumeScale*/) {
    Voice* v = Find(voice);
    if (!v || !clip) return;
    double now = Audio::Now();
    v->oneShots.push_back(Track{std::move(clip), now, now, 0, false});
}

bool SilentAudioBackend::IsPlaying(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return false;
    double now = Audio::Now();
    if (v->hasMain && v->main.SoundsAt(now, v->pitch)) return true;
    return std::any_of(v->oneShots.begin(), v->oneShots.end(),
                       [&](const Track& t) { return t.SoundsAt(now, v->pitch); });
}

void SilentAudioBackend::Update() {
    double now = Audio::Now();
    for (auto& entry : _voices) {
        Voice& v = entry.second;
        std::erase_if(v.oneShots, [&](const Track& t) { return !t.SoundsAt(now, v.pitch); });
    }
}

std::vector<std::string> SilentAudioBackend::Sounding(VoiceId voice) {
    std::vector<std::string> out;
    Voice* v = Find(voice);
    if (!v) return out;
    double now = Audio::Now();
    // SoundsAt also accepts a clip still waiting for its start, so the last test leaves that one
    // out.
    if (v->hasMain && v->main.SoundsAt(now, v->pitch) && now >= v->main.startAt)
        out.push_back(v->main.clip->Name());
    for (auto& t : v->oneShots)
        if (t.SoundsAt(now, v->pitch)) out.push_back(t.clip->Name());
    return out;
}

}  // namespace engine
