// The duel's authored content: the warriors on their nodes, their bodies, hands, weapons and
// hit effects, the dead regions at both ends of the arena, the ground the fallen land on, the
// player's shape quad with its appear effect, and what a won level does to the player's
// progress.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

#include "battle/AnimationAttackEvent.h"
#include "battle/AnimationStateController.h"
#include "battle/DeadRegion.h"
#include "battle/DuelReading.h"
#include "battle/Enemy.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/HitFlash.h"
#include "battle/Layers.h"
#include "battle/Player.h"
#include "battle/SkinWearer.h"
#include "content/Clips.h"
#include "content/GameplayScene.h"
#include "content/Levels.h"
#include "content/Weapons.h"
#include "data/Profile.h"
#include "data/SkinCatalogue.h"
#include "engine/GameObject.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "feedback/Utils.h"

namespace Kelvarro::Content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Where the dead regions begin, on either side of the arena's centre.
constexpr float DeadRegionInnerEdge = 5;

GameObject* Node(const char* name, GameObject& parent, Vector3 at = {}) {
    GameObject* go = GameObject::Create(name, &parent.GetTransform());
    go->SetLayer(parent.Layer());
    go->GetTransform().SetLocalPosition(at);
    return go;
}

GameObject* Shape(const char* name, GameObject& parent, engine::PrimitiveMesh mesh, Vector3 at,
                  Vector3 scale, Color color) {
    GameObject* go = Node(name, parent, at);
    go->GetTransform().SetLocalScale(scale);
    go->AddComponent<engine::MeshRenderer>(mesh, color);
    return go;
}

engine::ParticleSystem* Burst(const char* name, GameObject& parent, Vector3 at, Color color,
                              int count, uint32_t seed, float size = 0.15f, float speed = 3) {
    auto* fx = Node(name, parent, at)->AddComponent<engine::ParticleSystem>();
    fx->burstCount = count;
    fx->lifetime = 0.6f;
    fx->startSpeed = speed;
    fx->startSize = size;
    fx->startColor = color;
    fx->endColor = {color.r, color.g, color.b, 0};
    fx->gravity = 4;
    fx->seed = seed;
    return fx;
}

const Color Skin = SkinLook::Face;
const Color Boots = SkinLook::Boots;
const Color Belt{0.35f, 0.24f, 0.14f, 1};
const Color Eye{0.08f, 0.08f, 0.12f, 1};

engine::MeshRenderer* RendererOf(GameObject* go) {
    return go->GetComponent<engine::MeshRenderer>();
}

// The hats a skin may wear, each hidden until a skin asks for it; their colour is the skin's.
void BuildHats(GameObject& body, SkinWearer& wearer) {
    using engine::PrimitiveMesh;
    const Color plain{0.1f, 0.1f, 0.1f, 1};
    GameObject* top = Node("TopHat", body, {0, 1.93f, -0.02f});
    Shape("Brim", *top, PrimitiveMesh::Cylinder, {0, 0, 0}, {0.62f, 0.04f, 0.62f}, plain);
    Shape("Crown", *top, PrimitiveMesh::Cylinder, {0, 0.2f, 0}, {0.38f, 0.4f, 0.38f}, plain);
    GameObject* helmet = Node("Helmet", body, {0, 1.78f, 0});
    Shape("Dome", *helmet, PrimitiveMesh::Sphere, {0, 0.06f, 0}, {0.5f, 0.42f, 0.48f}, plain);
    Shape("Plume", *helmet, PrimitiveMesh::Box, {0, 0.3f, -0.04f}, {0.06f, 0.18f, 0.3f}, plain);
    GameObject* crown = Node("Crown", body, {0, 1.95f, -0.02f});
    Shape("Band", *crown, PrimitiveMesh::Box, {0, 0, 0}, {0.46f, 0.08f, 0.44f}, plain);
    for (float x : {-0.16f, 0.0f, 0.16f})
        Shape("Point", *crown, PrimitiveMesh::Box, {x, 0.1f, 0}, {0.08f, 0.14f, 0.44f}, plain);
    for (GameObject* hat : {top, helmet, crown}) hat->SetActive(false);
    wearer.topHat = top;
    wearer.helmet = helmet;
    wearer.crown = crown;
}

