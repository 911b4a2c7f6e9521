/*
 * Turns a JSON file of weapon records into Weapon objects, each with a template object in the
 * scene that carries its collider, body and primitive look. Every path starts at LoadFile, whose
 * cache hands the text to Check; Check walks the records and throws at the first field that cannot
 * work. The building half relies on that: it dereferences lookups and indexes arrays without
 * testing them, so a field read there needs a matching check first. The parsed document is shared
 * between calls and only read, while objects are created anew by each BuildWeapons.
 */
#include "content/Weapons.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "battle/Layers.h"
#include "battle/ThrowObject.h"
#include "content/Clips.h"
#include "engine/Application.h"
#include "engine/AssetCache.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

namespace Kelvarro::Content {

namespace {

using nlohmann::json;

// The builders below read only records that LoadFile has checked, so they take every field as
// the checks left it.

engine::Vector3 Vec(const json& j, const char* key, engine::Vector3 fallback) {
    // Only a missing key gets the fallback. A present one is indexed straight away, and indexing a
    // const array past its end is undefined in this JSON library, so CheckVector must have seen
    // the key first.
    if (!j.contains(key)) return fallback;
    const json& v = j.at(key);
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Serves both halves: CheckLook refuses a name that gives nothing here, which is what lets
// BuildLook dereference the result. A new mesh also belongs in the list of names in CheckLook's
// message.
std::optional<engine::PrimitiveMesh> Mesh(const std::string& name) {
    if (name == "box") return engine::PrimitiveMesh::Box;
    if (name == "sphere") return engine::PrimitiveMesh::Sphere;
    if (name == "capsule") return engine::PrimitiveMesh::Capsule;
    if (name == "cylinder") return engine::PrimitiveMesh::Cylinder;
    return std::nullopt;
}

enum class ColliderShape { Box, Sphere, Capsule };

// Shorter than the mesh list: a cylinder can be drawn, but a collider with that shape is refused
// by CheckRecord.
std::optional<ColliderShape> Shape(const std::string& name) {
    if (name == "box") return ColliderShape::Box;
    if (name == "sphere") return ColliderShape::Sphere;
    if (name == "capsule") return ColliderShape::Capsule;
    return std::nullopt;
}

// Parts become siblings directly under `parent`, in file order, so each position, rotation and
// scale is relative to the whole look and not to the part before. A part that is an empty object
// is valid: a white unit-scaled box at the parent's origin.
void BuildLook(const json& parts, engine::Transform& parent) {
    for (const json& part : parts) {
        engine::GameObject* go = engine::GameObject::Create(part.value("mesh", "box"), &parent);
        go->SetLayer(Layers::WarTheme);
        go->GetTransform().SetLocalPosition(Vec(part, "position", {}));
        go->GetTransform().SetLocalEulerAngles(Vec(part, "rotation", {}));
        go->GetTransform().SetLocalScale(Vec(part, "scale", engine::Vector3::One()));
        engine::Vector3 c = Vec(part, "color", {1, 1, 1});
        go->AddComponent<engine::MeshRenderer>(*Mesh(part.value("mesh", "box")),
                                               engine::Color{c.x, c.y, c.z, 1});
    }
}

// A record without a collider arrives as an empty object and gets a sphere of radius 0.25 centred
// on the root.
void AddCollider(const json& j, engine::GameObject& root) {
    engine::Collider* collider = nullptr;
    // The dereference holds because CheckRecord looked the same name up. Its default, "sphere",
    // must stay the same as the one here, or the check would pass a different shape from the one
    // built.
    switch (*Shape(j.value("shape", "sphere"))) {
        case ColliderShape::Box:
            collider =
                root.AddComponent<engine::BoxCollider>(Vec(j, "size", engine::Vector3::One()));
            break;
        case ColliderShape::Sphere:
            collider = root.AddComponent<engine::SphereCollider>(j.value("radius", 0.25f));
            break;
        case ColliderShape::Capsule:
            collider = root.AddComponent<engine::CapsuleCollider>(
                j.value("radius", 0.1f), j.value("height", 1.0f), j.value("direction", 1));
            break;
    }
    collider->SetCenter(Vec(j, "center", {}));
    // It touches as a trigger, and only once thrown.
    collider->SetTrigger(true);
    collider->SetEnabled(false);
}

// A record that cannot work is refused here, when the file is read, with the record and the
// field it is wrong in; what passes builds without surprises.
[[noreturn]] void Refuse(const std::string& path, const std::string& record,
                         const std::string& why) {
    // A full line reads like "weapons: <path>: weapon 2 'Axe': 'mass' must be above 0 (it is 0)".
    throw engine::AssetRefused("weapons: " + path + ": " + record + ": " + why);
}

void CheckNumber(const json& w, const char* key, bool positive, const std::string& path,
                 const std::string& record) {
    if (!w.contains(key)) return;  // the record's default
    const json& v = w.at(key);
    if (!v.is_number()) Refuse(path, record, std::string("'") + key + "' must be a number");
    // The test is made on the float the game will hold, not on the double in the file. 1e39 is a
    // finite double but infinite as a float, so it is refused; 1e-50 turns into 0 and fails where
    // the value must be above 0.
    const double d = v.get<double>();
    const float f = static_cast<float>(d);
    if (!std::isfinite(f))
        Refuse(path, record, std::string("'") + key + "' is out of range (" + v.dump() + ")");
    if (positive ? !(f > 0) : f < 0)
        Refuse(path, record,
               std::string("'") + key + "' must be " + (positive ? "above 0" : "0 or more") +
                   " (it is " + v.dump() + ")");
}

void CheckVector(const json& j, const char* key, const std::string& path,
                 const std::string& where) {
    if (!j.contains(key)) return;
    const json& v = j.at(key);
    // The shape is settled before the loop indexes anything, and the loop stops at the first bad
    // element. Zero and negative elements pass, as positions and rotations need them.
    bool ok = v.is_array() && v.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i)
        ok = v[i].is_number() && std::isfinite(static_cast<float>(v[i].get<double>()));
    if (!ok) Refuse(path, where, std::string("'") + key + "' must be three numbers");
}

// `parts` is the list itself; `key` only names it in messages, as in "weapon 2 'Axe', look part
// 3", counted from 1. An empty list passes and builds nothing.
void CheckLook(const json& parts, const char* key, const std::string& path,
               const std::string& record) {
    if (!parts.is_array()) Refuse(path, record, std::string("'") + key + "' must be a list");
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string where = record + ", " + key + " part " + std::to_string(i + 1);
        const json& part = parts[i];
        if (!part.is_object()) Refuse(path, where, "must be an object");
        if (part.contains("mesh")) {
            const json& mesh = part["mesh"];
            if (!mesh.is_string() || !Mesh(mesh.get<std::string>()))
                Refuse(path, where,
                       "unknown mesh " + mesh.dump() + " (box, sphere, capsule or cylinder)");
        }
        for (const char* v : {"position", "rotation", "scale", "color"})
            CheckVector(part, v, path, where);
    }
}

void CheckRecord(const json& w, size_t index, const std::string& path) {
    // Starts as the bare number, so a fault in the name itself can still be reported; once the
    // name is known to be good it is added for the messages that follow.
    std::string record = "weapon " + std::to_string(index + 1);
    if (!w.is_object()) Refuse(path, record, "must be an object");
    if (w.contains("name")) {
        if (!w["name"].is_string() || w["name"].get<std::string>().empty())
            Refuse(path, record, "'name' must be a text");
        record += " '" + w["name"].get<std::string>() + "'";
    }
    CheckNumber(w, "attackRange", true, path, record);
    // Zero is allowed for these, unlike the reach above and the mass below.
    for (const char* key : {"timePerAttack", "timePerThrow", "timeResetCombo", "throwPush"})
        CheckNumber(w, key, false, path, record);
    CheckNumber(w, "mass", true, path, record);
    if (w.contains("disableWhenAppear") && !w["disableWhenAppear"].is_boolean())
        Refuse(path, record, "'disableWhenAppear' must be true or false");

    if (w.contains("collider")) {
        const json& c = w["collider"];
        if (!c.is_object()) Refuse(path, record, "'collider' must be an object");
        // Asking for a json value instead of a string returns a shape of the wrong type as it is,
        // so it reaches the refusal below; asking for a string would throw the library's own type
        // error without the record's name.
        const json shape = c.value("shape", json("sphere"));
        if (!shape.is_string() || !Shape(shape.get<std::string>()))
            Refuse(path, record,
                   "unknown collider shape " + shape.dump() + " (box, sphere or capsule)");
        for (const char* key : {"radius", "height"}) CheckNumber(c, key, true, path, record);
        // Compared as 64 bits because AddCollider reads an int: 4294967296 would wrap to 0 there
        // and look valid. A value written 1.0 is not an integer to the library and is refused too.
        if (c.contains("direction") &&
            (!c["direction"].is_number_integer() || c["direction"].get<int64_t>() < 0 ||
             c["direction"].get<int64_t>() > 2))
            Refuse(path, record, "'direction' of the collider must be 0, 1 or 2");
        CheckVector(c, "size", path, record + ", collider");
        CheckVector(c, "center", path, record + ", collider");
    }
    if (w.contains("look")) CheckLook(w["look"], "look", path, record);
    if (w.contains("flight")) CheckLook(w["flight"], "flight", path, record);

    // Every attack picks one of these sets; a weapon without any has no attack at all.
    const json sets = w.value("animationSets", json::array());
    if (!sets.is_array()) Refuse(path, record, "'animationSets' must be a list of names");
    // A missing key was read as an empty list, so it is refused here as well.
    if (sets.empty())
        Refuse(path, record, "'animationSets' is empty; a weapon needs at least one attack set");
    for (const json& set : sets) {
        if (!set.is_string()) Refuse(path, record, "'animationSets' must be a list of names");
        // BuildWeapons pushes the result of this same lookup without testing it.
        if (!AttackSet(set.get<std::string>()))
            Refuse(path, record, "'animationSets' names no attack set " + set.dump());
    }
}

static_assert(MaxWeaponsFileBytes % (1 << 20) == 0, "the refusal names the bound in whole MiB");

json Check(const engine::AssetFile& file) {
    const std::string& path = file.Path();
    // With exceptions turned off, malformed text gives a discarded value, which shares the refusal
    // below with a document of the wrong form.
    json doc = json::parse(file.Text(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("weapons") ||
        !doc["weapons"].is_array())
        throw engine::AssetRefused("weapons: " + path + " holds no list of weapons");
    if (doc["weapons"].empty()) throw engine::AssetRefused("weapons: " + path + " lists no weapon");
    for (size_t i = 0; i < doc["weapons"].size(); ++i) CheckRecord(doc["weapons"][i], i, path);
    return doc;
}

// One cache serves the whole program, made on the first call. The reference points into it, so
// callers must not change or keep a copy of the document for their own edits.
const json& LoadFile(const std::string& path) {
    static engine::AssetCache<json> files("weapons", MaxWeaponsFileBytes, Check);
    return files.Get(path);
}

}  // namespace

std::string WeaponsPath() {
    return engine::Application::AssetsPath() + "/weapons.json";
}

std::optional<std::string> CheckWeapons(const std::string& path) {
    try {
        LoadFile(path);
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

// Walks the same array as BuildWeapons with the same fallback, so name i belongs to weapon i.
// Names may repeat, for instance when two records have none, so the index is what identifies a
// weapon.
std::vector<std::string> WeaponNames(const std::string& path) {
    std::vector<std::string> names;
    for (const json& w : LoadFile(path).at("weapons")) names.push_back(w.value("name", "Weapon"));
    return names;
}

std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates) {
    return BuildWeapons(templates, WeaponsPath());
}

std::vector<WeaponPtr> BuildWeapons(engine::Transform& templates, const std::string& path) {
    // Loaded before the build begins, so a refused file throws with no build left open.
    const json& doc = LoadFile(path);
    std::vector<WeaponPtr> out;
    engine::World::Current().BeginBuild();
    try {
        for (const json& w : doc["weapons"]) {
            auto weapon = std::make_shared<Weapon>();
            weapon->name = w.value("name", "Weapon");
            // Each field is its own fallback: the defaults live in Weapon, and a missing key
            // leaves them standing.
            weapon->attackRange = w.value("attackRange", weapon->attackRange);
            weapon->timePerAttack = w.value("timePerAttack", weapon->timePerAttack);
            weapon->timePerThrow = w.value("timePerThrow", weapon->timePerThrow);
            weapon->timeResetCombo = w.value("timeResetCombo", weapon->timeResetCombo);
            weapon->throwPush = w.value("throwPush", weapon->throwPush);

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
            // Without this key no second look is made and ThrowObject's field keeps its initial
            // value.
            if (w.contains("flight")) {
                engine::GameObject* flight =
                    engine::GameObject::Create("Flight", &root->GetTransform());
                BuildLook(w["flight"], flight->GetTransform());
                flight->SetActive(false);
                throwObject->throwObject = flight;
            }
            // File order and repeats are kept.
            for (const json& setName : w.value("animationSets", json::array()))
                weapon->weaponOverrideAnims.push_back(AttackSet(setName.get<std::string>()));
            weapon->weaponPrefab = throwObject;
            out.push_back(std::move(weapon));
        }
    } catch (const nlohmann::json::exception& e) {
        // Each way out ends the build exactly once. Library errors are reworded with the "weapons:
        // " prefix; others go on with their type unchanged.
        engine::World::Current().EndBuild();
        throw std::runtime_error(std::string("weapons: ") + e.what());
    } catch (...) {
        engine::World::Current().EndBuild();
        throw;
    }
    // Outside the try, so an exception from this call cannot lead to a second EndBuild.
    engine::World::Current().EndBuild();
    return out;
}

}  // namespace Kelvarro::Content
