#pragma once
// The rules of advertising: capping times, the games that lift the time cap, the mediation
// application key and two switches. They start from built-in defaults, which are handed to the
// remote configuration; once the service has stored them, and again once it has fetched and
// activated the remote values, the next frame copies the active values in, announces
// ConfigsLoaded and starts advertising.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Singleton.h"
#include "sdk/remoteconfig/RemoteConfig.h"

namespace Kelvarro {

class Config : public Singleton<Config> {
  public:
    enum class State { None = 0, Initializing = 1, Initialized = 2, Fetched = 3 };

    Config();

    // Starts the remote configuration; only the first call acts.
    void Init();

    float InterstitialCappingTime() const { return _interstitialCappingTime; }
    float FirstInterstitialCappingTime() const { return _firstInterstitialCappingTime; }
    float InterstitialRewardedVideoCappingTime() const {
        return _interstitialRewardedVideoCappingTime;
    }
    int32_t GamesForInterstitial() const { return _gamesForInterstitial; }
    const std::string& AdsAppKey() const { return _adsAppKey; }
    bool CheatEnabled() const { return _cheatEnabled; }
    // A local switch with no remote key.
    bool BannerEnabled() const { return _bannerEnabled; }
    // For debugging and tests: the game itself never turns banners off.
    void SetBannerEnabled(bool enabled) { _bannerEnabled = enabled; }

    State GetState() const { return _shared->state.load(); }
    // The flag that lets the per-frame check run; see LoadConfigs.
    bool CheckEnabled() const { return _shared->checkEnabled.load(); }
    int LoadCount() const { return _loadCount; }

    // The application key built in; the remote key "ironsource_id" overrides it.
    static std::string BuiltInAdsAppKey();
    // The defaults handed to the service, in the order it receives them.
    sdk::ConfigDefaults Defaults() const;

    void Update() override;

  private:
    // The service's completion callbacks may run on its worker thread, and may outlive this
    // component: they only touch this shared state.
    struct Shared {
        std::atomic<State> state{State::None};
        std::atomic<bool> checkEnabled{true};
    };

    void LoadConfigs();
    void ReadValues(const sdk::RemoteConfig& remote);

    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    float _interstitialCappingTime = 45.0f;
    float _firstInterstitialCappingTime = 30.0f;
    float _interstitialRewardedVideoCappingTime = 45.0f;
    int32_t _gamesForInterstitial = 10;
    std::string _adsAppKey;
    bool _cheatEnabled = true;
    bool _bannerEnabled = true;
    int _loadCount = 0;
};

const char* ToString(Config::State state);

}  // namespace Kelvarro
