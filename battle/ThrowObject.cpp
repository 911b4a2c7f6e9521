#include "battle/ThrowObject.h"

#include "battle/DeadRegion.h"
#include "battle/Warrior.h"
#include "engine/physics/Collider.h"
#include "feedback/SoundManager.h"

namespace Kelvarro {

Warrior* ThrowObject::GetWarrior() const {
    return _warrior.Get();
}

void ThrowObject::SetWarrior(Warrior* warrior) {
    _warrior = warrior;
}

void ThrowObject::Awake() {
    if (!_resolvePath) return;
    _resolvePath = false;
    engine::Transform* node = &GetTransform();
    for (int index : _throwObjectPath) {
        node = index < node->ChildCount() ? node->GetChild(index) : nullptr;
        if (!node) return;
    }
    throwObject = &node->GetGameObject();
}

void ThrowObject::Start() {
    if (disableWhenAppear) DisableAllObject();
}

void ThrowObject::DisableAllObject() {
    engine::Transform& node = GetTransform();
    for (int i = 0; i < node.ChildCount(); ++i) node.GetChild(i)->GetGameObject().SetActive(false);
}

void ThrowObject::ActiveCustomThrowObject() {
    if (!throwObject) return;
    DisableAllObject();
    throwObject->SetActive(true);
}

void ThrowObject::OnTriggerEnter(engine::Collider& other) {
    Warrior* warrior = other.GetComponent<Warrior>();
    DeadRegion* region = other.GetComponent<DeadRegion>();
    if (warrior && warrior == _warrior.Get()) {
        if (auto* sound = SoundManager::Instance()) sound->PlaySfx("melee_hit3");
        if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
        warrior->Hit(true, GetTransform().Position());
        // Spent: it would fly on through the body and fall for ever while the thrower already
        // holds the next one. The burst at the contact takes its place.
        engine::Destroy(&GetGameObject());
        return;
    }
    if (region) engine::Destroy(&GetGameObject());
}

std::unique_ptr<engine::Component> ThrowObject::Clone() const {
    auto copy = std::make_unique<ThrowObject>();
    copy->disableWhenAppear = disableWhenAppear;
    if (throwObject && throwObject->GetTransform().IsChildOf(GetTransform())) {
        // Record where the flight look sits under this root, so the copy points at its own.
        std::vector<int> path;
        const engine::Transform* root = &GetTransform();
        for (const engine::Transform* t = &throwObject->GetTransform(); t && t != root;
             t = t->Parent())
            path.insert(path.begin(), t->GetSiblingIndex());
        copy->_throwObjectPath = std::move(path);
        copy->_resolvePath = true;
    } else {
        copy->throwObject = throwObject;
    }
    return copy;
}

}  // namespace Kelvarro
