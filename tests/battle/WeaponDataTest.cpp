/*
 * Checks the weapon records from both sides: the authored file must build into complete, sleeping
 * templates, and a broken file must be refused with a message that points at the fault.
 * BuildWeapons reads the records, hangs its work under the transform it is given and throws
 * std::runtime_error on a bad file. CheckWeapons reports the same fault as an optional string,
 * empty when the file is good. The broken cases go through both, so the two cannot drift apart in
 * what they say.
 */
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
    // Put to sleep before the build, so that the templates are made under an inactive parent.
    shelf->SetActive(false);
    auto weapons = Content::BuildWeapons(shelf->GetTransform());
    ASSERT_GE(weapons.size(), 4u) << "the enemy's default weapon is the fourth";
    for (const WeaponPtr& w : weapons) {
        SCOPED_TRACE(w->name);
        EXPECT_GT(w->attackRange, 0);
        EXPECT_GT(w->timePerAttack, 0);
        // Stricter than the loader, whose message for this field accepts 0: an authored throw time
        // has to be above it.
        EXPECT_GT(w->timePerThrow, 0);
        EXPECT_GT(w->timeResetCombo, 0);
        EXPECT_GE(w->weaponOverrideAnims.size(), 1u);
        EXPECT_LE(w->weaponOverrideAnims.size(), 3u);
        // Fatal, as is the check on body and collider below, because the lines after each
        // dereference what it tested.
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

TEST(WeaponDataTest, TheAuthoredFilePassesTheCheck) {
    EXPECT_EQ(Content::CheckWeapons(Content::WeaponsPath()), std::nullopt);
}

TEST(WeaponDataTest, ABrokenFileIsAnErrorThatNamesIt) {
    TestWorld test;
    TempDataDir dir;
    engine::GameObject* shelf = engine::GameObject::Create("Templates");
    struct Case {
        const char* file;
        const char* text;  // null: no file at all
        // A part of the message is enough. Records count from 1 and an unnamed one shows its
        // number alone: in emptyset.json the Club comes second, hence "weapon 2 'Club'", while
        // textrange.json gives "weapon 1:".
        const char* says;
    } cases[] = {
        {"missing.json", nullptr, "cannot open"},
        {"garbage.json", "{ not json", "no list of weapons"},
        {"badset.json", R"({"weapons":[{"name":"Stick","animationSets":["Juggle"]}]})", "Juggle"},
        {"badshape.json",
         R"({"weapons":[{"name":"Orb","collider":{"shape":"torus"},"animationSets":["Slash"]}]})",
         "weapon 1 'Orb': unknown collider shape \"torus\""},
        {"none.json", R"({"weapons":[]})", "lists no weapon"},
        // A record that cannot work names itself and the field, before any duel opens.
        {"noset.json", R"({"weapons":[{"name":"Club"}]})",
         "weapon 1 'Club': 'animationSets' is empty"},
        {"emptyset.json",
         R"({"weapons":[{"name":"Sword","animationSets":["Slash"]},)"
         R"({"name":"Club","animationSets":[]}]})",
         "weapon 2 'Club': 'animationSets' is empty"},
        {"textrange.json", R"({"weapons":[{"attackRange":"far","animationSets":["Slash"]}]})",
         "weapon 1: 'attackRange' must be a number"},
        {"negative.json", R"({"weapons":[{"timePerThrow":-1,"animationSets":["Slash"]}]})",
         "'timePerThrow' must be 0 or more"},
        {"hugemass.json", R"({"weapons":[{"mass":1e300,"animationSets":["Slash"]}]})",
         "'mass' is out of range"},
        {"zerorange.json", R"({"weapons":[{"attackRange":0,"animationSets":["Slash"]}]})",
         "'attackRange' must be above 0 (it is 0)"},
        {"badlook.json",
         R"({"weapons":[{"name":"Orb","look":[{"mesh":"cone"}],"animationSets":["Slash"]}]})",
         "weapon 1 'Orb', look part 1: unknown mesh \"cone\""},
    };
    for (const Case& c : cases) {
        std::string path = (dir.Path() / c.file).string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the build reads it.
        if (c.text) std::ofstream(path) << c.text;
        try {
            Content::BuildWeapons(shelf->GetTransform(), path);
            // Reached only when nothing was thrown; it fails the test but lets the remaining cases
            // run.
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // An empty optional never equals a string, so a check that passes the broken file
            // fails here too.
            EXPECT_EQ(Content::CheckWeapons(path), std::string(e.what()));
        }
    }
}

}  // namespace
}  // namespace Kelvarro::Testing
