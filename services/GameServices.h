#pragma once
// The game's side of monetisation and telemetry. At launch it restores the player's purchases
// from the store, then starts the remote configuration (which starts advertising) and the
// attribution tracker; once advertising runs it lets banners
// show. It watches the battle from outside, never called by it: a level whose result came up
// counts as a played game, and the next level's start is the break that asks for an
// interstitial. A debug key (R), or `--ads-demo` in a headless run, asks for a rewarded video
// with the place "debug".
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/Component.h"
#include "services/Ads.h"

namespace Kelvarro {

struct GameServicesOptions {
    bool adsDemo = false;       // request one debug rewarded video on its own
    float adsDemoDelay = 5.0f;  // real seconds after advertising starts
};

// What the watcher sees of the battle in one frame.
struct LevelView {
    uint64_t level = 0;  // the live battle scene's identity, 0 between levels

    bool running = false;  // the level is being played (no result yet)
};

class GameServices : public engine::Component {
  public:
    static constexpr const char* DebugPlace = "debug";

    explicit GameServices(GameServicesOptions options = {}) : _options(options) {}
    // Before the game starts: the desktop ad SDK with this fill rate (0..1), closing its
    // advertisements by itself in headless runs, its draws seeded when a seed is given.
    static void InstallAdSimulator(double fillRate, std::optional<uint64_t> seed = std::nullopt);
    // Before the game starts: the desktop store, declining payments with this chance (0..1).
    static void InstallStoreSimulator(double declineRate,
                                      std::optional<uint64_t> seed = std::nullopt);
    // Once the first scene is loaded: the component on its own object, kept across loads.
    static GameServices* Create(GameServicesOptions options = {});

    // How the battle is read; the live Gameplay unless a test says otherwise.
    using Probe = std::function<LevelView()>;
    void SetProbe(Probe probe) { _probe = std::move(probe); }
    static LevelView ReadGameplay();

    void RequestDebugVideo();

    int LevelsStarted() const { return _levelsStarted; }
    int LevelsFinished() const { return _levelsFinished; }
    int InterstitialRequests() const { return _interstitialRequests; }
    int InterstitialsShown() const { return _interstitialsHandedOver; }
    std::optional<RewardedVideoState> LastDebugOutcome() const { return _lastDebugOutcome; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void WatchLevel();
    // The player's progress for the studio: level_start (with level_next when it follows a
    // win), level_fight once the drawing goes to war, level_end with its result.
    void WatchProgress(const LevelView& view, bool newLevel);
    void OnLevelEnd(uint64_t level, bool won);
    void OnVipChanged();

    GameServicesOptions _options;
    Probe _probe;
    bool _bannersStarted = false;
    std::optional<float> _demoAt;
    bool _demoDone = false;

    uint64_t _level = 0;
    bool _levelSeenRunning = false;
    bool _levelFinished = false;
    bool _breakPending = false;  // a level finished; the next one's start asks for an ad
    std::string _levelNumber;    // the player's level when the level began
    bool _fightSeen = false;
    bool _lastWon = false;
    int _levelsStarted = 0, _levelsFinished = 0, _interstitialRequests = 0,
        _interstitialsHandedOver = 0;
    std::optional<RewardedVideoState> _lastDebugOutcome;
    bool _subscribed = false;
};

}  // namespace Kelvarro
