#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "battle/ThrowObject.h"
#include "content/Weapons.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {
namespace {

TEST(WeaponDataTest, TheAuthoredRecordsAreCompleteAndTheirTemplatesAsleep) {
    TestWorld test;
    engine::GameObject* shelf = engine::GameObject::Create("Templates");
    shelf->SetActive(false);
    auto weapons = Content::BuildWeapons(shelf->GetTransform());
    ASSERT_GE(weapons.size(), 4u) << "the enemy's default weapon is the fourth";
    for (const WeaponPtr& w : weapons) {
        SCOPED_TRACE(w->name);
        EXPECT_GT(w->attackRange, 0);
        EXPECT_GT(w->timePerAttack, 0);
        EXPECT_GT(w->timePerThrow, 0);
        EXPECT_GT(w->timeResetCombo, 0);
        EXPECT_GE(w->weaponOverrideAnims.size(), 1u);
        EXPECT_LE(w->weaponOverrideAnims.size(), 3u);
        ASSERT_TRUE(w->weaponPrefab);
        engine::GameObject& root = w->weaponPrefab->GetGameObject();
        auto* body = root.GetComponent<engine::Rigidbody>();
        auto* collider = root.GetComponent<engine::Collider>();
        ASSERT_TRUE(body && collider);
        EXPECT_TRUE(body->IsKinematic());
        EXPECT_TRUE(collider->IsTrigger());
        EXPECT_FALSE(collider->Enabled()) << "a weapon touches nothing until it is thrown";
        EXPECT_FALSE(root.ActiveInHierarchy());
    }
}

TEST(WeaponDataTest, ABrokenFileIsAnErrorThatNamesIt) {
    TestWorld test;
    TempDataDir dir;
    engine::GameObject* shelf = engine::GameObject::Create("Templates");
    struct Case {
        const char* file;
        const char* text;  // null: no file at all
        const char* says;
    } cases[] = {
        {"missing.json", nullptr, "cannot open"},
        {"garbage.json", "{ not json", "no list of weapons"},
        {"badset.json", R"({"weapons":[{"name":"Stick","animationSets":["Juggle"]}]})", "Juggle"},
        {"badshape.json", R"({"weapons":[{"name":"Orb","collider":{"shape":"torus"}}]})", "torus"},
    };
    for (const Case& c : cases) {
        std::string path = (dir.Path() / c.file).string();
        if (c.text) std::ofstream(path) << c.text;
        try {
            Content::BuildWeapons(shelf->GetTransform(), path);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace Kelvarro::Testing
