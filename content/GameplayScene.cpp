// The battle scene as a designer would lay it out. The drawing camera shows 5 world units
// above and below the origin on a 9:16 screen, so the drawing area (|x| <= 2, |y| <= 4 to start
// a stroke) sits in the middle with bands above and below it for the buttons; a press on a
// button therefore never starts a stroke. Everything of the drawing phase hangs under
// `drawRegion` and leaves with it; everything of the duel hangs under `warRegion`.
#include "content/GameplayScene.h"

#include <string>

#include "battle/CameraController.h"
#include "battle/Gameplay.h"
#include "battle/Layers.h"
#include "content/Content.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Kelvarro::Content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// World units from the middle of the screen to its top edge, for the drawing camera.
constexpr float DrawingCameraHalfHeight = 5;

const Color Paper{0.97f, 0.95f, 0.89f, 1};
const Color Ink{0.13f, 0.12f, 0.2f, 1};
const Color Desk{0.36f, 0.45f, 0.55f, 1};
const Color ButtonBlue{0.2f, 0.5f, 0.85f, 1};
const Color ButtonRed{0.88f, 0.3f, 0.25f, 1};
const Color ButtonGreen{0.25f, 0.68f, 0.36f, 1};
const Color ButtonGrey{0.45f, 0.48f, 0.52f, 1};

GameObject* Node(const char* name, GameObject& parent, int layer, Vector3 position = {}) {
    GameObject* go = GameObject::Create(name, &parent.GetTransform());
    go->SetLayer(layer);
    go->GetTransform().SetLocalPosition(position);
    return go;
}

GameObject* Mesh(const char* name, GameObject& parent, int layer, engine::PrimitiveMesh shape,
                 Vector3 position, Vector3 scale, Color color) {
    GameObject* go = Node(name, parent, layer, position);
    go->GetTransform().SetLocalScale(scale);
    go->AddComponent<engine::MeshRenderer>(shape, color);
    return go;
}

GameObject* Canvas(const char* name, GameObject& parent, int sortingOrder) {
    GameObject* go = Node(name, parent, Layers::UI);
    go->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    return go;
}

engine::Text* Label(GameObject& parent, const std::string& text, float size, Color color) {
    GameObject* go = Node("Text", parent, Layers::UI);
    engine::ui::Place(*go).Stretch();
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->bold = true;
    return label;
}

// A rounded coloured button with a label; its object bears the field's name.
engine::Button* Button(const char* name, GameObject& canvas, const std::string& label,
                       Vector2 anchor, Vector2 size, Vector2 position, Color color) {
    GameObject* go = Node(name, canvas, Layers::UI);
    engine::ui::Place(*go).Anchored(anchor, size, position);
    go->AddComponent<engine::Image>()->color = color;
    auto* button = go->AddComponent<engine::Button>();
    Label(*go, label, size.y * 0.42f, Color::White());
    return button;
}

struct DrawingSide {
    GameObject* region;
};

