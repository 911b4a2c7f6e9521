/*
 * Drives interstitials, rewarded videos and a bottom banner through one mediation SDK, turning its
 * events into state changes, analytics events and callbacks to the game. Init has to come first:
 * it subscribes the handlers, starts the SDK and schedules the first interstitial load, and until
 * it has run show requests are refused. Interstitials are loaded ahead, shown when the caps allow
 * and loaded again on close. A rewarded video is shown on demand, its outcome collected from
 * events and reported at close or failure. A banner request loads first and shows once the load
 * event arrives.
 */
#include "services/Ads.h"

#include <exception>
#include <string>
#include <utility>

#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/NumberText.h"
#include "engine/Time.h"
#include "scenes/SceneManager.h"
#include "sdk/Services.h"
#include "sdk/common/Guarded.h"
#include "sdk/java/JavaBridge.h"
#include "services/Analytics.h"
#include "services/AttributionTracker.h"
#include "services/Config.h"

namespace Kelvarro {

namespace {
// Clock for both capping stamps and the comparisons against them; the start-up load delay counts
// game time instead, so the two must not be mixed.
float Now() {
    return engine::Time::RealtimeSinceStartup();
}

// With no Analytics instance the event is dropped rather than kept, so ad code can log at any
// point of start-up or shutdown.
void LogEvent(const std::string& name) {
    if (Analytics* analytics = Analytics::Instance()) analytics->LogEvent(name);
}
void LogEvent(const std::string& name, const std::string& paramName,
              const std::string& paramValue) {
    if (Analytics* analytics = Analytics::Instance())
        analytics->LogEvent(name, paramName, paramValue);
}

// Every format's life for the studio's fill and impression figures: load requested, filled or
// failed, shown, clicked, closed and (a rewarded video) rewarded, each with its placement.
constexpr const char* Interstitial = "interstitial";
constexpr const char* Rewarded = "rewarded";
constexpr const char* Banner = "banner";
constexpr const char* BannerPlacement = "bottom";
void AdEvent(const char* name, const char* format, const std::string& placement,
             const std::string& reason = {}) {
    Analytics* analytics = Analytics::Instance();
    if (!analytics) return;
    std::vector<sdk::EventAnalytics::Parameter> parameters{{"ad_format", format},
                                                           {"placement", placement}};
    // Added only when there is a reason, so events without one carry exactly two parameters.
    if (!reason.empty()) parameters.push_back({"reason", reason});
    analytics->LogEvent(name, std::move(parameters));
}
// Falls back to the number when the SDK gives no text: code 7 with an empty description becomes
// "error 7". The result is never empty, so a failed load always carries its reason parameter.
std::string Reason(const sdk::AdError& error) {
    return error.description.empty() ? "error " + std::to_string(error.code) : error.description;
}
// Worked out anew for each event and show, so the name follows the current config value. Without a
// config the 45-second fallback gives "FS45".
std::string CurrentInterstitialPlacement() {
    Config* config = Config::Instance();
    return Ads::InterstitialPlacement(config ? config->InterstitialCappingTime() : 45.0f);
}

// A missing profile counts as not VIP, so ads are not held back on that ground.
bool PlayerIsVip() {
    Profile* profile = Profile::Instance();
    return profile && profile->Vip();
}
int32_t PlayCount() {
    Profile* profile = Profile::Instance();
    return profile ? profile->PlayCount() : 0;
}

// The SDK's answer, false when the call throws.
bool RewardedVideoAvailable(sdk::AdMediation& sdk) {
    return sdk::GuardedOr("AdMediation: IsRewardedVideoAvailable", false,
                          [&] { return sdk.IsRewardedVideoAvailable(); });
}
}  // namespace

// Looked up on each use instead of being stored. It may be null, which is why callers test the
// result before touching the SDK.
sdk::AdMediation* Ads::Sdk() {
    return sdk::Services::Get<sdk::AdMediation>();
}

std::string Ads::InterstitialPlacement(float cappingTime) {
    // The shortest text that reads back as the same float: 45 gives "FS45", 30.5 "FS30.5".
    return "FS" + engine::ShortestText(cappingTime);
}

// --- Start-up -------------------------------------------------------------------------------

void Ads::Init() {
    // Leaving NotInitialized before anything else runs makes a second call, even one made from
    // inside this one, return here.
    if (_state != State::NotInitialized) return;
    _state = State::Initializing;
    // The start of the session stands in for a last interstitial, so both caps count from here.
    // With 120 plays stored and a limit of 5 games, the play rule first passes at 125 and not at
    // once.
    _nPlaysUntilLastAd = PlayCount();
    _lastInterstitialShowTime = Now();
    if (sdk::AdMediation* sdk = Sdk())
        sdk::Guarded("AdMediation: subscribing to its events", [&] { Subscribe(*sdk); });
    InitSDK();
}

void Ads::Subscribe(sdk::AdMediation& sdk) {
    // The SDK may outlive this component (tests, shutdown): every handler checks it is still here.
    engine::Ref<Ads> self(this);
    // Wraps a handler method so that one generic lambda fits events of any signature. The inner
    // lambda captures by value because it outlives this function, and it does nothing once the
    // component is gone.
    auto on = [self](auto method) {
        return [self, method](auto&&... args) {
            if (Ads* ads = self.Get()) (ads->*method)(args...);
        };
    };
    sdk::AdMediationEvents& e = sdk.Events();
    e.rewardedVideoAdShowFailed += on(&Ads::OnRewardedVideoAdShowFailed);
    e.rewardedVideoAdOpened += on(&Ads::OnRewardedVideoAdOpened);
    e.rewardedVideoAdClosed += on(&Ads::OnRewardedVideoAdClosed);
    e.rewardedVideoAdStarted += on(&Ads::OnRewardedVideoAdStarted);
    e.rewardedVideoAdEnded += on(&Ads::OnRewardedVideoAdEnded);
    e.rewardedVideoAdRewarded += on(&Ads::OnRewardedVideoAdRewarded);
    e.rewardedVideoAdClicked += on(&Ads::OnRewardedVideoAdClicked);
    e.rewardedVideoAvailabilityChanged += on(&Ads::OnRewardedVideoAvailabilityChanged);
    e.interstitialAdReady += on(&Ads::OnInterstitialAdReady);
    e.interstitialAdLoadFailed += on(&Ads::OnInterstitialAdLoadFailed);
    e.interstitialAdOpened += on(&Ads::OnInterstitialAdOpened);
    e.interstitialAdClosed += on(&Ads::OnInterstitialAdClosed);
    e.interstitialAdShowSucceeded += on(&Ads::OnInterstitialAdShowSucceeded);
    e.interstitialAdShowFailed += on(&Ads::OnInterstitialAdShowFailed);
    e.interstitialAdClicked += on(&Ads::OnInterstitialAdClicked);
    e.bannerAdLoaded += on(&Ads::BannerAdLoadedEvent);
    e.bannerAdLoadFailed += on(&Ads::BannerAdLoadFailedEvent);
    e.bannerAdClicked += on(&Ads::BannerAdClickedEvent);
}

void Ads::InitSDK() {
    // Each SDK call that throws costs itself and one log line; the start-up goes on.
    if (sdk::AdMediation* sdk = Sdk()) {
        // The one id goes to both the SDK and analytics, which lets their figures be matched by
        // user. If the lookup throws, an empty id is passed on and start-up continues.
        const std::string advertiserId = sdk::GuardedOr(
            "AdMediation: GetAdvertiserId", std::string(), [&] { return sdk->GetAdvertiserId(); });
        sdk::Guarded("AdMediation: SetUserId", [&] { sdk->SetUserId(advertiserId); });
        Analytics::SetUserId(advertiserId);
        Config* config = Config::Instance();
        // The key built into Config covers a start without a Config instance.
        const std::string appKey = config ? config->AdsAppKey() : Config::BuiltInAdsAppKey();
        sdk::Guarded("AdMediation: Init", [&] { sdk->Init(appKey); });
    }
    _loadDelay = engine::StartSequence(*this, LoadInterstitialWithDelay(InterstitialLoadDelayTime));
    _state = State::Initialized;  // the SDK's own start-up is not awaited
}

void Ads::OnApplicationPause(bool paused) {
    if (sdk::AdMediation* sdk = Sdk())
        sdk::Guarded("AdMediation: OnApplicationPause", [&] { sdk->OnApplicationPause(paused); });
}

// --- Interstitials --------------------------------------------------------------------------

engine::Sequence Ads::LoadInterstitialWithDelay(float waitTime) {
    co_await engine::WaitSeconds(waitTime);  // game time
    LoadInterstitial(false);
}

// Begins a fresh cycle of up to three requests. The requesting flag stays up until a fill or the
// last failure, and CanShowInterstitial refuses for as long as it is up.
void Ads::LoadInterstitial(bool showImediately) {
    _interstitialState = InterstitialState::NotReady;
    _nInterstitialAttempts = 0;
    _showingInterstitial = showImediately;
    _requestingInterstitial = true;
    RequestInterstitialLoad();
}

void Ads::RequestInterstitialLoad() {
    sdk::AdMediation* sdk = Sdk();
    // Without an SDK nothing was asked for, so no request is logged either.
    if (!sdk) return;
    AdEvent("ad_load_requested", Interstitial, CurrentInterstitialPlacement());
    // Retried like any failed load, so at most MAXInterstitialAttempts calls in a row.
    if (!sdk::Guarded("AdMediation: LoadInterstitial", [&] { sdk->LoadInterstitial(); }))
        OnInterstitialAdLoadFailed(sdk::AdError{0, "the request threw"});
}

// Counts failures since the cycle began. The first request fails and the count becomes 1, the
// second makes it 2, and each time another request goes out at once; the third makes it 3, which
// is not below the maximum, so the cycle ends. When requests throw, this recurses through
// RequestInterstitialLoad, and the same limit bounds the depth.
void Ads::RetryInterstitial() {
    ++_nInterstitialAttempts;
    if (_nInterstitialAttempts < MAXInterstitialAttempts) {
        RequestInterstitialLoad();
        return;
    }
    // Dropping both flags lets CanShowInterstitial pass again, so the next break in play can start
    // a new cycle.
    _showingInterstitial = false;
    _requestingInterstitial = false;
}

// Blocking conditions come first, then the caps. After the rewarded-video window, either enough
// plays or enough time is sufficient; the two are not both required.
bool Ads::CanShowInterstitial() const {
    if (PlayerIsVip()) return false;
    if (_state != State::Initialized) return false;
    if (_showingInterstitial) return false;
    if (_requestingInterstitial) return false;
    Config* config = Config::Instance();
    // The caps live in the config, so without one the answer is no rather than a guess.
    if (!config) return false;
    const float now = Now();
    // Tested before the play count, so a recently watched video holds back an interstitial however
    // many games have been played.
    if (now - _lastRewardedVideoShowTime < config->InterstitialRewardedVideoCappingTime())
        return false;
    // Counted wide so that odd stored counts cannot overflow the comparison.
    if (int64_t{PlayCount()} - _nPlaysUntilLastAd >= config->GamesForInterstitial()) return true;
    // The first interstitial of a session has its own waiting time, measured from Init; later ones
    // are measured from the last one shown.
    const float cap = _interstitialShown ? config->InterstitialCappingTime()
                                         : config->FirstInterstitialCappingTime();
    // Reaching the cap exactly is enough: with a cap of 45 and a last show at 100, a request at
    // 144 is refused and one at 145 passes.
    return !(now - _lastInterstitialShowTime < cap);
}

// When nothing can be shown, `onFinished` runs before this returns, so the game can carry on in
// either case. When an ad is ready, the callback is left to ShowReadyInterstitial and the show
// events.
bool Ads::ShowInterstitial(std::function<void()> onFinished) {
    if (!CanShowInterstitial()) {
        if (onFinished) onFinished();
        return false;
    }
    LogEvent("ad_fs_requested");
    sdk::AdMediation* sdk = Sdk();
    const bool ready = sdk && sdk::GuardedOr("AdMediation: IsInterstitialReady", false,
                                             [&] { return sdk->IsInterstitialReady(); });
    if (ready) {
        ShowReadyInterstitial(std::move(onFinished));
        return true;
    }
    // The state only picks the event that says why no ad was there; the SDK's own answer above
    // decides whether to show.
    switch (_interstitialState) {
        case InterstitialState::Available:
            LogEvent("ad_fs_ready");
            break;
        case InterstitialState::LoadFailed:
            LogEvent("ad_fs_load_failed");
            break;
        case InterstitialState::NotReady:
            LogEvent("ad_fs_not_ready");
            break;
    }
    // Started before the callback runs, so a callback that asks again while this load is pending
    // is refused instead of starting a second load.
    LoadInterstitial(false);
    if (onFinished) onFinished();
    return false;
}

void Ads::ShowReadyInterstitial(std::function<void()> onFinished) {
    if (!_interstitialAllowed) {
        if (onFinished) onFinished();
        return;
    }
    // Stored before the SDK is called, so a show event raised from inside that call already finds
    // the callback.
    _onIntersitialRequestProcessed = onFinished;
    _showingInterstitial = false;
    const std::string placement = CurrentInterstitialPlacement();
    sdk::AdMediation* sdk = Sdk();
    // A show that throws ends the request: the caller hears of it at once, and only then.
    if (sdk &&
        !sdk::Guarded("AdMediation: ShowInterstitial", [&] { sdk->ShowInterstitial(placement); }))
        FinishInterstitialRequest();
}

void Ads::FinishInterstitialRequest() {
    // Taken before it runs: a later event of the SDK (a second success, a stray failure) finds
    // no request to finish, and the callback may start the next request itself.
    if (auto done = std::exchange(_onIntersitialRequestProcessed, nullptr)) done();
}

void Ads::OnInterstitialAdReady() {
    AdEvent("ad_load_filled", Interstitial, CurrentInterstitialPlacement());
    // The attempt count is left as it is: only a new cycle resets it, so a show that fails after
    // this fill continues the same count.
    _interstitialState = InterstitialState::Available;
    _requestingInterstitial = false;
    if (_showingInterstitial) ShowReadyInterstitial(_onIntersitialRequestProcessed);
}

void Ads::OnInterstitialAdLoadFailed(const sdk::AdError& error) {
    AdEvent("ad_load_failed", Interstitial, CurrentInterstitialPlacement(), Reason(error));
    _interstitialState = InterstitialState::LoadFailed;
    // Either asks again at once or closes the cycle, depending on the failures so far.
    RetryInterstitial();
}

void Ads::OnInterstitialAdShowSucceeded() {
    // The play and time stamps are renewed before the callback runs, so a callback that asks for
    // another interstitial straight away is judged by the new caps.
    _nPlaysUntilLastAd = PlayCount();
    LogEvent("ad_fs_shown");
    AdEvent("ad_shown", Interstitial, CurrentInterstitialPlacement());
    AttributionTracker::TrackEvent(AttributionTracker::FsShown);
    _lastInterstitialShowTime = Now();
    _interstitialShown = true;
    FinishInterstitialRequest();
}

void Ads::OnInterstitialAdShowFailed(const sdk::AdError&) {
    LogEvent("ad_fs_show_failed");
    // A failed show uses up an attempt like a failed load. After one failed load and one failed
    // show the count is 2, leaving one more request.
    RetryInterstitial();
    FinishInterstitialRequest();
}

void Ads::OnInterstitialAdClicked() {
    AdEvent("ad_clicked", Interstitial, CurrentInterstitialPlacement());
}

void Ads::OnInterstitialAdClosed() {
    AdEvent("ad_closed", Interstitial, CurrentInterstitialPlacement());
    // The shown ad is used up, so the next one is fetched now to be ready for a later break.
    LoadInterstitial(false);
}

// --- Rewarded videos ------------------------------------------------------------------------

bool Ads::RewardedVideoReady() const {
    // Asks the SDK afresh each time instead of relying on availability events, whose handler does
    // nothing.
    sdk::AdMediation* sdk = Sdk();
    return _state == State::Initialized && sdk && RewardedVideoAvailable(*sdk);
}

void Ads::ShowRewardedVideo(const std::string& place,
                            std::function<void(RewardedVideoState)> callback) {
    _rewardedVideoTriggerPlace = place;
    if (_rewardedVideoUnderWay) {
        // One video at a time: the one under way keeps its own caller.
        if (callback) callback(RewardedVideoState::Closed);
        return;
    }
    // Rewarded videos load inside the SDK: for the fill rate, the player's ask is the request
    // and a video there to show is its fill.
    AdEvent("ad_load_requested", Rewarded, place);
    if (!RewardedVideoReady()) {
        AdEvent("ad_load_failed", Rewarded, place, "not_available");
        LogEvent("ad_rw_not_available");
        // Nothing has been stored for this request yet, so the caller is answered directly and the
        // next ask is not blocked.
        if (callback) callback(RewardedVideoState::NotReady);
        ShowRewardedVideoFailMessage();
        return;
    }
    AdEvent("ad_load_filled", Rewarded, place);
    LogEvent("ad_rw_clicked", "place", place);
    AttributionTracker::TrackEvent(AttributionTracker::RwClicked);
    // Starts as Closed, so a player who leaves the video early gets that outcome unless an ended
    // or rewarded event changes it.
    _rewardedVideoState = RewardedVideoState::Closed;
    _rewardedVideoCallback = std::move(callback);
    // Set, like the callback, before the SDK is called: a failure reported from inside the call
    // must find the request in place to end it.
    _rewardedVideoUnderWay = true;
    // The overlay covers the wait for the video. It is taken down when the video opens, or by
    // EndRewardedVideo if it never does.
    if (SceneManager* scenes = SceneManager::Instance()) scenes->ShowLoading(true, 0.7f, nullptr);
    sdk::AdMediation* sdk = Sdk();
    // A video gone since the check above, or a show that throws, is a failed show rather than
    // an overlay left up and a caller left waiting.
    if (!sdk || !RewardedVideoAvailable(*sdk) ||
        !sdk::Guarded("AdMediation: ShowRewardedVideo", [&] { sdk->ShowRewardedVideo(); })) {
        LogEvent("ad_rw_show_failed");
        OnRewardedVideoFailed();
    }
}

void Ads::OnRewardedVideoAdOpened() {
    LogEvent("ad_rw_shown", "place", _rewardedVideoTriggerPlace);
    AdEvent("ad_shown", Rewarded, _rewardedVideoTriggerPlace);
    AttributionTracker::TrackEvent(AttributionTracker::RwShown);
    if (SceneManager* scenes = SceneManager::Instance()) scenes->HideLoading();
}

// The ended and rewarded events set the same value, so either one is enough, their order does not
// matter and both together still grant one reward.
void Ads::OnRewardedVideoAdEnded() {
    _rewardedVideoState = RewardedVideoState::Watched;
}

void Ads::OnRewardedVideoAdRewarded(const sdk::AdPlacement&) {
    _rewardedVideoState = RewardedVideoState::Watched;
}

void Ads::OnRewardedVideoAdClicked(const sdk::AdPlacement&) {
    AdEvent("ad_clicked", Rewarded, _rewardedVideoTriggerPlace);
}

void Ads::OnRewardedVideoAdClosed() {
    // Only a watched video starts the window that holds back interstitials; one closed early
    // leaves the stamp alone.
    if (_rewardedVideoState == RewardedVideoState::Watched) {
        _lastRewardedVideoShowTime = Now();
        LogEvent("ad_rw_watched", "place", _rewardedVideoTriggerPlace);
        AttributionTracker::TrackEvent(AttributionTracker::RwWatched);
    }
    AdEvent("ad_closed", Rewarded, _rewardedVideoTriggerPlace);
    // Rewarded as the game grants it: watched to its end or rewarded by the SDK, once.
    if (_rewardedVideoState == RewardedVideoState::Watched)
        AdEvent("ad_rewarded", Rewarded, _rewardedVideoTriggerPlace);
    EndRewardedVideo(_rewardedVideoState);
}

void Ads::OnRewardedVideoAdShowFailed(const sdk::AdError&) {
    LogEvent("ad_rw_show_failed");
    OnRewardedVideoFailed();
}

// Shared ending for a failure the SDK reports and for a show that never got going. The caller is
// told Failed whatever the stored state says.
void Ads::OnRewardedVideoFailed() {
    ShowRewardedVideoFailMessage();
    EndRewardedVideo(RewardedVideoState::Failed);
    ShowMessage(VideoFailedMessage);
}

void Ads::EndRewardedVideo(RewardedVideoState outcome) {
    if (SceneManager* scenes = SceneManager::Instance()) scenes->HideLoading();
    // Cleared before the callback runs; otherwise a request made from inside it would be turned
    // away as a second video.
    _rewardedVideoUnderWay = false;
    // Taken before it is called: the caller may ask for the next video from inside it.
    if (auto callback = std::move(_rewardedVideoCallback)) {
        // A moved-from std::function is not guaranteed to be empty, so it is cleared here. Doing
        // so after the call would wipe the callback of a video requested from inside it.
        _rewardedVideoCallback = nullptr;
        callback(outcome);
    }
}

// With the network reachable the cause is taken to be a lack of videos, so the player is not told
// to check the connection.
void Ads::ShowRewardedVideoFailMessage() {
    if (engine::Application::InternetReachability() ==
        engine::Application::NetworkReachability::NotReachable)
        ShowMessage(NoInternetMessage);
    else
        ShowMessage(NoVideoMessage);
}

void Ads::ShowMessage(const std::string& msg) {
    // A toast that cannot be made (no Java runtime) costs the message, not the request.
    try {
        sdk::java::JavaBridge& bridge = sdk::java::Bridge();
        sdk::java::JavaValue activity;
        {
            // The class handle is needed only to read the current activity, so its scope ends
            // right after.
            auto player = bridge.FindClass(sdk::java::PlayerClass);
            activity = player->GetStatic("currentActivity");
        }
        auto toastClass = bridge.FindClass("android.widget.Toast");
        sdk::java::JavaValue lengthShort = toastClass->GetStatic("LENGTH_SHORT");
        sdk::java::JavaValue toast =
            toastClass->CallStatic("makeText", {activity, msg, lengthShort});
        // makeText only builds the toast; nothing appears until show is called on it.
        if (sdk::java::JavaObjectPtr shown = toast.AsObject()) shown->Call("show");
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("ads: message not shown: ") + e.what());
    }
}

