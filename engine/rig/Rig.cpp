// The camera rig: virtual cameras, the brain on the rendering camera and the stage that runs it.
#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/RigSystem.h"
#include "engine/rig/VirtualCamera.h"

namespace engine {

namespace {
// Slow at both ends, so cuts between shots never jerk.
float EaseInOut(float t) {
    t = Mathf::Clamp01(t);
    // Two parabolas that meet at 0.5: an input of 0.25 gives 0.125 and 0.75 gives 0.875.
    return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}
}  // namespace

// ---- VirtualCamera ----

CameraPose VirtualCamera::UpdatePose() {
    // Following comes before aiming, because the look direction is measured from the position just
    // set. A camera without targets keeps the pose of its node.
    Transform& t = GetTransform();
    if (GameObject* target = follow.Get())
        t.SetPosition(target->GetTransform().Position() + followOffset);
    if (GameObject* target = lookAt.Get()) {
        Vector3 to = target->GetTransform().Position() + lookAtOffset - t.Position();
        // A target at the camera's own position gives no direction, so the old rotation stays.
        if (to.SqrMagnitude() > 1e-10f) t.SetRotation(Quaternion::LookRotation(to));
    }
    return Pose();
}

CameraPose VirtualCamera::Pose() const {
    const Transform& t = GetTransform();
    return {t.Position(), t.Rotation(), fieldOfView};
}

void VirtualCamera::OnEnable() {
    RigSystem& rig = World::Current().GetSystem<RigSystem>();
    rig.Add(this);
    // Each enabling takes a higher stamp, even if the camera is already registered, and that is
    // what lets the latest one win a priority tie.
    _stamp = ++rig._stamps;
}

std::unique_ptr<Component> VirtualCamera::Clone() const {
    auto copy = std::make_unique<VirtualCamera>(*this);
    // The stamp belongs to the original's activation; the copy gets its own in OnEnable.
    copy->_stamp = 0;
    return copy;
}

// ---- CameraBrain ----

float CameraBrain::BlendProgress() const {
    // Testing blendTime here also keeps the division safe when it is set to 0 during a blend.
    if (!_blending || blendTime <= 0) return 1;
    return Mathf::Clamp01(_elapsed / blendTime);
}

VirtualCamera* CameraBrain::ChooseLive() const {
    RigSystem* rig = World::Current().FindSystem<RigSystem>();
    if (!rig) return nullptr;
    VirtualCamera* best = nullptr;
    for (VirtualCamera* c : rig->LiveCameras()) {
        // Priority decides first and the stamp only breaks ties: of priorities 10, 20 and 20, the
        // later enabled 20 wins. Null comes back when no camera is live.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->ActivationStamp() > best->ActivationStamp()))
            best = c;
    }
    return best;
}

void CameraBrain::Apply(const CameraPose& pose) {
    Transform& t = GetTransform();
    t.SetPosition(pose.position);
    t.SetRotation(pose.rotation);
    if (Camera* camera = GetComponent<Camera>()) camera->fieldOfView = pose.fieldOfView;
}

void CameraBrain::Step(float dt) {
    VirtualCamera* live = ChooseLive();
    // Every live camera follows its targets, shown or not, so a cut or blend to it starts
    // from where it should be.
    if (RigSystem* rig = World::Current().FindSystem<RigSystem>())
        for (VirtualCamera* c : rig->LiveCameras()) c->UpdatePose();
    // With no live virtual camera the rendering camera stays where it is, and _live and any blend
    // are left as they were.
    if (!live) return;

    if (live != _live.Get()) {
        // Read before _live is overwritten. Without a previous camera there is no shot to blend
        // from, so the first choice cuts straight to its pose.
        bool hadCamera = static_cast<bool>(_live);
        _live = live;
        if (hadCamera && blendTime > 0) {
            // From where the camera is now, which is mid-way when a blend is cut short.
            const Transform& t = GetTransform();
            Camera* camera = GetComponent<Camera>();
            _from = {t.Position(), t.Rotation(), camera ? camera->fieldOfView : live->fieldOfView};
            // The frame of the switch adds no time, so it still shows the starting pose; dt counts
            // from the next step on.
            _elapsed = 0;
            _blending = true;
        } else {
            _blending = false;
        }
    } else if (_blending) {
        _elapsed += dt;
    }

    // Read anew at each step, after UpdatePose, so a blend heads for where a moving shot is now,
    // not where it was when the blend began.
    CameraPose to = live->Pose();
    if (!_blending) {
        Apply(to);
        return;
    }
    float f = BlendProgress();
    if (f >= 1) {
        _blending = false;
        Apply(to);
        return;
    }
    float e = EaseInOut(f);
    // Halfway through, e is 0.5; a quarter of the way it is 0.125, so a field of view going from
    // 60 to 40 has only reached 57.5.
    Apply({Vector3::Lerp(_from.position, to.position, e),
           Quaternion::Slerp(_from.rotation, to.rotation, e),
           Mathf::LerpUnclamped(_from.fieldOfView, to.fieldOfView, e)});
}

void CameraBrain::OnEnable() {
    World::Current().GetSystem<RigSystem>().Add(this);
}

void CameraBrain::OnDisable() {
    if (World* world = World::CurrentOrNull())
        if (auto* rig = world->FindSystem<RigSystem>()) rig->Remove(this);
}

std::unique_ptr<Component> CameraBrain::Clone() const {
    // Starts from a fresh brain, so the copy has no live camera or blend and cuts to its first
    // choice.
    auto copy = std::make_unique<CameraBrain>();
    copy->blendTime = blendTime;
    return copy;
}

// ---- RigSystem ----

void RigSystem::Add(VirtualCamera* camera) {
    // Enabling again must not list a camera twice.
    for (auto& c : _cameras)
        if (c.Get() == camera) return;
    _cameras.emplace_back(camera);
}

void RigSystem::Add(CameraBrain* brain) {
    for (auto& b : _brains)
        if (b.Get() == brain) return;
    _brains.emplace_back(brain);
}

void RigSystem::Remove(CameraBrain* brain) {
    // Empty references are swept out along with the brain being removed.
    _brains.erase(std::remove_if(_brains.begin(), _brains.end(),
                                 [&](const Ref<CameraBrain>& b) { return !b || b.Get() == brain; }),
                  _brains.end());
}

std::vector<VirtualCamera*> RigSystem::LiveCameras() const {
    // Empty references are dropped first, since the loop below dereferences each entry. Disabled
    // cameras stay listed and are merely filtered out by IsLive.
    _cameras.erase(std::remove_if(_cameras.begin(), _cameras.end(),
                                  [](const Ref<VirtualCamera>& c) { return !c; }),
                   _cameras.end());
    std::vector<VirtualCamera*> out;
    for (auto& c : _cameras)
        if (c->IsLive()) out.push_back(c.Get());
    return out;
}

void RigSystem::OnStage(Stage stage, World& world) {
    if (stage != Stage::CameraRig) return;
    float dt = world.GetTime().deltaTime;
    // A snapshot kept from frame to frame: stepping allocates nothing.
    _snapshot.assign(_brains.begin(), _brains.end());
    // Iterating the copy lets a step add or remove brains without invalidating the loop, and each
    // entry is checked again just before its turn.
    for (auto& b : _snapshot)
        if (b && b->IsActiveAndEnabled()) b->Step(dt);
    // Clearing drops the references but keeps the vector's capacity for the next frame.
    _snapshot.clear();
}

void RigSystem::OnWorldShutdown(World& /*world*/) {
    _cameras.clear();
    _brains.clear();
    _snapshot.clear();
}

}  // namespace engine
