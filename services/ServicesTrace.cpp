/*
 * Builds the table of trace keys, each with a function that reads one value as JSON. A reader
 * looks its manager up again on each call and keeps no pointer, so the table can be made before
 * the managers exist and stays usable when they go. Where a manager is missing, the reader gives a
 * fallback instead of failing.
 */
#include "services/ServicesTrace.h"

#include "data/Profile.h"
#include "engine/GamePause.h"
#include "engine/World.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/Config.h"

namespace Kelvarro {

namespace {
// Searches the current world rather than calling Instance, so that tracing does not bring a
// manager to life. With no world at all the result is null as well.
template <class T>
T* Existing() {
    engine::World* world = engine::World::CurrentOrNull();
    return world ? world->FindObjectOfType<T>() : nullptr;
}
}  // namespace

std::vector<std::pair<std::string, TraceReader>> ServicesTraceKeys() {
    return {
        {"adsState",
         [] {
             Ads* ads = Existing<Ads>();
             // A missing manager reads the same as one that has not started.
             return nlohmann::json(ToString(ads ? ads->GetState() : Ads::State::NotInitialized));
         }},
        {"interstitialState",
         [] {
             Ads* ads = Existing<Ads>();
             return nlohmann::json(
                 ToString(ads ? ads->GetInterstitialState() : InterstitialState::NotReady));
         }},
        {"rewarded",
         [] {
             Ads* ads = Existing<Ads>();
             // The value changes shape: null with no video under way, otherwise an object with the
             // place, such as "debug", and the state.
             if (!ads || !ads->RewardedVideoUnderWay()) return nlohmann::json(nullptr);
             return nlohmann::json{{"place", ads->RewardedVideoTriggerPlace()},
                                   {"state", ToString(ads->CurrentRewardedVideoState())}};
         }},
        {"bannerShown",
         [] {
             Ads* ads = Existing<Ads>();
             return nlohmann::json(ads && ads->BannerShown());
         }},
        {"configState",
         [] {
             Config* config = Existing<Config>();
             return nlohmann::json(ToString(config ? config->GetState() : Config::State::None));
         }},
        {"analyticsQueued",
         [] {
             Analytics* analytics = Existing<Analytics>();
             // 0 stands both for an empty queue and for no analytics manager.
             return nlohmann::json(analytics ? analytics->QueuedCount() : 0);
         }},
        {"paused",
         [] {
             engine::World* world = engine::World::CurrentOrNull();
             auto* pause = world ? world->FindSystem<engine::GamePause>() : nullptr;
             // An array in either case, so a consumer can go through the reasons without checking
             // for null.
             return pause ? nlohmann::json(pause->Reasons()) : nlohmann::json::array();
         }},
        // The saved play count (the interstitial rules read it): a reload of the browser's
        // page must find the same one.
        {"playCount",
         [] {
             Profile* profile = Existing<Profile>();
             // Null, not 0, when there is no profile: a player with no games yet can be told from
             // a profile that is not there. The coins and the skin follow the same rule.
             return profile ? nlohmann::json(profile->PlayCount()) : nlohmann::json();
         }},
        // What the player owns: the coins, the selected skin (empty when the saved selection
        // names none) and whether the ads are removed.
        {"coins",
         [] {
             Profile* profile = Existing<Profile>();
             return profile ? nlohmann::json(profile->CoinAmount()) : nlohmann::json();
         }},
        {"skin",
         [] {
             Profile* profile = Existing<Profile>();
             return profile ? nlohmann::json(profile->CurrentSkin()) : nlohmann::json();
         }},
        {"vip",
         [] {
             Profile* profile = Existing<Profile>();
             // Unlike the other profile keys this one is false without a profile, so it is always
             // a boolean.
             return nlohmann::json(profile && profile->Vip());
         }},
    };
}

}  // namespace Kelvarro
