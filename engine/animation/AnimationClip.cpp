/*
 * Builds clips and reads poses out of their tracks. Both add methods insert at the place the time
 * belongs, so Sample can rely on sorted keys and use a binary search, and both return the clip so
 * calls can be chained.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>

namespace engine {

PoseKey PoseTrack::Sample(float time) const {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front();
    if (time >= keys.back().time) return keys.back();
    // The two early returns leave a time strictly inside the track, so next is neither begin nor
    // end and next - 1 exists.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const PoseKey& k) { return t < k.time; });
    const PoseKey& b = *next;
    const PoseKey& a = *(next - 1);
    float span = b.time - a.time;
    // For keys at 1 and 3 seconds, time 1.5 gives f = 0.5 / 2 = 0.25.
    float f = span > 0 ? (time - a.time) / span : 1;
    PoseKey out;
    out.time = time;
    out.position = Vector3::Lerp(a.position, b.position, f);
    out.eulerAngles = Vector3::Lerp(a.eulerAngles, b.eulerAngles, f);
    return out;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string function) {
    AnimationEvent e{time, std::move(function)};
    // upper_bound puts an event after others with an equal time, so they run in the order they
    // were added.
    auto at = std::upper_bound(events.begin(), events.end(), time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(at, std::move(e));
    return *this;
}

AnimationClip& AnimationClip::AddKey(const std::string& path, float time, Vector3 position,
                                     Vector3 eulerAngles) {
    auto track = std::find_if(tracks.begin(), tracks.end(),
                              [&](const PoseTrack& t) { return t.path == path; });
    if (track == tracks.end()) {
        tracks.push_back({path, {}});
        // push_back may have moved the vector's storage, so the iterator is taken afresh.
        track = tracks.end() - 1;
    }
    PoseKey key{time, position, eulerAngles};
    auto at = std::upper_bound(track->keys.begin(), track->keys.end(), time,
                               [](float t, const PoseKey& k) { return t < k.time; });
    track->keys.insert(at, key);
    return *this;
}

}  // namespace engine
