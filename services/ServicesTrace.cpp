#include "services/ServicesTrace.h"

#include "engine/GamePause.h"
#include "engine/World.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/Config.h"

namespace Kelvarro {

namespace {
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
             return nlohmann::json(analytics ? analytics->QueuedCount() : 0);
         }},
        {"paused",
         [] {
             engine::World* world = engine::World::CurrentOrNull();
             auto* pause = world ? world->FindSystem<engine::GamePause>() : nullptr;
             return pause ? nlohmann::json(pause->Reasons()) : nlohmann::json::array();
         }},
    };
}

}  // namespace Kelvarro
