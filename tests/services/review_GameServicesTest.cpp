#include <limits>

#include "AdsFixture.h"
#include "services/GameServices.h"

namespace Kelvarro::Testing {
namespace {

// The watcher driven by a battle made of two flags.
class ReviewGameServicesTest : public AdsTest {
  protected:
    void Boot() {
        services = GameServices::Create();
        services->SetProbe([this] { return LevelView{level, running}; });
    }
    void PlayLevel(uint64_t id) {
        level = id;
        running = true;
        world->Frame(1, 0.25);
        running = false;  // the result is up
        world->Frame(1, 0.25);
    }
    GameServices* services = nullptr;
    uint64_t level = 0;
    bool running = false;
};

// The played-game count comes from the save file; one that already stands at the largest count
// stays there instead of overflowing.
TEST_F(ReviewGameServicesTest, PlayCountAtItsLargestStaysThere) {
    Boot();
    P().SetPlayCount(std::numeric_limits<int32_t>::max());
    PlayLevel(1);
    EXPECT_EQ(services->LevelsFinished(), 1);
    EXPECT_EQ(P().PlayCount(), std::numeric_limits<int32_t>::max());
    P().SetPlayCount(41);
    PlayLevel(2);
    EXPECT_EQ(P().PlayCount(), 42);
}

}  // namespace
}  // namespace Kelvarro::Testing
