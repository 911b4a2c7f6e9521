// The battle scene as a designer would lay it out, for any phone held upright: the world fills
// the screen edge to edge and the controls hang on the edges of the safe area (the screen less
// a banner's strip and a phone's insets). The drawing camera shows 5 world units above and
// below the middle of the safe area, and at least the width that shows at 9:16 (on a taller
// screen it shows more desk above and below), so the drawing area (|x| <= 2, |y| <= 4 to start
// a stroke) sits in the middle with bands above and below it for the controls: a press on a
// button never starts a stroke, and nothing sits under a banner. The duel camera keeps the
// width it shows at 9:16 the same way. Everything of the drawing phase hangs under
// `drawRegion` and leaves with it; everything of the duel hangs under `warRegion`; the
// settings button stays through the whole level.
#include "content/GameplayScene.h"

#include <string>

#include "battle/CameraController.h"
#include "battle/Gameplay.h"
#include "battle/Layers.h"
#include "content/Content.h"
#include "content/GameplaySceneHud.h"
#include "content/Levels.h"
#include "content/Widgets.h"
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
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "scenes/SceneID.h"
#include "scenes/SceneManager.h"
#include "services/LevelReward.h"

namespace Kelvarro::Content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// World units from the middle of the screen to its top edge, for the drawing camera.
constexpr float DrawingCameraHalfHeight = 5;
// The narrowest screen (width over height) the pictures are made for: a taller one keeps
// their width and shows more above and below.
constexpr float PortraitAspect = 9.0f / 16.0f;

const Color Desk{0.36f, 0.45f, 0.55f, 1};
const Color ButtonRed{0.88f, 0.3f, 0.25f, 1};
const Color ButtonGreen{0.25f, 0.68f, 0.36f, 1};
const Color ButtonGrey{0.45f, 0.48f, 0.52f, 1};
const Color CoinGold{0.95f, 0.72f, 0.1f, 1};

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

// The dark sweep of the cooldown still to run, over the button's face and under its label.
void CooldownSweepOver(engine::Button& button, CooldownSweep::Action action) {
    GameObject* go = Node("Cooldown", button.GetGameObject(), Layers::UI);
    go->GetTransform().SetSiblingIndex(0);
    engine::ui::Place(*go).Stretch(4);
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = "rounded";
    image->color = Color(0, 0, 0, 0.8f);  // drawn at half that: the button is dimmed meanwhile
    image->raycastTarget = false;
    image->type = engine::Image::Type::Filled;
    image->fillMethod = engine::Image::FillMethod::Radial360;
    image->fillOrigin = 2;  // from the top, running out clockwise
    image->fillAmount = 0;
    image->SetEnabled(false);
    auto* sweep = go->AddComponent<CooldownSweep>();
    sweep->action = action;
    sweep->button = &button;
    sweep->sweep = image;
}

struct DrawingSide {
    GameObject* region;
};

DrawingSide BuildDrawingArea(GameObject& root, Gameplay& gameplay) {
    GameObject* region = Node("DrawRegion", root, Layers::DrawTheme);
    gameplay.drawRegion = region;

    // The drawing camera: orthographic, looking along +z at the plane z = 0 of the strokes,
    // its picture kept inside the safe area.
    GameObject* cameraNode = Node("DrawCamera", *region, Layers::DrawTheme, {0, 0, -10});
    auto* camera = cameraNode->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = DrawingCameraHalfHeight;
    camera->cullingMask = Layers::DrawThemeMask | Layers::ShapeMask;
    camera->backgroundColor = Desk;
    camera->depth = 1;
    cameraNode->AddComponent<engine::SafeAreaCamera>()->fitAspect = PortraitAspect;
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

    // The drawing UI. The band above the stroke area takes no strokes: the level and the ink
    // gauge sit at its top; the hint sits just above the sheet, where strokes never grow, so it
    // never covers the drawing; refresh, erase and fight sit at the bottom of the safe area.
    GameObject* canvas = SafeArea(*Canvas("DrawCanvas", *region, 0));

    GameObject* gaugeBack = Node("InkGauge", *canvas, Layers::UI);
    engine::ui::Place(*gaugeBack).Anchored({0.5f, 1}, {280, 24}, {0, -70});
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

    // The hint: what to draw, just above the sheet; presses go through it.
    GameObject* hintNode = Node("Hint", *canvas, Layers::UI);
    engine::ui::Place(*hintNode).Anchored({0.5f, 0}, {340, 52}, {0, 0}).SetPivot({0.5f, 0});
    auto* hint = hintNode->AddComponent<engine::Image>();
    hint->sprite = "rounded";
    hint->color = Color(0.2f, 0.5f, 0.85f, 0.35f);
    hint->raycastTarget = false;
    Label(*hintNode, "Draw! It flies into your warrior", 20, Color(1, 1, 1, 0.95f));
    auto* above = hintNode->AddComponent<AboveTheSheet>();
    above->camera = camera;
    above->sheetTop = Gameplay::DrawHalfHeight;
    gameplay.hintImage = hint;

    // Refresh and erase are one pair: one size, one size of label.
    gameplay.refreshButton =
        Button("refreshButton", *canvas, "", {0, 0}, {140, 68}, {85, 50}, ButtonBlue);
    Label(gameplay.refreshButton->GetGameObject(), "Refresh", 24, Color::White());
    gameplay.eraseButton =
        Button("eraseButton", *canvas, "", {0, 0}, {140, 68}, {235, 50}, ButtonGrey);
    Label(gameplay.eraseButton->GetGameObject(), "Erase", 24, Color::White());
    gameplay.fightButton =
        Button("fightButton", *canvas, "FIGHT!", {1, 0}, {180, 72}, {-105, 48}, ButtonRed);
    return {region};
}

