#pragma once
// The game's side of monetisation and telemetry. At launch it restores the player's purchases
// from the store, then starts the remote configuration (which starts advertising) and the
// attribution tracker; once advertising runs it lets banners show. It listens to the battle's
// level announcements, never called by it: a level that ended counts as a played game, the next
// level's start is the break that asks for an interstitial, and each start, fight and end is
// reported to the studio. It reports the session too (its first open on this install, its start
// and end) and every failure the error boundary catches. A debug key (R), or `--ads-demo` in a
// headless run, asks for a rewarded video with the place "debug".
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/LevelAnnouncer.h"
#include "engine/Component.h"
#include "services/Ads.h"

namespace Kelvarro {

struct GameServicesOptions {
    bool adsDemo = false;       // request one debug rewarded video on its own
    float adsDemoDelay = 5.0f;  // real seconds after advertising starts
};

class GameServices : public engine::Component {
  public:
    static constexpr const char* DebugPlace = "debug";
    // The mark of an install's first open, under the data folder.
    static constexpr const char* FirstOpenFile = "analytics/first_open";
    // Caught failures reported in one session; more are logged but not sent.
    static constexpr int MaxErrorEvents = 50;

    explicit GameServices(GameServicesOptions options = {}) : _options(options) {}
    // Before the game starts: the desktop ad SDK with this fill rate (0..1), closing its
    // advertisements by itself in headless runs, its draws seeded when a seed is given.
    static void InstallAdSimulator(double fillRate, std::optional<uint64_t> seed = std::nullopt);
    // Before the game starts: the desktop store, declining payments with this chance (0..1).
    static void InstallStoreSimulator(double declineRate,
                                      std::optional<uint64_t> seed = std::nullopt);
    // Once the first scene is loaded: the component on its own object, kept across loads.
    static GameServices* Create(GameServicesOptions options = {});

    void RequestDebugVideo();

    int LevelsStarted() const { return _levelsStarted; }
    int LevelsFinished() const { return _levelsFinished; }
    int InterstitialRequests() const { return _interstitialRequests; }
    int InterstitialsShown() const { return _interstitialsHandedOver; }
    std::optional<RewardedVideoState> LastDebugOutcome() const { return _lastDebugOutcome; }

    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

  private:
    void OnLevel(const LevelNews& news);
    void OnVipChanged();
    void OnSkinBought(const std::any& skin);
    void ReportSessionStart();
    void ReportCaughtErrors();
    double GameTime() const;

    GameServicesOptions _options;
    bool _bannersStarted = false;
    std::optional<float> _demoAt;
    bool _demoDone = false;

    uint64_t _level = 0;         // the battle of the level under way, 0 before the first
    bool _levelFinished = true;  // the level under way has ended
    bool _breakPending = false;  // a level finished; the next one's start asks for an ad
    bool _lastWon = false;
    std::string _levelNumber;        // the player's level when the level began
    std::optional<double> _fightAt;  // game time the duel opened
    int _levelsStarted = 0, _levelsFinished = 0, _interstitialRequests = 0,
        _interstitialsHandedOver = 0;
    int _errorEvents = 0;
    bool _sessionEnded = false;
    std::optional<RewardedVideoState> _lastDebugOutcome;
    bool _subscribed = false;
};

}  // namespace Kelvarro