// The body: a blocky little fighter (legs and boots, a belt, a torso in the team's colour, an
// off arm, a head with eyes and a cap) and the arm that the clips swing, the hand at its end.
// The body faces +z; the arm hangs from the right shoulder. The player's body wears the
// selected skin (`dressed`); the enemy keeps its team's look.
Fighter* BuildBody(Warrior& warrior, Warrior& opponent, const SkinLook& look,
                   const std::vector<WeaponPtr>& weapons, bool dressed) {
    GameObject& node = warrior.GetGameObject();
    GameObject* body = Node("Body", node);  // faces the opponent with its node
    using engine::PrimitiveMesh;
    const Color color = look.body;
    SkinWearer* wearer = dressed ? body->AddComponent<SkinWearer>() : nullptr;
    auto part = [wearer](SkinWearer::Parts SkinWearer::*parts, GameObject* go) {
        if (wearer) (wearer->*parts).push_back(RendererOf(go));
        return go;
    };
    // Each leg swings from its hip, the boot with it; the clips stride and stagger with them.
    for (float side : {-1.0f, 1.0f}) {
        GameObject* hip = Node(side < 0 ? "HipLeft" : "HipRight", *body, {side * 0.14f, 0.77f, 0});
        part(&SkinWearer::trousers,
             Shape(side < 0 ? "LegLeft" : "LegRight", *hip, PrimitiveMesh::Box, {0, -0.35f, 0},
                   {0.22f, 0.7f, 0.26f}, look.trousers));
        Shape(side < 0 ? "BootLeft" : "BootRight", *hip, PrimitiveMesh::Box, {0, -0.7f, 0.05f},
              {0.24f, 0.14f, 0.36f}, Boots);
    }
    part(&SkinWearer::body,
         Shape("Torso", *body, PrimitiveMesh::Box, {0, 1.07f, 0}, {0.6f, 0.62f, 0.34f}, color));
    Shape("Belt", *body, PrimitiveMesh::Box, {0, 0.8f, 0}, {0.62f, 0.1f, 0.36f}, Belt);
    part(&SkinWearer::collar, Shape("Collar", *body, PrimitiveMesh::Box, {0, 1.39f, 0},
                                    {0.36f, 0.06f, 0.3f}, look.Collar()));
    Shape("Head", *body, PrimitiveMesh::Box, {0, 1.64f, 0}, {0.4f, 0.4f, 0.38f}, Skin);
    part(&SkinWearer::cap, Shape("Cap", *body, PrimitiveMesh::Box, {0, 1.87f, -0.02f},
                                 {0.44f, 0.12f, 0.42f}, look.cap));
    part(&SkinWearer::visor, Shape("Visor", *body, PrimitiveMesh::Box, {0, 1.83f, 0.22f},
                                   {0.42f, 0.05f, 0.14f}, look.Visor()));
    if (wearer) BuildHats(*body, *wearer);
    // An eye on each side of the head, toward the front: the camera sees the fighters in
    // profile, so the eyes tell which way each one looks.
    for (float side : {-1.0f, 1.0f})
        Shape(side < 0 ? "EyeLeft" : "EyeRight", *body, PrimitiveMesh::Box,
              {side * 0.201f, 1.67f, 0.1f}, {0.01f, 0.08f, 0.07f}, Eye);
    GameObject* offArm = Node("OffArm", *body, {-0.4f, 1.33f, 0});
    offArm->GetTransform().SetLocalEulerAngles({-15, 0, 8});
    part(&SkinWearer::body, Shape("OffSleeve", *offArm, PrimitiveMesh::Box, {0, -0.26f, 0},
                                  {0.17f, 0.52f, 0.2f}, color));
    Shape("OffFist", *offArm, PrimitiveMesh::Box, {0, -0.57f, 0}, {0.16f, 0.14f, 0.18f}, Skin);

    GameObject* arm = Node("Arm", *body, {0.35f, 1.35f, 0});
    part(&SkinWearer::body, Shape("Sleeve", *arm, PrimitiveMesh::Box, {0.05f, -0.27f, 0},
                                  {0.17f, 0.54f, 0.2f}, color));
    Shape("Fist", *arm, PrimitiveMesh::Box, {0.05f, -0.59f, 0}, {0.16f, 0.14f, 0.18f}, Skin);
    GameObject* hand = Node("Hand", *arm, {0.05f, -0.6f, 0.05f});
    hand->GetTransform().SetLocalEulerAngles({90, 0, 0});  // the blade points ahead

    auto* animator = body->AddComponent<engine::Animator>();
    animator->SetController(FighterController());
    auto* states = body->AddComponent<AnimationStateController>();
    states->animator = animator;
    auto* events = body->AddComponent<AnimationAttackEvent>();
    events->self = &warrior;
    events->target = &opponent;
    auto* fighter = body->AddComponent<Fighter>();
    fighter->handTransform = hand;
    fighter->stateController = states;
    fighter->weapons = weapons;

    // Held upright while it lives; a death lets it fall onto the ground.
    auto* rigidbody = body->AddComponent<engine::Rigidbody>();
    rigidbody->SetKinematic(true);
    rigidbody->SetConstraints(engine::FreezeAll);
    rigidbody->SetMass(1);
    body->AddComponent<engine::CapsuleCollider>(0.35f, 1.8f, 1, Vector3{0, 0.9f, 0});
    warrior.hitFlash = body->AddComponent<HitFlash>();
    if (wearer) wearer->flash = warrior.hitFlash;
    return fighter;
}