// --- Banners --------------------------------------------------------------------------------

void Ads::AllowBanners() {
    // Has to be set before ShowBanner, which returns at once without it.
    _bannerAllowed = true;
    ShowBanner();
}

bool Ads::CanShowBanner() const {
    Config* config = Config::Instance();
    return !PlayerIsVip() && config && config->BannerEnabled() && _state == State::Initialized &&
           _isBannerReady;
}

void Ads::LoadBanner() {
    Config* config = Config::Instance();
    // A banner already loaded is kept, so repeated calls do not ask for another.
    if (!config || !config->BannerEnabled() || _isBannerReady) return;
    if (sdk::AdMediation* sdk = Sdk()) {
        AdEvent("ad_load_requested", Banner, BannerPlacement);
        sdk::Guarded("AdMediation: LoadBanner",
                     [&] { sdk->LoadBanner(sdk::BannerSize::Smart, sdk::BannerPosition::Bottom); });
    }
}

// Works in two passes. The first finds no banner and only requests one; BannerAdLoadedEvent then
// marks it ready and calls this again, which displays it. The conditions are checked on both
// passes, so a player who became VIP in between sees no banner.
void Ads::ShowBanner() {
    if (!_bannerAllowed) return;
    Config* config = Config::Instance();
    if (PlayerIsVip() || !config || !config->BannerEnabled() || _state != State::Initialized)
        return;
    if (!_isBannerReady) {
        LoadBanner();
        return;
    }
    if (sdk::AdMediation* sdk = Sdk())
        sdk::Guarded("AdMediation: DisplayBanner", [&] {
            sdk->DisplayBanner();
            // Inside the guarded call, so a display that throws leaves the flag unchanged.
            _bannerShown = true;
        });
    LogEvent("ad_bn_shown");
    AdEvent("ad_shown", Banner, BannerPlacement);
}

