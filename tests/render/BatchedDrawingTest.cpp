// Batched drawing changes the number of draw calls, not the picture: through one level of the
// real game, each frame is drawn batched and again with every mesh and quad on its own, and the
// two pictures are compared pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/ui/Text.h"
#include "platform/sdl/RenderSystem.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/GameSteps.h"
#include "tests/support/TestWorld.h"

using Kelvarro::Gameplay;
using render_test::OffscreenWindow;
using render_test::Picture;

namespace {

// No visible difference: no channel of any pixel may differ by more than this (of 255). The two
// ways run the same arithmetic in shaders compiled apart, which may round the last bit of a
// colour differently.
constexpr int Tolerance = 2;

struct Difference {
    int largest = 0;  // the largest difference of one channel
    int pixels = 0;   // pixels with any difference at all
};

Difference Compare(const Picture& a, const Picture& b) {
    Difference d;
    if (a.rgba.size() != b.rgba.size()) return {255, a.width * a.height};
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int most = 0;
        for (size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        if (most > 0) ++d.pixels;
        d.largest = std::max(d.largest, most);
    }
    return d;
}

class BatchedDrawing : public ::testing::Test, protected Kelvarro::Testing::GameSteps {
  protected:
    void SetUp() override {
        REQUIRE_RENDERER();
        engine::Random::InitState(7);
        game = std::make_unique<Kelvarro::Game>();
        autoplay = std::make_unique<Kelvarro::Autoplay>(std::nullopt, nullptr);
        auto owned = std::make_unique<platform::sdl::RenderSystem>(
            OffscreenWindow::Get().Renderer(), nullptr);
        render = owned.get();
        World().AddSystem(std::move(owned), typeid(platform::sdl::RenderSystem));
    }
    void TearDown() override {
        Renderer().SetBatching(true);
        game.reset();
    }
    platform::sdl::GlRenderer& Renderer() { return OffscreenWindow::Get().Renderer(); }
    // The frame as it stands, drawn one way or the other; the draw calls it took.
    Picture Draw(bool batching, const std::string& name, int* drawCalls) {
        EXPECT_TRUE(Renderer().SetBatching(batching)) << "the unbatched shaders build";
        render->Render(World());
        *drawCalls = Renderer().DrawCallsLastFrame();
        return render_test::LastFrame(*render, name + (batching ? "_batched" : "_unbatched"));
    }

    Kelvarro::Testing::TempDataDir dir;  // the game's save and telemetry go here
    platform::sdl::RenderSystem* render = nullptr;
    engine::LogCapture quiet;
};

}  // namespace

TEST_F(BatchedDrawing, DrawsTheSamePictureWithFewerCallsFromDrawingToResult) {
    auto battle = [] { return Gameplay::Instance(); };
    auto flying = [battle] {
        Kelvarro::Player* hero = battle() ? battle()->player.Get() : nullptr;
        return hero && hero->quad && hero->quad->ActiveInHierarchy();
    };
    const struct {
        const char* name;
        std::function<bool()> reached;
        int settle;        // frames on from there
        int maxDrawCalls;  // 0: only fewer than unbatched
    } moments[] = {
        // The splash fading over the drawing screen.
        {"splash", [battle] { return battle() != nullptr; }, 3, 0},
        // A stroke under way, the ink gauge going down, four buttons and the hint.
        {"drawing", [battle] { return battle() && battle()->m_Touched; }, 10, 0},
        // The captured drawing on its way into the warrior: a picture with a white rim.
        {"shape_in_flight", flying, 20, 0},
        {"duel", [battle] { return battle() && battle()->IsReadyForWar(); }, 60, 30},
        {"result",
         [battle] {
             return battle() && battle()->resultText && !battle()->resultText->text.empty();
         },
         0, 0},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        ASSERT_TRUE(FramesUntil(moment.reached, 6000));
        Frames(moment.settle);
        int batchedCalls = 0, unbatchedCalls = 0;
        Picture batched = Draw(true, moment.name, &batchedCalls);
        Picture unbatched = Draw(false, moment.name, &unbatchedCalls);
        ASSERT_FALSE(batched.rgba.empty());
        const Difference d = Compare(batched, unbatched);
        EXPECT_LE(d.largest, Tolerance) << d.pixels << " pixels differ";
        EXPECT_LT(batchedCalls, unbatchedCalls);
        if (moment.maxDrawCalls) {
            EXPECT_LE(batchedCalls, moment.maxDrawCalls);
        }
    }
}