DrawingSide BuildDrawingArea(GameObject& root, Gameplay& gameplay) {
    GameObject* region = Node("DrawRegion", root, Layers::DrawTheme);
    gameplay.drawRegion = region;

    // The drawing camera: orthographic, looking along +z at the plane z = 0 of the strokes.
    GameObject* cameraNode = Node("DrawCamera", *region, Layers::DrawTheme, {0, 0, -10});
    auto* camera = cameraNode->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = DrawingCameraHalfHeight;
    camera->cullingMask = Layers::DrawThemeMask | Layers::ShapeMask;
    camera->backgroundColor = Desk;
    camera->depth = 1;
    gameplay.m_Camera = camera;

    // The sheet: the area where strokes grow (|x| <= 2, |y| <= 3), just behind them.
    Mesh("Sheet", *region, Layers::DrawTheme, engine::PrimitiveMesh::Quad, {0, 0, 1},
         {2 * Gameplay::AreaHalfWidth, 2 * Gameplay::DrawHalfHeight, 1}, Paper)
        ->GetComponent<engine::MeshRenderer>()
        ->lit = false;

    // The stroke template waits inactive: never drawn, never taken for a stroke by refresh.
    GameObject* lineNode = Node("Line", root, Layers::Shape);
    auto* line = lineNode->AddComponent<engine::LineRenderer>();
    line->SetWidth(0.14f);
    line->SetColor(Ink);
    line->SetPositions({{0, 0, 0}, {0, 0, 0}});
    lineNode->SetActive(false);
    gameplay.linePrefab = line;

    // The drawing UI: gauge and settings above the area, refresh, erase and fight below it.
    GameObject* canvas = Canvas("DrawCanvas", *region, 0);
    GameObject* gaugeBack = Node("InkGauge", *canvas, Layers::UI);
    engine::ui::Place(*gaugeBack).Anchored({0.5f, 1}, {280, 30}, {0, -48});
    gaugeBack->AddComponent<engine::Image>()->color = Color(0.15f, 0.17f, 0.22f, 0.8f);
    GameObject* gaugeFill = Node("InkFill", *gaugeBack, Layers::UI);
    engine::ui::Place(*gaugeFill).Stretch(4);
    auto* fill = gaugeFill->AddComponent<engine::Image>();
    fill->color = Color(0.3f, 0.75f, 0.95f, 1);
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::Image::FillMethod::Horizontal;
    fill->fillOrigin = 0;
    fill->fillAmount = 1;
    fill->raycastTarget = false;
    gameplay.inkFillImage = fill;

    gameplay.settingButton =
        Button("settingButton", *canvas, "||", {0, 1}, {64, 64}, {50, -48}, ButtonGrey);

    // The hint: what to draw, over the middle of the sheet; presses go through it.
    GameObject* hintNode = Node("Hint", *canvas, Layers::UI);
    engine::ui::Place(*hintNode).Anchored({0.5f, 0.5f}, {320, 90}, {0, 0});
    auto* hint = hintNode->AddComponent<engine::Image>();
    hint->color = Color(0.2f, 0.5f, 0.85f, 0.18f);
    hint->raycastTarget = false;
    Label(*hintNode, "Draw your weapon!", 34, Color(0.2f, 0.3f, 0.5f, 0.7f));
    gameplay.hintImage = hint;

    gameplay.refreshButton =
        Button("refreshButton", *canvas, "Refresh", {0, 0}, {120, 64}, {75, 48}, ButtonBlue);
    gameplay.eraseButton =
        Button("eraseButton", *canvas, "Erase", {0, 0}, {120, 64}, {205, 48}, ButtonGrey);
    gameplay.fightButton =
        Button("fightButton", *canvas, "FIGHT!", {1, 0}, {180, 72}, {-105, 48}, ButtonRed);
    return {region};
}

// The shape camera paints the strokes (layer Shape) into a picture. It clears nothing, so the
// picture keeps the drawing once the strokes are hidden with the drawing area.
std::shared_ptr<engine::RenderTexture> BuildShapeCamera(GameObject& root, Gameplay& gameplay) {
    auto picture = engine::RenderTexture::Create(256, 384, "Shape");
    GameObject* node = Node("ShapeCamera", root, Layers::Shape, {0, 0, -10});
    auto* camera = node->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = Gameplay::DrawHalfHeight;  // 2:3, so |x| <= 2 and |y| <= 3
    camera->cullingMask = Layers::ShapeMask;
    camera->clearFlags = engine::CameraClearFlags::Nothing;
    camera->depth = -10;
    camera->targetTexture = picture;
    gameplay.shapeCamera = camera;
    return picture;
}

engine::VirtualCamera* VirtualCamera(const char* name, GameObject& parent, int priority,
                                     GameObject* follow, Vector3 offset, GameObject* lookAt,
                                     float fov) {
    GameObject* go = Node(name, parent, Layers::WarTheme);
    auto* v = go->AddComponent<engine::VirtualCamera>();
    v->priority = priority;
    v->follow = follow;
    v->followOffset = offset;
    v->lookAt = lookAt;
    v->lookAtOffset = {0, 1, 0};  // the warriors' chests, not their feet
    v->fieldOfView = fov;
    // Where it stands before its first frame, so a cut to it is right at once.
    go->GetTransform().SetPosition((follow ? follow->GetTransform().Position() : Vector3{}) +
                                   offset);
    return v;
}