void Ads::HideBanner() {
    // Remembered before the hide so that only a change from shown to hidden is logged: a second
    // hide in a row, or one that throws, adds no close event.
    const bool shown = _bannerShown;
    if (sdk::AdMediation* sdk = Sdk())
        sdk::Guarded("AdMediation: HideBanner", [&] {
            sdk->HideBanner();
            _bannerShown = false;
        });
    if (shown && !_bannerShown) AdEvent("ad_closed", Banner, BannerPlacement);
}

void Ads::BannerAdLoadedEvent() {
    LogEvent("ad_bn_loaded");
    AdEvent("ad_load_filled", Banner, BannerPlacement);
    // Must precede ShowBanner, which would otherwise request another load instead of displaying
    // this one.
    _isBannerReady = true;
    ShowBanner();
}

void Ads::BannerAdLoadFailedEvent(const sdk::AdError& error) {
    LogEvent("ad_bn_load_failed");
    AdEvent("ad_load_failed", Banner, BannerPlacement, Reason(error));
    // No retry from here, unlike interstitials; the next ShowBanner call finds no banner ready and
    // requests one.
    _isBannerReady = false;
}

void Ads::BannerAdClickedEvent() {
    LogEvent("ad_bn_clicked");
    AdEvent("ad_clicked", Banner, BannerPlacement);
}

// --- Names for the trace --------------------------------------------------------------------

const char* ToString(Ads::State state) {
    // There is no default case, so a compiler can warn when a new enumerator is left out. The "?"
    // below answers for a value outside the enumeration, such as one made by a cast.
    switch (state) {
        case Ads::State::NotInitialized:
            return "NotInitialized";
        case Ads::State::Initializing:
            return "Initializing";
        case Ads::State::Initialized:
            return "Initialized";
    }
    return "?";
}

const char* ToString(InterstitialState state) {
    switch (state) {
        case InterstitialState::NotReady:
            return "NotReady";
        case InterstitialState::LoadFailed:
            return "LoadFailed";
        case InterstitialState::Available:
            return "Available";
    }
    return "?";
}

const char* ToString(RewardedVideoState state) {
    switch (state) {
        case RewardedVideoState::Closed:
            return "Closed";
        case RewardedVideoState::NotReady:
            return "NotReady";
        case RewardedVideoState::Failed:
            return "Failed";
        case RewardedVideoState::Watched:
            return "Watched";
    }
    return "?";
}

}  // namespace Kelvarro
