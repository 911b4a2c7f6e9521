/*
 * Walks and edits the object tree and converts between local and world placement. A parent's child
 * list, or the scene's root list for a root, owns the object, so a move carries the owning pointer
 * from one list to another. World values are computed through the parents at each call, and world
 * setters convert back through the parent.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return &_children[index]->GetTransform();
}

namespace {
std::vector<std::unique_ptr<GameObject>>& SiblingsOf(Transform& t) {
    if (Transform* p = t.Parent())
        return const_cast<std::vector<std::unique_ptr<GameObject>>&>(p->Children());
    return const_cast<std::vector<std::unique_ptr<GameObject>>&>(
        t.GetGameObject().GetScene()->Roots());
}
}  // namespace

int Transform::GetSiblingIndex() const {
    auto& sib = SiblingsOf(const_cast<Transform&>(*this));
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == _owner) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto& sib = SiblingsOf(*this);
    int from = GetSiblingIndex();
    // Clamping lets SetAsLastSibling pass a huge index. The index counts after removal: moving A
    // to 2 in [A, B, C, D] gives [B, C, A, D].
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (index == from) return;
    auto owned = std::move(sib[from]);
    sib.erase(sib.begin() + from);
    sib.insert(sib.begin() + index, std::move(owned));
}

// An empty path returns this transform. At each level the first child with the name wins and later
// namesakes are not tried: with two children "A", the path "A/B" looks for B only in the first.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& c : at->_children)
            if (c->Name() == name) {
                next = &c->GetTransform();
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// True for the transform itself too, so SetParent also refuses to make an object its own parent.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &other) return true;
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("SetParent: cannot make an object a child of its own descendant");
        return;
    }
    // Read before the links change, since these values are computed through the old parent.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();

    auto& from = SiblingsOf(*this);
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == _owner; });
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);

    Scene* scene = _owner->GetScene();
    if (parent) {
        parent->_children.push_back(std::move(owned));
        scene = parent->GetGameObject().GetScene();
    } else {
        const_cast<std::vector<std::unique_ptr<GameObject>>&>(scene->Roots())
            .push_back(std::move(owned));
    }
    _parent = parent;
    _owner->SetSceneRecursive(scene);

    // Needs _parent already set, as the setters convert through the new parent.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // World scale 2 under a parent scale of 4 gives local 0.5. A parent axis of 0 cannot be
        // divided out, so there the world value becomes the local one.
        Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        auto safe = [](float a, float b) { return b != 0 ? a / b : a; };
        _localScale = {safe(worldScale.x, ps.x), safe(worldScale.y, ps.y),
                       safe(worldScale.z, ps.z)};
    }
    _owner->_world->OnReparented(*_owner);
    _owner->UpdateActiveInHierarchy(parent ? parent->GetGameObject().ActiveInHierarchy() : true);
}

Matrix4 Transform::LocalToWorldMatrix() const {
    Matrix4 local = Matrix4::TRS(_localPosition, _localRotation, _localScale);
    return _parent ? _parent->LocalToWorldMatrix() * local : local;
}

Vector3 Transform::Position() const {
    return _parent ? _parent->LocalToWorldMatrix().MultiplyPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 p) {
    _localPosition = _parent ? _parent->WorldToLocalMatrix().MultiplyPoint(p) : p;
}

Quaternion Transform::Rotation() const {
    return _parent ? _parent->Rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(Quaternion q) {
    _localRotation = (_parent ? _parent->Rotation().Inverse() * q : q).Normalized();
}

// Multiplies axis by axis and ignores rotation between levels, so under a rotated, unevenly scaled
// parent the result is approximate.
Vector3 Transform::LossyScale() const {
    Vector3 s = _localScale;
    for (Transform* p = _parent; p; p = p->_parent) s = Vector3::Scale(s, p->_localScale);
    return s;
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 d = target - Position();
    // A target closer than about 1e-5 units gives no usable direction, so the rotation stays.
    if (d.SqrMagnitude() < 1e-10f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}

}  // namespace engine