// The warrior's own node reports the dead regions: a trigger on a kinematic body that the
// warrior's moves carry along.
void MakeWarrior(Warrior& warrior, Warrior& opponent, const SkinLook& look,
                 const std::vector<WeaponPtr>& weapons, bool dressed) {
    GameObject& node = warrior.GetGameObject();
    warrior.xForward = 1;
    warrior.target = &opponent;
    warrior.fighter = BuildBody(warrior, opponent, look, weapons, dressed);
    // Sparks large enough to read at the duel camera's distance. A blow bursts on the chest's
    // front, toward the opponent (the node faces it); a thrown weapon's burst is moved to where
    // the weapon touches.
    warrior.hitFxByAttack =
        Burst("HitFxByAttack", node, {0, 1.2f, 0.4f}, {1, 0.85f, 0.3f}, 28, 11, 0.24f, 4);
    warrior.hitFxByThrow =
        Burst("HitFxByThrow", node, {0, 1.0f, 0.4f}, {1, 0.3f, 0.2f}, 32, 17, 0.24f, 4);
    auto* rigidbody = node.AddComponent<engine::Rigidbody>();
    rigidbody->SetKinematic(true);
    node.AddComponent<engine::CapsuleCollider>(0.4f, 2.0f, 1, Vector3{0, 1, 0})->SetTrigger(true);
}

// A dead region reads as a hazard: a dark pit of embers with spikes, fenced on the arena's
// side by a strip of yellow and black blocks.
void BuildDeadRegion(const char* name, GameObject& arena, float side) {
    const float width = 4;
    GameObject* region = Node(name, arena, {side * (DeadRegionInnerEdge + width / 2), 1, 0});
    region->AddComponent<engine::BoxCollider>(Vector3{width, 8, 8})->SetTrigger(true);
    region->AddComponent<DeadRegion>();
    GameObject* mark = Shape("Mark", *region, engine::PrimitiveMesh::Box, {0, -0.99f, 0},
                             {width, 0.04f, 3}, {0.7f, 0.12f, 0.05f});
    mark->GetComponent<engine::MeshRenderer>()->lit = false;  // it glows
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 5; ++i) {
            float x = side * (-width / 2 + 0.7f + i * 0.72f + (row % 2) * 0.36f);
            GameObject* spike =
                Shape("Spike", *region, engine::PrimitiveMesh::Box, {x, -0.97f, -0.9f + row * 0.9f},
                      {0.3f, 0.3f, 0.3f}, {0.28f, 0.26f, 0.3f});
            spike->GetTransform().SetLocalEulerAngles({45, 0, 45});
        }
    // The strip lies on the floor just inside the arena, blocks alternating along it.
    const int blocks = 8;
    for (int i = 0; i < blocks; ++i) {
        float z = -1.5f + (i + 0.5f) * 3.0f / blocks;
        Shape("Hazard", *region, engine::PrimitiveMesh::Box,
              {side * (-width / 2 - 0.2f), -0.97f, z}, {0.4f, 0.06f, 3.0f / blocks},
              i % 2 ? Color{0.1f, 0.1f, 0.1f} : Color{1, 0.8f, 0.1f});
    }
}