GameplayNodes BuildArena(GameObject& root, Gameplay& gameplay) {
    GameplayNodes nodes;
    GameObject* region = Node("WarRegion", root, Layers::WarTheme);
    gameplay.warRegion = region;
    nodes.warRegion = region;

    // The ground: its top at y = 0, deep enough that the duel camera sees ground below the line.
    nodes.floor = Mesh("Floor", *region, Layers::WarTheme, engine::PrimitiveMesh::Box, {0, -8, 0},
                       {2 * ArenaLayout::FloorHalfLength, 16, 10}, Color(0.55f, 0.5f, 0.42f, 1));
    // Scenery without colliders: turf on the ground, hills and clouds far behind the line.
    Mesh("Turf", *region, Layers::WarTheme, engine::PrimitiveMesh::Box, {0, -0.04f, 0},
         {2 * ArenaLayout::FloorHalfLength + 0.02f, 0.1f, 10.02f}, Color(0.46f, 0.72f, 0.36f, 1));
    const struct {
        Vector3 at, size;
        Color color;
    } scenery[] = {
        {{-14, -5, 30}, {26, 18, 10}, {0.36f, 0.62f, 0.38f, 1}},
        {{10, -7, 34}, {34, 20, 10}, {0.3f, 0.55f, 0.36f, 1}},
        {{-3, -9, 40}, {44, 24, 10}, {0.42f, 0.66f, 0.44f, 1}},
        {{-9, 11, 36}, {7, 2, 1}, {1, 1, 1, 1}},
        {{-6.5f, 11.6f, 36}, {5, 2.4f, 1}, {1, 1, 1, 1}},
        {{9, 13, 38}, {8, 2.2f, 1}, {1, 1, 1, 1}},
    };
    for (const auto& s : scenery) {
        bool cloud = s.color.r > 0.9f;
        Mesh(cloud ? "Cloud" : "Hill", *region, Layers::WarTheme, engine::PrimitiveMesh::Sphere,
             s.at, s.size, s.color)
            ->GetComponent<engine::MeshRenderer>()
            ->lit = !cloud;  // clouds stay white
    }

    // The two warriors stand on the x axis, facing each other.
    nodes.playerNode = Node("Player", *region, Layers::WarTheme, {ArenaLayout::PlayerX, 0, 0});
    nodes.playerNode->GetTransform().SetLocalEulerAngles({0, 90, 0});
    nodes.enemyNode = Node("Enemy", *region, Layers::WarTheme, {ArenaLayout::EnemyX, 0, 0});
    nodes.enemyNode->GetTransform().SetLocalEulerAngles({0, -90, 0});
    // On the line, as the warriors' moves keep it (their nodes stand at y = 0).
    nodes.midpoint = Node("Midpoint", *region, Layers::WarTheme, {0, 0, 0});
    gameplay.midpoint = nodes.midpoint;

    // The camera that films the duel; the rig's brain points it.
    GameObject* cameraNode = Node("WarCamera", *region, Layers::WarTheme, {0, 3, -10});
    auto* camera = cameraNode->AddComponent<engine::Camera>();
    camera->fieldOfView = 62;
    camera->cullingMask = Layers::WarThemeMask | Layers::DefaultMask | Layers::TransparentFXMask;
    camera->backgroundColor = Color(0.62f, 0.8f, 0.95f, 1);
    cameraNode->AddComponent<engine::CameraBrain>()->blendTime = 1;

    // Overview: the whole line from high up; zoom: the player's warrior close; action: both
    // warriors around their midpoint, its field of view in the band the controller keeps.
    GameObject* rig = Node("CameraRig", *region, Layers::WarTheme);
    auto* controller = rig->AddComponent<CameraController>();
    controller->overviewCamera =
        VirtualCamera("OverviewCamera", *rig, CameraController::LivePriority, nodes.midpoint,
                      {0, 8, -22}, nodes.midpoint, 55);
    controller->zoomCamera =
        VirtualCamera("ZoomCamera", *rig, CameraController::StandbyPriority, nodes.playerNode,
                      {0.8f, 2.2f, -4.8f}, nodes.playerNode, 40);
    controller->actionCamera =
        VirtualCamera("ActionCamera", *rig, CameraController::StandbyPriority, nodes.midpoint,
                      {0, 3, -11}, nodes.midpoint, 62);
    gameplay.cameraController = controller;

    // The duel UI: throw and attack at the bottom, the result in the middle.
    GameObject* canvas = Canvas("WarCanvas", *region, 0);
    gameplay.throwButton =
        Button("throwButton", *canvas, "Throw", {0, 0}, {170, 110}, {110, 90}, ButtonBlue);
    gameplay.attackButton =
        Button("attackButton", *canvas, "Attack", {1, 0}, {170, 110}, {-110, 90}, ButtonRed);
    GameObject* resultNode = Node("resultText", *canvas, Layers::UI);
    engine::ui::Place(*resultNode).Anchored({0.5f, 0.5f}, {500, 90}, {0, 160});
    auto* result = resultNode->AddComponent<engine::Text>();
    result->fontSize = 52;
    result->bold = true;
    result->color = Color(1, 0.95f, 0.6f, 1);
    gameplay.resultText = result;
    gameplay.nextButton =
        Button("nextButton", *canvas, "Next", {0.5f, 0.5f}, {220, 84}, {0, 20}, ButtonGreen);
    gameplay.replayButton =
        Button("replayButton", *canvas, "Replay", {0.5f, 0.5f}, {220, 84}, {0, 20}, ButtonBlue);
    return nodes;
}

}  // namespace

void BuildGameplayScene() {
    GameObject* root = GameObject::Create("Gameplay");
    auto* gameplay = root->AddComponent<Gameplay>();
    gameplay->weaponIndex = 0;

    BuildDrawingArea(*root, *gameplay);
    auto picture = BuildShapeCamera(*root, *gameplay);
    GameplayNodes nodes = BuildArena(*root, *gameplay);
    nodes.root = root;
    nodes.gameplay = gameplay;
    nodes.shapePicture = picture;
    AuthorDuel(nodes);
}

}  // namespace Kelvarro::Content
