#include "content/Clips.h"

#include <map>

#include "engine/animation/AnimationClip.h"

namespace Kelvarro::Content {

namespace {

using engine::AnimationClip;
using engine::Vector3;

// The arm hangs from the shoulder; angles turn it about the body's x axis (forward is +z).
const Vector3 Shoulder{0.35f, 1.35f, 0};
// The rest of the body follows the arm: the legs stride from the hips (a positive stride puts
// the right foot ahead) and the off arm balances. Rest places, as the bodies are built.
const Vector3 HipLeft{-0.14f, 0.77f, 0}, HipRight{0.14f, 0.77f, 0};
const Vector3 OffShoulder{-0.4f, 1.33f, 0};

struct BodyPose {
    float time, stride, offArm;
};

void AddBodyKeys(AnimationClip& clip, std::initializer_list<BodyPose> poses) {
    for (const BodyPose& p : poses) {
        clip.AddKey("HipLeft", p.time, HipLeft, {p.stride, 0, 0});
        clip.AddKey("HipRight", p.time, HipRight, {-p.stride, 0, 0});
        clip.AddKey("OffArm", p.time, OffShoulder, {p.offArm, 0, 8});
    }
}

std::shared_ptr<AnimationClip> ArmClip(const std::string& name, float length,
                                       AnimationClip::WrapMode wrap,
                                       std::initializer_list<std::pair<float, float>> keys) {
    auto clip = AnimationClip::Make(name, length, wrap);
    for (auto [time, angle] : keys) clip->AddKey("Arm", time, Shoulder, {angle, 0, 0});
    return clip;
}

struct Attack {
    const char* name;
    float length, impact;
    std::initializer_list<std::pair<float, float>> keys;
};

constexpr float RestOffArm = -15;

// An attack winds up, strikes at the impact and recovers; the event sits on the strike.
const Attack Attacks[] = {
    {"Slash", 0.6f, 0.35f, {{0, 0}, {0.2f, -120}, {0.35f, 40}, {0.6f, 0}}},
    {"Thrust", 0.55f, 0.3f, {{0, 0}, {0.15f, -60}, {0.3f, -95}, {0.55f, 0}}},
    {"Spin", 0.8f, 0.45f, {{0, 0}, {0.25f, -170}, {0.45f, 60}, {0.8f, 0}}},
    {"Overhead", 0.7f, 0.4f, {{0, 0}, {0.25f, -175}, {0.4f, -20}, {0.7f, 0}}},
};

std::shared_ptr<AnimationClip> AttackClip(const Attack& a) {
    auto clip =
        ArmClip(std::string("Attack") + a.name, a.length, AnimationClip::WrapMode::Once, a.keys);
    clip->AddEvent(a.impact, "AttackEvent");
    // A lunge: the stride opens into the blow, the off arm swings back, then both settle.
    AddBodyKeys(*clip, {{0, 0, RestOffArm}, {a.impact, -28, 35}, {a.length, 0, RestOffArm}});
    return clip;
}

struct Library {
    std::shared_ptr<const engine::AnimatorController> controller;
    std::map<std::string, std::shared_ptr<const engine::RuntimeAnimatorController>> sets;

    Library() {
        auto base = std::make_shared<engine::AnimatorController>("Fighter");
        auto idle =
            ArmClip("Idle", 1.2f, AnimationClip::WrapMode::Loop, {{0, 10}, {0.6f, 18}, {1.2f, 10}});
        AddBodyKeys(*idle, {{0, 0, RestOffArm}, {0.6f, 0, RestOffArm - 6}, {1.2f, 0, RestOffArm}});
        base->AddState("Idle", idle, "Idle");
        // The base attack is the plain slash; weapon sets replace it.
        auto attack = AttackClip(Attacks[0]);
        attack->name = "Attack";
        base->AddState("Attack", attack, "Attack");

        auto hurl = ArmClip("Throw", 0.7f, AnimationClip::WrapMode::Once,
                            {{0, 0}, {0.3f, -160}, {0.4f, -40}, {0.7f, 0}});
        hurl->AddEvent(ClipTimes::ThrowRelease, "Throw");
        AddBodyKeys(*hurl, {{0, 0, RestOffArm},
                            {0.3f, 12, -60},
                            {ClipTimes::ThrowRelease, -24, 40},
                            {0.7f, 0, RestOffArm}});
        base->AddState("Throw", hurl, "Throw");

        auto hit = ArmClip("Hit", ClipTimes::HitLength, AnimationClip::WrapMode::Once,
                           {{0, 0}, {0.1f, 45}, {0.5f, 10}});
        hit->AddEvent(ClipTimes::HitEnd, "FinishHitAnimation");
        // A stagger back, the off arm thrown up.
        AddBodyKeys(*hit, {{0, 0, RestOffArm}, {0.1f, 18, -70}, {0.5f, 0, RestOffArm}});
        base->AddState("Hit", hit, "Hit");

        auto dead = ArmClip("Dead", 1.0f, AnimationClip::WrapMode::Hold,
                            {{0, 0}, {0.5f, -80}, {1.0f, -90}});
        AddBodyKeys(*dead, {{0, 0, RestOffArm}, {0.5f, 20, -80}, {1.0f, 25, -90}});
        base->AddState("Dead", dead, "Dead");
        auto show = ArmClip("Show", 1.0f, AnimationClip::WrapMode::Once,
                            {{0, 0}, {0.4f, -150}, {0.8f, -150}, {1.0f, 10}});
        AddBodyKeys(*show,
                    {{0, 0, RestOffArm}, {0.4f, 10, -40}, {0.8f, 10, -40}, {1.0f, 0, RestOffArm}});
        base->AddState("Show", show, "Show");
        // The victory flourish ends by showing the weapon off once more.
        auto win = ArmClip("Win", 1.2f, AnimationClip::WrapMode::Once,
                           {{0, 0}, {0.3f, -170}, {0.6f, -130}, {0.9f, -170}, {1.2f, 0}});
        win->AddEvent(1.15f, "Show");
        // Both fists up, a little hop of the legs.
        AddBodyKeys(*win, {{0, 0, RestOffArm},
                           {0.3f, 8, -165},
                           {0.6f, -8, -130},
                           {0.9f, 8, -165},
                           {1.2f, 0, RestOffArm}});
        base->AddState("Win", win, "Win");
        base->SetDefaultState("Idle");
        controller = base;

        for (const Attack& a : Attacks) {
            auto set = std::make_shared<engine::AnimatorOverrideController>(base, a.name);
            set->SetClip("Attack", AttackClip(a));
            sets[a.name] = set;
        }
    }
};

const Library& Clips() {
    static const Library library;
    return library;
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> FighterController() {
    return Clips().controller;
}

std::shared_ptr<const engine::RuntimeAnimatorController> AttackSet(const std::string& name) {
    auto it = Clips().sets.find(name);
    return it == Clips().sets.end() ? nullptr : it->second;
}

}  // namespace Kelvarro::Content