// The level table decides what the enemy takes up and how fast it acts at the player's level.
void TuneEnemy(Enemy& enemy, const std::vector<WeaponPtr>& weapons) {
    const Profile* profile = Profile::Instance();
    const LevelRecord level = LevelAt(profile ? profile->Level() : 1);
    const auto named = std::find_if(weapons.begin(), weapons.end(), [&](const WeaponPtr& w) {
        return w && w->name == level.enemyWeapon;
    });
    if (named == weapons.end())
        throw std::runtime_error("levels: level " + std::to_string(level.level) +
                                 ": no weapon named '" + level.enemyWeapon + "'");
    enemy.indexWeapon = static_cast<int>(named - weapons.begin());
    enemy.timeDelayMin = level.enemyDelayMin;
    enemy.timeDelayMax = level.enemyDelayMax;
    enemy.windUp = level.enemyWindUp;
    enemy.pushScale = level.enemyPush;
}

// The enemy's wind-up: its weapon drawn back and a mark above its head, an exclamation that
// reads at a phone's size.
void BuildWindUp(Enemy& enemy) {
    GameObject& node = enemy.GetGameObject();
    auto* cue = node.AddComponent<WindUpCue>();
    cue->enemy = &enemy;
    cue->hand = enemy.fighter->handTransform;
    GameObject* mark = Node("WindUpMark", node, {0, 2.5f, 0});
    for (auto [name, at, size] :
         {std::tuple{"Bar", Vector3{0, 0.13f, 0}, Vector3{0.16f, 0.44f, 0.16f}},
          std::tuple{"Dot", Vector3{0, -0.26f, 0}, Vector3{0.16f, 0.16f, 0.16f}}}) {
        GameObject* part = Shape(name, *mark, engine::PrimitiveMesh::Box, at, size, cue->early);
        RendererOf(part)->lit = false;  // it glows
        cue->markParts.push_back(RendererOf(part));
    }
    cue->mark = mark;
}

// How far the player's blow reaches, on the ground ahead of the player's warrior.
void BuildReach(Player& player, GameObject& arena) {
    GameObject* node = Node("Reach", arena);
    auto* marker = node->AddComponent<ReachMarker>();
    marker->player = &player;
    GameObject* strip = Node("Strip", *node);
    GameObject* line = Shape("Line", *strip, engine::PrimitiveMesh::Box, {0, 0, 0},
                             {0.1f, 0.02f, 1.8f}, {0.75f, 0.95f, 1, 1});
    RendererOf(line)->lit = false;
    strip->SetActive(false);
    marker->strip = strip;
}

