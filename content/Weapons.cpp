#include "content/Weapons.h"

#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "battle/Layers.h"
#include "battle/ThrowObject.h"
#include "content/Clips.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

namespace Kelvarro::Content {

namespace {

using nlohmann::json;

engine::Vector3 Vec(const json& j, const char* key, engine::Vector3 fallback) {
    if (!j.contains(key)) return fallback;
    const json& v = j.at(key);
    if (!v.is_array() || v.size() != 3)
        throw std::runtime_error(std::string("'") + key + "' must be three numbers");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

engine::PrimitiveMesh Mesh(const std::string& name) {
    if (name == "box") return engine::PrimitiveMesh::Box;
    if (name == "sphere") return engine::PrimitiveMesh::Sphere;
    if (name == "capsule") return engine::PrimitiveMesh::Capsule;
    if (name == "cylinder") return engine::PrimitiveMesh::Cylinder;
    throw std::runtime_error("unknown mesh '" + name + "'");
}

void BuildLook(const json& parts, engine::Transform& parent) {
    for (const json& part : parts) {
        engine::GameObject* go = engine::GameObject::Create(part.value("mesh", "box"), &parent);
        go->SetLayer(Layers::WarTheme);
        go->GetTransform().SetLocalPosition(Vec(part, "position", {}));
        go->GetTransform().SetLocalEulerAngles(Vec(part, "rotation", {}));
        go->GetTransform().SetLocalScale(Vec(part, "scale", engine::Vector3::One()));
        engine::Vector3 c = Vec(part, "color", {1, 1, 1});
        go->AddComponent<engine::MeshRenderer>(Mesh(part.value("mesh", "box")),
                                               engine::Color{c.x, c.y, c.z, 1});
    }
}

void AddCollider(const json& j, engine::GameObject& root) {
    std::string shape = j.value("shape", "sphere");
    engine::Collider* collider = nullptr;
    if (shape == "box")
        collider = root.AddComponent<engine::BoxCollider>(Vec(j, "size", engine::Vector3::One()));
    else if (shape == "sphere")
        collider = root.AddComponent<engine::SphereCollider>(j.value("radius", 0.25f));
    else if (shape == "capsule")
        collider = root.AddComponent<engine::CapsuleCollider>(
            j.value("radius", 0.1f), j.value("height", 1.0f), j.value("direction", 1));
    else
        throw std::runtime_error("unknown collider shape '" + shape + "'");
    collider->SetCenter(Vec(j, "center", {}));
    // It touches as a trigger, and only once thrown.
    collider->SetTrigger(true);
    collider->SetEnabled(false);
}

const json& LoadFile(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, json> cache;
    std::lock_guard guard(lock);
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("weapons: cannot open " + path);
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("weapons") || !doc["weapons"].is_array())
        throw std::runtime_error("weapons: " + path + " holds no list of weapons");
    return cache.emplace(path, std::move(doc)).first->second;
}

}  // namespace

std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates) {
    return BuildWeapons(templates, engine::Application::AssetsPath() + "/weapons.json");
}

std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates, const std::string& path) {
    const json& doc = LoadFile(path);
    std::vector<WeaponPtr> out;
    engine::World::Current().BeginBuild();
    try {
        for (const json& w : doc["weapons"]) {
            auto weapon = std::make_shared<Weapon>();
            weapon->name = w.value("name", "Weapon");
            weapon->attackRange = w.value("attackRange", weapon->attackRange);
            weapon->timePerAttack = w.value("timePerAttack", weapon->timePerAttack);
            weapon->timePerThrow = w.value("timePerThrow", weapon->timePerThrow);
            weapon->timeResetCombo = w.value("timeResetCombo", weapon->timeResetCombo);

            engine::GameObject* root = engine::GameObject::Create(weapon->name, &templates);
            root->SetLayer(Layers::WarTheme);
            auto* throwObject = root->AddComponent<ThrowObject>();
            throwObject->disableWhenAppear = w.value("disableWhenAppear", false);
            auto* body = root->AddComponent<engine::Rigidbody>();
            body->SetKinematic(true);  // in the hand; the throw lets it fly
            body->SetMass(w.value("mass", 0.5f));
            AddCollider(w.value("collider", json::object()), *root);

            engine::GameObject* look = engine::GameObject::Create("Look", &root->GetTransform());
            BuildLook(w.value("look", json::array()), look->GetTransform());
            if (w.contains("flight")) {
                engine::GameObject* flight =
                    engine::GameObject::Create("Flight", &root->GetTransform());
                BuildLook(w["flight"], flight->GetTransform());
                flight->SetActive(false);
                throwObject->throwObject = flight;
            }
            for (const json& setName : w.value("animationSets", json::array())) {
                auto set = AttackSet(setName.get<std::string>());
                if (!set)
                    throw std::runtime_error("weapon '" + weapon->name + "': no attack set '" +
                                             setName.get<std::string>() + "'");
                weapon->weaponOverrideAnims.push_back(set);
            }
            weapon->weaponPrefab = throwObject;
            out.push_back(std::move(weapon));
        }
    } catch (const nlohmann::json::exception& e) {
        engine::World::Current().EndBuild();
        throw std::runtime_error(std::string("weapons: ") + e.what());
    } catch (...) {
        engine::World::Current().EndBuild();
        throw;
    }
    engine::World::Current().EndBuild();
    return out;
}

}  // namespace Kelvarro::Content
