/*
 * Starts the whole game for a test, hands it over once the battle has started and the splash is
 * gone, and steps it by hand from there. FrameUntil is the loop beneath the waits: it advances the
 * game until a condition holds or the frame limit runs out. Input goes in as finger events at
 * screen positions, each followed by a frame that lets the game take it. Battle() reads the
 * current Gameplay instance, so references taken before RestartBattle must be fetched again after
 * it.
 */
#include "tests/battle/DuelFixture.h"

#include "battle/ThrowObject.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "feedback/SoundManager.h"

namespace Kelvarro::Testing {

void DuelFixture::SetUp() {
    engine::Random::InitState(1234);
    _data = std::make_unique<TempDataDir>();
    _game = std::make_unique<Game>();
    ASSERT_TRUE(FrameUntil([] {
        return Gameplay::Instance() && Gameplay::Instance()->HasStarted();
    })) << "the battle scene never started";
    // The splash fades out once the battle starts; until then it takes the presses.
    Frame(60);
    // Started is not enough: a ray at the fight button's centre must hit the button itself, not
    // something lying over it.
    ASSERT_TRUE(FrameUntil(
        [this] {
            engine::UiSystem& ui = engine::UiSystem::Of(World());
            engine::GameObject& fight = Battle().fightButton->GetGameObject();
            engine::Graphic* top = ui.Raycast(World(), ui.ScreenRect(World(), fight).Center());
            return top && &top->GetGameObject() == &fight;
        },
        300))
        << "the splash never let go of the screen";
}

// The game goes first, while the data directory made before it still exists.
void DuelFixture::TearDown() {
    _game.reset();
    _data.reset();
}

// The condition is tested before each frame and once more after the last, so one that already
// holds costs no frame.
bool DuelFixture::FrameUntil(const std::function<bool()>& done, int limit, double seconds) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        Frame(1, seconds);
    }
    return done();
}

void DuelFixture::Click(engine::Button* button) {
    ASSERT_NE(button, nullptr);
    engine::UiRect rect =
        engine::UiSystem::Of(World()).ScreenRect(World(), button->GetGameObject());
    ASSERT_GT(rect.Width(), 0) << button->GetGameObject().Name() << " is not on screen";
    engine::Vector2 at = rect.Center();
    World().GetInput().PushFinger(engine::FingerPhase::Down, at);
    Frame();
    World().GetInput().PushFinger(engine::FingerPhase::Up, at);
    Frame();
}

void DuelFixture::DrawStroke() {
    engine::Camera& camera = *Battle().m_Camera;
    auto push = [&](engine::FingerPhase phase, float x, float y) {
        engine::Vector3 s = camera.WorldToScreenPoint({x, y, 0});
        World().GetInput().PushFinger(phase, {s.x, s.y});
        Frame();
    };
    push(engine::FingerPhase::Down, -1, -1);
    // The tenth move ends at -1 + 2 = 1 and -1 + 1.5 = 0.5, where the finger then lifts.
    for (int i = 1; i <= 10; ++i) push(engine::FingerPhase::Move, -1 + 0.2f * i, -1 + 0.15f * i);
    push(engine::FingerPhase::Up, 1, 0.5f);
}

void DuelFixture::OpenDuel() {
    Click(Battle().fightButton.Get());
    ASSERT_TRUE(FrameUntil([this] { return Battle().IsStartWar(); }, 600))
        << "the duel never opened";
}

void DuelFixture::RestartBattle() {
    const uint64_t old = Battle().InstanceId();  // a new battle may take the old one's memory
    Battle().Restart();
    ASSERT_TRUE(FrameUntil([old] {
        Gameplay* g = Gameplay::Instance();
        return g && g->InstanceId() != old && g->HasStarted();
    }));
}

// Without a sound manager the count is -1, which no real count can equal.
int DuelFixture::SfxCount() {
    auto* sound = SoundManager::Instance();
    return sound ? sound->SfxPlayedCount() : -1;
}

std::string DuelFixture::LastSfx() {
    auto* sound = SoundManager::Instance();
    return sound ? sound->LastSfxKey() : "";
}

ThrowObject* DuelFixture::Flying() {
    for (ThrowObject* t : World().FindObjectsOfType<ThrowObject>())
        if (t->GetWarrior()) return t;
    return nullptr;
}

void DuelFixture::PlaceAt(Warrior& warrior, float x) {
    engine::Vector3 p = warrior.GetTransform().LocalPosition();
    warrior.GetTransform().SetLocalPosition({x, p.y, p.z});
}

}  // namespace Kelvarro::Testing