// What stays on screen through the whole level, over the drawing and the duel alike: the
// settings button, which opens the settings popup, and the player's coins at the top right.
// Under the settings button, while the player draws and once the result is up, the shop.
void BuildHud(GameObject& root, Gameplay& gameplay) {
    GameObject* canvas = SafeArea(*Canvas("HudCanvas", root, 0));
    GameObject* purse = Node("Coins", *canvas, Layers::UI);
    engine::ui::Place(*purse).Anchored({1, 1}, {140, 44}, {-80, -34});
    auto* back = purse->AddComponent<engine::Image>();
    back->sprite = "rounded";
    back->color = Color(0.1f, 0.12f, 0.18f, 0.55f);
    back->raycastTarget = false;
    GameObject* coin = Node("CoinIcon", *purse, Layers::UI);
    engine::ui::Place(*coin).Anchored({0, 0.5f}, {30, 30}, {22, 0});
    auto* coinIcon = coin->AddComponent<engine::Image>();
    coinIcon->sprite = "icon/coin";
    coinIcon->color = CoinGold;
    coinIcon->raycastTarget = false;
    GameObject* countNode = Node("Count", *purse, Layers::UI);
    engine::ui::Place(*countNode).Anchored({1, 0.5f}, {94, 40}, {-57, 0});
    auto* count = countNode->AddComponent<engine::Text>();
    count->fontSize = 26;
    count->bold = true;
    count->color = Color::White();
    count->alignment = engine::Text::Alignment::Right;
    canvas->AddComponent<CoinCounter>()->label = count;

    engine::Button* shop =
        Button("shopButton", *canvas, "", {0, 1}, {68, 68}, {50, -124}, CoinGold);
    GameObject* bag = Node("Icon", shop->GetGameObject(), Layers::UI);
    engine::ui::Place(*bag).Stretch(12);
    auto* bagIcon = bag->AddComponent<engine::Image>();
    bagIcon->sprite = "icon/shop";
    bagIcon->raycastTarget = false;
    shop->onClick.AddPersistentListener([] {
        if (SceneManager* scenes = SceneManager::Instance()) scenes->OpenPopup(SceneID::Shop);
    });
    if (GameObject* drawing = gameplay.drawRegion.Get()) {
        auto* presence = drawing->AddComponent<ShopButtonPresence>();
        presence->button = &shop->GetGameObject();
        engine::Ref<ShopButtonPresence> ref(presence);
        gameplay.OnLevelEnd([ref](bool) {
            if (ShopButtonPresence* p = ref.Get()) p->Show(true);
        });
    }

    // 68 points: at least 44 CSS pixels under a finger on a 360-point-wide phone (as every
    // control the player presses).
    engine::Button* settings =
        Button("settingButton", *canvas, "", {0, 1}, {68, 68}, {50, -48}, ButtonGrey);
    GameObject* gear = Node("Icon", settings->GetGameObject(), Layers::UI);
    engine::ui::Place(*gear).Stretch(10);
    auto* icon = gear->AddComponent<engine::Image>();
    icon->sprite = "icon/settings";
    icon->raycastTarget = false;
    // The level's number, on a dark strip so that it reads over the paper and the sky alike.
    GameObject* levelNode = Node("Level", *canvas, Layers::UI);
    engine::ui::Place(*levelNode).Anchored({0.5f, 1}, {200, 44}, {0, -30});
    auto* strip = levelNode->AddComponent<engine::Image>();
    strip->sprite = "rounded";
    strip->color = Color(0.1f, 0.12f, 0.18f, 0.6f);
    strip->raycastTarget = false;
    engine::Text* level = Label(*levelNode, "Level 1", 30, Color(1, 1, 1, 1));
    levelNode->AddComponent<LevelLabel>()->label = level;
    settings->onClick.AddPersistentListener([] {
        if (SceneManager* scenes = SceneManager::Instance()) scenes->OpenPopup(SceneID::Settings);
    });
    gameplay.settingButton = settings;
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

// A win's coins on the result, in the card's row of buttons: "+N" with a coin at its left, the
// x2 button at its right. The coins are paid before the level moves on, so they are the won
// level's; "+N" counts up to what the payments added.
void BuildReward(GameObject& card, Gameplay& gameplay) {
    GameObject* panel = Node("Reward", card, Layers::UI);
    engine::ui::Place(*panel).Stretch();
    GameObject* amountNode = Node("Amount", *panel, Layers::UI);
    engine::ui::Place(*amountNode).Anchored({0, 0}, {96, 56}, {110, 62});
    auto* amount = amountNode->AddComponent<engine::Text>();
    amount->fontSize = 40;
    amount->bold = true;
    amount->color = Color(1, 0.85f, 0.2f, 1);
    amount->alignment = engine::Text::Alignment::Left;
    GameObject* coin = Node("CoinIcon", *panel, Layers::UI);
    engine::ui::Place(*coin).Anchored({0, 0}, {40, 40}, {40, 62});
    auto* icon = coin->AddComponent<engine::Image>();
    icon->sprite = "icon/coin";
    icon->color = CoinGold;
    icon->raycastTarget = false;
    engine::Button* twice =
        Button("doubleButton", *panel, "\u00d72", {1, 0}, {120, 84}, {-80, 62}, CoinGold);

    auto* reward = panel->AddComponent<LevelReward>();
    reward->panel = panel;
    reward->amountText = amount;
    reward->doubleButton = twice;
    reward->coinsForLevel = [](int32_t level) { return Content::LevelCoins(level); };
    engine::Ref<LevelReward> ref(reward);
    gameplay.OnLevelEnd([ref](bool won) {
        if (LevelReward* r = ref.Get()) r->OnLevelEnd(won);
    });
}

// The result: a dark card at the bottom of the safe area, shown with the title, under the
// warriors rather than over them: the title at its top, then a row of next or replay in the
// middle and, on a win, the coins and x2 at its sides. It reads against the sky, the ground
// and the warriors alike (at least 4.5:1).
void BuildResult(GameObject& canvas, Gameplay& gameplay) {
    GameObject* card = Node("ResultPanel", canvas, Layers::UI);
    engine::ui::Place(*card).Anchored({0.5f, 0}, {520, 200}, {0, 118});
    auto* face = card->AddComponent<engine::Image>();
    face->sprite = "rounded";
    face->color = Color(0.08f, 0.09f, 0.14f, 0.86f);
    face->SetEnabled(false);
    GameObject* resultNode = Node("resultText", *card, Layers::UI);
    engine::ui::Place(*resultNode).Anchored({0.5f, 1}, {500, 64}, {0, -42});
    auto* result = resultNode->AddComponent<engine::Text>();
    // The card shows with the result.
    engine::Ref<engine::Image> back(face);
    gameplay.OnLevelEnd([back](bool) {
        if (engine::Image* image = back.Get()) image->SetEnabled(true);
    });
    result->fontSize = 44;
    result->bold = true;
    result->color = Color(1, 0.95f, 0.6f, 1);
    gameplay.resultText = result;
    gameplay.nextButton =
        Button("nextButton", *card, "Next", {0.5f, 0}, {180, 84}, {0, 62}, ButtonGreen);
    gameplay.replayButton =
        Button("replayButton", *card, "Replay", {0.5f, 0}, {180, 84}, {0, 62}, ButtonBlue);
    BuildReward(*card, gameplay);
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
    camera->fitAspect = PortraitAspect;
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
    // The winner stands in the upper part of the picture, clear of the result's card below.
    controller->zoomCamera->lookAtOffset = {0, 0.6f, 0};
    controller->actionCamera =
        VirtualCamera("ActionCamera", *rig, CameraController::StandbyPriority, nodes.midpoint,
                      {0, 3, -11}, nodes.midpoint, 62);
    // Beyond about the start's gap the action camera steps back with the gap (the lens sees
    // 0.29 world units across for each unit of distance at its narrowest).
    controller->framedGap = 3.6f;
    controller->dollyPerGap = 1.8f;
    gameplay.cameraController = controller;

    // The duel UI: throw and attack at the bottom, each with its cooldown's sweep; the result
    // takes their place.
    GameObject* canvas = SafeArea(*Canvas("WarCanvas", *region, 0));
    gameplay.throwButton =
        Button("throwButton", *canvas, "Throw", {0, 0}, {170, 110}, {110, 90}, ButtonBlue);
    CooldownSweepOver(*gameplay.throwButton, CooldownSweep::Action::Throw);
    gameplay.attackButton =
        Button("attackButton", *canvas, "Attack", {1, 0}, {170, 110}, {-110, 90}, ButtonRed);
    CooldownSweepOver(*gameplay.attackButton, CooldownSweep::Action::Attack);
    BuildResult(*canvas, gameplay);
    return nodes;
}

}  // namespace

void BuildGameplayScene() {
    GameObject* root = GameObject::Create("Gameplay");
    auto* gameplay = root->AddComponent<Gameplay>();
    gameplay->weaponIndex = 0;
    root->AddComponent<MusicStart>();

    BuildDrawingArea(*root, *gameplay);
    auto picture = BuildShapeCamera(*root, *gameplay);
    GameplayNodes nodes = BuildArena(*root, *gameplay);
    BuildHud(*root, *gameplay);
    nodes.root = root;
    nodes.gameplay = gameplay;
    nodes.shapePicture = picture;
    AuthorDuel(nodes);
}

}  // namespace Kelvarro::Content
