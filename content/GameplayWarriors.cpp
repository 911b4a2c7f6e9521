// The duel's authored content: the warriors on their nodes, their bodies, hands, weapons and
// hit effects, the dead regions at both ends of the arena, the ground the fallen land on, and
// the player's shape quad with its appear effect.
#include <string>

#include "battle/AnimationAttackEvent.h"
#include "battle/AnimationStateController.h"
#include "battle/DeadRegion.h"
#include "battle/Enemy.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Layers.h"
#include "battle/Player.h"
#include "content/Clips.h"
#include "content/GameplayScene.h"
#include "content/Weapons.h"
#include "engine/GameObject.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"

namespace Kelvarro::Content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Where the dead regions begin, on either side of the arena's centre.
constexpr float DeadRegionInnerEdge = 6;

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
                              int count, uint32_t seed) {
    auto* fx = Node(name, parent, at)->AddComponent<engine::ParticleSystem>();
    fx->burstCount = count;
    fx->lifetime = 0.6f;
    fx->startSpeed = 3;
    fx->startColor = color;
    fx->endColor = {color.r, color.g, color.b, 0};
    fx->gravity = 4;
    fx->seed = seed;
    return fx;
}

// The body: torso, head and an arm that the clips swing, the hand at its end.
Fighter* BuildBody(Warrior& warrior, Warrior& opponent, Color color,
                   const std::vector<WeaponPtr>& weapons) {
    GameObject& node = warrior.GetGameObject();
    GameObject* body = Node("Body", node);  // faces the opponent with its node
    Shape("Torso", *body, engine::PrimitiveMesh::Capsule, {0, 0.85f, 0}, {0.55f, 0.5f, 0.4f},
          color);
    Shape("Head", *body, engine::PrimitiveMesh::Sphere, {0, 1.65f, 0}, {0.4f, 0.4f, 0.4f},
          {0.95f, 0.8f, 0.65f});
    GameObject* arm = Node("Arm", *body, {0.35f, 1.35f, 0});
    Shape("Sleeve", *arm, engine::PrimitiveMesh::Capsule, {0, -0.3f, 0}, {0.14f, 0.3f, 0.14f},
          color);
    GameObject* hand = Node("Hand", *arm, {0, -0.6f, 0.05f});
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
    return fighter;
}

// The warrior's own node reports the dead regions: a trigger on a kinematic body that the
// warrior's moves carry along.
void MakeWarrior(Warrior& warrior, Warrior& opponent, Color color,
                 const std::vector<WeaponPtr>& weapons) {
    GameObject& node = warrior.GetGameObject();
    warrior.xForward = 1;
    warrior.target = &opponent;
    warrior.fighter = BuildBody(warrior, opponent, color, weapons);
    warrior.hitFxByAttack = Burst("HitFxByAttack", node, {0, 1.2f, 0}, {1, 0.85f, 0.3f}, 24, 11);
    warrior.hitFxByThrow = Burst("HitFxByThrow", node, {0, 1.0f, 0}, {1, 0.3f, 0.2f}, 32, 17);
    auto* rigidbody = node.AddComponent<engine::Rigidbody>();
    rigidbody->SetKinematic(true);
    node.AddComponent<engine::CapsuleCollider>(0.4f, 2.0f, 1, Vector3{0, 1, 0})->SetTrigger(true);
}

void BuildDeadRegion(const char* name, GameObject& arena, float side) {
    const float width = 4;
    GameObject* region = Node(name, arena, {side * (DeadRegionInnerEdge + width / 2), 1, 0});
    region->AddComponent<engine::BoxCollider>(Vector3{width, 8, 8})->SetTrigger(true);
    region->AddComponent<DeadRegion>();
    Shape("Mark", *region, engine::PrimitiveMesh::Box, {0, -0.99f, 0}, {width, 0.02f, 3},
          {0.45f, 0.05f, 0.05f});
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
    MakeWarrior(*player, *enemy, {0.2f, 0.45f, 0.9f}, weapons);
    MakeWarrior(*enemy, *player, {0.85f, 0.2f, 0.2f}, weapons);
    gameplay.player = player;
    gameplay.enemy = enemy;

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
