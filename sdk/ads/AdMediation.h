#pragma once
// The ad-mediation SDK: interstitials, rewarded videos and banners. The SDK reports through
// events the game subscribes to; it delivers them on the engine's main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk {

struct AdError {
    int code = 0;
    std::string description;
};

// The placement a rewarded video was shown for and the reward it grants.
struct AdPlacement {
    std::string name;
    std::string rewardName;
    int rewardAmount = 0;
};

enum class BannerSize { Banner, Large, Rectangle, Smart };
enum class BannerPosition { Top, Bottom };

// One SDK event: listeners are called in the order they were added.
template <class... Args>
class AdEvent {
  public:
    using Listener = std::function<void(Args...)>;
    AdEvent& operator+=(Listener listener) {
        _listeners.push_back(std::move(listener));
        return *this;
    }
    void Invoke(Args... args) const {
        auto listeners = _listeners;  // a listener may subscribe more while being called
        for (auto& l : listeners)
            if (l) l(args...);
    }
    size_t ListenerCount() const { return _listeners.size(); }
    void Clear() { _listeners.clear(); }

  private:
    std::vector<Listener> _listeners;
};

struct AdMediationEvents {
    AdEvent<AdError> rewardedVideoAdShowFailed;
    AdEvent<> rewardedVideoAdOpened;
    AdEvent<> rewardedVideoAdClosed;
    AdEvent<> rewardedVideoAdStarted;
    AdEvent<> rewardedVideoAdEnded;
    AdEvent<AdPlacement> rewardedVideoAdRewarded;
    AdEvent<AdPlacement> rewardedVideoAdClicked;
    AdEvent<bool> rewardedVideoAvailabilityChanged;
    AdEvent<> interstitialAdReady;
    AdEvent<AdError> interstitialAdLoadFailed;
    AdEvent<> interstitialAdOpened;
    AdEvent<> interstitialAdClosed;
    AdEvent<> interstitialAdShowSucceeded;
    AdEvent<AdError> interstitialAdShowFailed;
    AdEvent<> interstitialAdClicked;
    AdEvent<> bannerAdLoaded;
    AdEvent<AdError> bannerAdLoadFailed;
    AdEvent<> bannerAdClicked;

    // Every listener of every event, for the "subscribed once" checks.
    size_t TotalListeners() const;
};

class AdMediation {
  public:
    virtual ~AdMediation() = default;
    virtual AdMediationEvents& Events() = 0;

    // The device's advertiser id.
    virtual std::string GetAdvertiserId() = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void Init(const std::string& appKey) = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial(const std::string& placementName) = 0;

    // Rewarded videos load by themselves once the SDK is initialised.
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo() = 0;

    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    virtual void OnApplicationPause(bool paused) = 0;
};

}  // namespace sdk
