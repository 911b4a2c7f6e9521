#include "services/Config.h"

#include "BuildSettings.h"
#include "core/EventManager.h"
#include "sdk/Services.h"
#include "sdk/common/Guarded.h"
#include "services/Ads.h"

namespace Kelvarro {

Config::Config() : _adsAppKey(BuiltInAdsAppKey()) {}

std::string Config::BuiltInAdsAppKey() {
    return BuildSettings::AdsAppKey;
}

sdk::ConfigDefaults Config::Defaults() const {
    return {
        {"ironsource_id", BuiltInAdsAppKey()},
        {"interstitial_capping_time", _interstitialCappingTime},
        {"interstitial_reward_capping_time", _interstitialRewardedVideoCappingTime},
        {"first_interstitial_capping_time", _firstInterstitialCappingTime},
        {"games_for_interstitial", _gamesForInterstitial},
        {"cheat_enabled", _cheatEnabled},
    };
}

void Config::Init() {
    State expected = State::None;
    if (!_shared->state.compare_exchange_strong(expected, State::Initializing)) return;
    sdk::RemoteConfig* remote = sdk::Services::Get<sdk::RemoteConfig>();
    if (!remote) return;  // no service: the construction values stay and advertising waits
    std::shared_ptr<Shared> shared = _shared;
    // A service call that throws is an operation that failed, and failures count like
    // successes here: the steps go on as if the service had answered.
    auto fetched = [shared](sdk::TaskStatus, bool) {
        // A failed fetch counts like a good one: the active values are copied all the same.
        shared->state = State::Fetched;
        shared->checkEnabled = true;
    };
    auto defaultsStored = [shared, remote, fetched](sdk::TaskStatus) {
        // Stored, failed or cancelled: the values read are whatever the service then has.
        shared->state = State::Initialized;
        shared->checkEnabled = true;
        if (!sdk::Guarded("RemoteConfig: fetch and activate",
                          [&] { remote->FetchAndActivateAsync(fetched); }))
            fetched(sdk::TaskStatus::Faulted, false);
    };
    if (!sdk::Guarded("RemoteConfig: set defaults",
                      [&] { remote->SetDefaultsAsync(Defaults(), defaultsStored); }))
        defaultsStored(sdk::TaskStatus::Faulted);
}

void Config::Update() {
    if (!_shared->checkEnabled) return;
    State state = _shared->state;
    if (state == State::Initialized || state == State::Fetched) LoadConfigs();
}

void Config::LoadConfigs() {
    // Until a completion callback sets the flag again, the per-frame check rests.
    _shared->checkEnabled = false;
    ++_loadCount;
    // A service that throws while its values are read leaves the rest at what they were.
    if (sdk::RemoteConfig* remote = sdk::Services::Get<sdk::RemoteConfig>())
        sdk::Guarded("RemoteConfig: reading the active values", [&] { ReadValues(*remote); });
    if (EventManager* bus = EventManager::Instance()) bus->Annouce(EventType::ConfigsLoaded);
    if (Ads* ads = Ads::Instance()) ads->Init();
}

void Config::ReadValues(const sdk::RemoteConfig& remote) {
    _adsAppKey = remote.GetValue("ironsource_id").StringValue();
    _interstitialCappingTime =
        static_cast<float>(remote.GetValue("interstitial_capping_time").DoubleValue());
    _interstitialRewardedVideoCappingTime =
        static_cast<float>(remote.GetValue("interstitial_reward_capping_time").DoubleValue());
    _firstInterstitialCappingTime =
        static_cast<float>(remote.GetValue("first_interstitial_capping_time").DoubleValue());
    // Only the low 32 bits of a 64-bit remote value count.
    _gamesForInterstitial = static_cast<int32_t>(static_cast<uint32_t>(
        static_cast<uint64_t>(remote.GetValue("games_for_interstitial").LongValue())));
    _cheatEnabled = remote.GetValue("cheat_enabled").BooleanValue();
}

const char* ToString(Config::State state) {
    switch (state) {
        case Config::State::None:
            return "None";
        case Config::State::Initializing:
            return "Initializing";
        case Config::State::Initialized:
            return "Initialized";
        case Config::State::Fetched:
            return "Fetched";
    }
    return "?";
}

}  // namespace Kelvarro
