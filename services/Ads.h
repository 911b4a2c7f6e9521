#pragma once
// Stands between the game and the ad-mediation SDK: start-up once the rules are loaded,
// interstitial load cycles with a start-up delay and immediate retries, the capping rules,
// rewarded videos with a place name and an outcome for the caller, the bottom banner, and the
// short messages shown when a video cannot play. Everything here runs on the main thread; the
// SDK's events arrive there through its receiver.
#include <functional>
#include <optional>
#include <string>

#include "core/Singleton.h"
#include "engine/sequence/Sequence.h"
#include "sdk/ads/AdMediation.h"

namespace Kelvarro {

enum class InterstitialState { NotReady = 0, LoadFailed = 1, Available = 2 };
// What the caller of ShowRewardedVideo is told; Watched grants the reward.
enum class RewardedVideoState { Closed = 0, NotReady = 1, Failed = 2, Watched = 3 };

class Ads : public Singleton<Ads> {
  public:
    enum class State { NotInitialized = 0, Initializing = 1, Initialized = 2 };

    static constexpr float InterstitialLoadDelayTime = 3.0f;
    static constexpr int MAXInterstitialAttempts = 3;

    // The three messages, as the player reads them.
    static constexpr const char* NoInternetMessage = "No internet connection. Try again";
    static constexpr const char* NoVideoMessage =
        "No video available at the moment. Try again later";
    static constexpr const char* VideoFailedMessage = "Video failed to show. Please retry";

    // Starts advertising; acts on the first call only.
    void Init();
    // A break in play. True when an interstitial was handed to the SDK; `onFinished` runs once
    // the request has been dealt with.
    bool ShowInterstitial(std::function<void()> onFinished = nullptr);
    void ShowRewardedVideo(const std::string& place,
                           std::function<void(RewardedVideoState)> callback = nullptr);
    bool RewardedVideoReady() const;
    void HideBanner();
    // Lets banners show from now on and asks for the first one.
    void AllowBanners();
    // A short message on screen, an Android toast through the Java bridge.
    static void ShowMessage(const std::string& msg);

    bool InterstitialAllowed() const { return _interstitialAllowed; }
    bool BannerAllowed() const { return _bannerAllowed; }

    // What a tester reads.
    State GetState() const { return _state; }
    InterstitialState GetInterstitialState() const { return _interstitialState; }
    int InterstitialAttempts() const { return _nInterstitialAttempts; }
    bool InterstitialShown() const { return _interstitialShown; }
    bool ShowingInterstitial() const { return _showingInterstitial; }
    bool RequestingInterstitial() const { return _requestingInterstitial; }
    float LastInterstitialShowTime() const { return _lastInterstitialShowTime; }
    float LastRewardedVideoShowTime() const { return _lastRewardedVideoShowTime; }
    int PlaysUntilLastAd() const { return _nPlaysUntilLastAd; }
    bool RewardedVideoUnderWay() const { return _rewardedVideoUnderWay; }
    const std::string& RewardedVideoTriggerPlace() const { return _rewardedVideoTriggerPlace; }
    RewardedVideoState CurrentRewardedVideoState() const { return _rewardedVideoState; }
    bool BannerReady() const { return _isBannerReady; }
    // A display call went through and no hide came after it.
    bool BannerShown() const { return _bannerShown; }
    // The start-up wait before the first load cycle is still running.
    bool LoadDelayPending() const { return engine::IsSequenceRunning(_loadDelay); }
    // The capping decision, as the next ShowInterstitial would take it.
    bool CanShowInterstitial() const;
    // The placement name handed to the SDK ("FS45").
    static std::string InterstitialPlacement(float cappingTime);

    void OnApplicationPause(bool paused) override;

  private:
    static sdk::AdMediation* Sdk();
    void Subscribe(sdk::AdMediation& sdk);
    void InitSDK();
    void LoadInterstitial(bool showImediately);
    engine::Sequence LoadInterstitialWithDelay(float waitTime);
    void ShowReadyInterstitial(std::function<void()> onFinished);
    // Runs the callback of the interstitial request under way, once.
    void FinishInterstitialRequest();
    void RetryInterstitial();
    // Asks the SDK for an interstitial; a request that throws counts as a failed load.
    void RequestInterstitialLoad();

    void OnInterstitialAdReady();
    void OnInterstitialAdLoadFailed(const sdk::AdError& error);
    void OnInterstitialAdOpened() {}
    void OnInterstitialAdClosed();
    void OnInterstitialAdShowSucceeded();
    void OnInterstitialAdShowFailed(const sdk::AdError& error);
    void OnInterstitialAdClicked();

    void OnRewardedVideoAdShowFailed(const sdk::AdError& error);
    void OnRewardedVideoAdOpened();
    void OnRewardedVideoAdClosed();
    void OnRewardedVideoAdStarted() {}
    void OnRewardedVideoAdEnded();
    void OnRewardedVideoAdRewarded(const sdk::AdPlacement& placement);
    void OnRewardedVideoAdClicked(const sdk::AdPlacement& placement);
    void OnRewardedVideoAvailabilityChanged(bool) {}
    void OnRewardedVideoFailed();
    // Closed or failed: the overlay goes and the caller hears `outcome`.
    void EndRewardedVideo(RewardedVideoState outcome);
    void ShowRewardedVideoFailMessage();

    bool CanShowBanner() const;
    void LoadBanner();
    void ShowBanner();
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const sdk::AdError& error);
    void BannerAdClickedEvent();

    int32_t _nInterstitialAttempts = 0;
    bool _interstitialShown = false;
    bool _showingInterstitial = false;
    bool _requestingInterstitial = false;
    float _lastInterstitialShowTime = 0;
    float _lastRewardedVideoShowTime = 0;
    int32_t _nPlaysUntilLastAd = 0;
    InterstitialState _interstitialState = InterstitialState::NotReady;
    bool _interstitialAllowed = true;
    State _state = State::NotInitialized;
    std::function<void()> _onIntersitialRequestProcessed;
    engine::SequenceId _loadDelay = 0;

    std::function<void(RewardedVideoState)> _rewardedVideoCallback;
    // From an accepted request to its close or failure, whether or not a callback was given.
    bool _rewardedVideoUnderWay = false;
    RewardedVideoState _rewardedVideoState = RewardedVideoState::Closed;
    std::string _rewardedVideoTriggerPlace;
    bool _bannerAllowed = false;
    bool _isBannerReady = false;
    bool _bannerShown = false;
};

const char* ToString(Ads::State state);
const char* ToString(InterstitialState state);
const char* ToString(RewardedVideoState state);

}  // namespace Kelvarro