// The drawing the player made, worn on a banner on the warrior's back for the rest of the
// level: its strokes on a paper cloth that hangs from a pole, facing the duel's cameras. Hidden
// until the shape has joined the body.
void BuildBanner(Player& player) {
    GameObject& body = player.fighter->GetGameObject();
    GameObject* banner = Node("Banner", body);
    const Color wood{0.45f, 0.3f, 0.15f, 1};
    // A pole up the back, the cloth above the head and just behind it, so that it stays in the
    // picture wherever the duel's camera frames the warrior.
    Shape("Pole", *banner, engine::PrimitiveMesh::Box, {0, 1.95f, -0.26f}, {0.05f, 2.3f, 0.05f},
          wood);
    Shape("Crossbar", *banner, engine::PrimitiveMesh::Box, {0, 3.07f, -0.55f},
          {0.04f, 0.04f, 0.66f}, wood);
    // The cloth: 2 wide for 3 high, as the sheet is.
    const Vector3 cloth{0, 2.6f, -0.57f};
    const Vector3 size{0.6f, 0.9f, 1};
    // Paper, unshaded as the sheet is, so the drawing reads on it from either side.
    RendererOf(Shape("Cloth", *banner, engine::PrimitiveMesh::Box, cloth, {0.02f, size.y, size.x},
                     {0.97f, 0.95f, 0.88f, 1}))
        ->lit = false;
    // The drawing's own x runs along the body's forward, so it reads as it was drawn.
    GameObject* face = Node("Drawing", *banner, cloth + Vector3{0.03f, 0, 0});
    face->GetTransform().SetLocalEulerAngles({0, -90, 0});
    face->GetTransform().SetLocalScale(size);
    face->AddComponent<StrokeEmblem>();
    banner->SetActive(false);
    player.emblem = banner;
}

}  // namespace

void AuthorDuel(const GameplayNodes& nodes) {
    Gameplay& gameplay = *nodes.gameplay;
    GameObject& root = *nodes.root;
    GameObject* arena = nodes.warRegion;
    GameObject& playerNode = *nodes.playerNode;
    GameObject& enemyNode = *nodes.enemyNode;

    GameObject* templates = Node("WeaponTemplates", root);
    templates->SetActive(false);
    std::vector<WeaponPtr> weapons = BuildWeapons(templates->GetTransform());

    Player* player = playerNode.GetComponent<Player>();
    if (!player) player = playerNode.AddComponent<Player>();
    Enemy* enemy = enemyNode.GetComponent<Enemy>();
    if (!enemy) enemy = enemyNode.AddComponent<Enemy>();
    // The player wears the selected skin from its first frame on; the enemy is red.
    MakeWarrior(*player, *enemy, SkinCatalogue::Shared().Default().look, weapons, true);
    SkinLook red;
    red.body = {0.85f, 0.2f, 0.2f, 1};
    red.cap = SkinLook::Shade(red.body, 0.75f);
    MakeWarrior(*enemy, *player, red, weapons, false);
    gameplay.player = player;
    gameplay.enemy = enemy;
    TuneEnemy(*enemy, weapons);
    BuildWindUp(*enemy);
    BuildReach(*player, *arena);
    BuildBanner(*player);
    // A won level takes the player's progress one level on; a lost one leaves it.
    gameplay.OnLevelEnd([](bool won) {
        if (!won) return;
        if (Profile* profile = Profile::Instance()) profile->AdvanceLevel();
    });
    // The phone answers the duel through the device utilities, whose switch gates each: a hit
    // on the player's warrior is a light buzz, its death a heavy one, a win a medium one.
    player->onHit.push_back([](bool) {
        if (Utils* device = Utils::Instance()) device->VibrateLight();
    });
    gameplay.OnLevelEnd([](bool won) {
        Utils* device = Utils::Instance();
        if (!device) return;
        if (won)
            device->VibrateMedium();
        else
            device->VibrateHeavy();
    });

    // The captured drawing waits above the arena until it flies into the player's body.
    GameObject* quad =
        Node("ShapeQuad", *arena, playerNode.GetTransform().LocalPosition() + Vector3{0, 3.2f, 0});
    quad->GetTransform().SetLocalScale({1.2f, 2.4f, 1});
    auto* picture = quad->AddComponent<engine::MeshRenderer>(engine::PrimitiveMesh::Quad);
    picture->texture = nodes.shapePicture;
    picture->lit = false;
    player->quad = quad;
    player->appearFx = Burst("AppearFx", playerNode, {0, 1, 0}, {0.6f, 0.9f, 1}, 48, 23);

    // The floor's box is its own size; past its ends the fallen drop away.
    if (nodes.floor) nodes.floor->AddComponent<engine::BoxCollider>();
    BuildDeadRegion("DeadRegionLeft", *arena, -1);
    BuildDeadRegion("DeadRegionRight", *arena, +1);
}

}  // namespace Kelvarro::Content
