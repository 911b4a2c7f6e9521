/*
 * Plays the part of an ad SDK on a clock that the receiver component drives. Loads are countdowns
 * ending in a fill or a miss, and a shown advertisement is an overlay record whose elapsed time
 * frees the close control, ends the video and may close it. Calls change this state at once but
 * report through events queued with Post. Each frame the receiver advances time, dispatches the
 * queue, then passes the overlay and banner on to the world as a pause reason and screen insets.
 */
#include "sdk/ads/AdSimulator.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/ui/UiSystem.h"
#include "sdk/common/JsonLines.h"

namespace sdk {

// The sum is written out by hand: an event added to the struct must be added here too, or its
// listeners go uncounted.
size_t AdMediationEvents::TotalListeners() const {
    return rewardedVideoAdShowFailed.ListenerCount() + rewardedVideoAdOpened.ListenerCount() +
           rewardedVideoAdClosed.ListenerCount() + rewardedVideoAdStarted.ListenerCount() +
           rewardedVideoAdEnded.ListenerCount() + rewardedVideoAdRewarded.ListenerCount() +
           rewardedVideoAdClicked.ListenerCount() +
           rewardedVideoAvailabilityChanged.ListenerCount() + interstitialAdReady.ListenerCount() +
           interstitialAdLoadFailed.ListenerCount() + interstitialAdOpened.ListenerCount() +
           interstitialAdClosed.ListenerCount() + interstitialAdShowSucceeded.ListenerCount() +
           interstitialAdShowFailed.ListenerCount() + interstitialAdClicked.ListenerCount() +
           bannerAdLoaded.ListenerCount() + bannerAdLoadFailed.ListenerCount() +
           bannerAdClicked.ListenerCount();
}

namespace {
// Every rewarded video is shown, clicked and rewarded under this one placement.
const AdPlacement kDefaultRewardedPlacement{"DefaultRewardedVideo", "Virtual Item", 1};

// Where a banner sits inside `inside` (the screen less the phone's insets): on its bottom or
// top edge, in the middle across; a smart banner spans it.
ScreenRect BannerRect(BannerSize size, BannerPosition position, const ScreenRect& inside) {
    // Heights as a share of a portrait phone screen: 50, 90 and 250 points of about 720.
    float height = size == BannerSize::Large       ? 0.125f
                   : size == BannerSize::Rectangle ? 0.35f
                                                   : 0.07f;
    float width = size == BannerSize::Rectangle ? 0.83f : size == BannerSize::Smart ? 1.0f : 0.89f;
    // Only the width is capped to the area. Across a full screen a plain banner is 0.89 wide and
    // starts at 0.055; in an area 0.8 wide it shrinks to 0.8 and starts at the area's left edge.
    width = std::min(width, inside.width);
    float x = inside.x + (inside.width - width) / 2;
    // y grows upwards from the screen's bottom: in an area from 0.05 to 0.95, a top banner 0.07
    // high gets y = 0.88.
    float y = position == BannerPosition::Bottom ? inside.y : inside.y + inside.height - height;
    return {x, y, width, height};
}
}  // namespace

// The seed is read from the member because the parameter has been moved from by then, so
// `_settings` must stay declared before `_random`.
AdSimulator::AdSimulator(AdSimulatorSettings settings)
    : _settings(std::move(settings)), _random(_settings.seed) {}

AdSimulator::~AdSimulator() = default;

std::string AdSimulator::GetAdvertiserId() {
    return DeviceAdvertisingId(_settings.dataDir.empty() ? engine::Application::PersistentDataPath()
                                                         : _settings.dataDir);
}

// Takes effect once: a second call keeps the first key and leaves the loads alone. The first
// rewarded video starts loading here, as the game has no call to ask for one.
void AdSimulator::Init(const std::string& appKey) {
    if (_initialized) {
        engine::Log::Warning("ads: the mediation SDK is already initialised");
        return;
    }
    _initialized = true;
    _appKey = appKey;
    engine::Log::Info("ads: mediation SDK initialised with app key " + appKey);
    EnsureReceiver();
    StartRewardedLoad(_settings.rewardedVideoLoadTime);
}

void AdSimulator::LoadInterstitial() {
    EnsureReceiver();
    if (!_initialized) {
        // Queued rather than invoked, so the game's listener does not run inside its own call to
        // LoadInterstitial.
        Post([this] {
            _events.interstitialAdLoadFailed.Invoke(
                {AdErrors::NotInitialized, "SDK not initialised"});
        });
        return;
    }
    if (_interstitial != LoadState::Idle) return;  // a load under way or an ad waiting: nothing new
    ++_stats.interstitialLoads;
    _interstitial = LoadState::Loading;
    _interstitialTimer = _settings.interstitialLoadTime;
}

// The gate both kinds of show pass through. A show already running is tested first, so a refused
// second show leaves the loaded advertisement ready for later.
bool AdSimulator::StartShow(LoadState& loaded, AdEvent<AdError>& failed) {
    EnsureReceiver();
    AdError error;
    if (_overlay.kind != AdKind::None)
        error = {AdErrors::ShowWhileShowing, "An ad is already showing"};
    else if (loaded != LoadState::Ready)
        error = {AdErrors::NothingToShow, "No ads to show"};
    else {
        loaded = LoadState::Idle;  // the loaded advertisement is used up by this show
        return true;
    }
    // `failed` may be held by reference because the callers pass members of `_events`; `error` is
    // a local and has to be copied.
    Post([&failed, error] { failed.Invoke(error); });
    return false;
}

void AdSimulator::OpenOverlay(AdKind kind, std::string placement, float duration,
                              bool closeAvailable) {
    // Starting from a fresh view clears the elapsed time and the ended flag of the last
    // advertisement. It also loses the close button's position, which is why Layout follows.
    _overlay = AdOverlayView{};
    _overlay.kind = kind;
    _overlay.placement = std::move(placement);
    _overlay.duration = duration;
    _overlay.autoClose = _settings.autoClose;
    _overlay.closeAvailable = closeAvailable;
    Layout();
}

// Works from the last known free area, and runs again whenever a view is reset, a banner loads or
// the screen is synced.
void AdSimulator::Layout() {
    if (_banner.loaded) _banner.rect = BannerRect(_banner.size, _banner.position, _inside);
    _overlay.closeButton.x =
        _inside.x + _inside.width - AdOverlayView::CloseRightMargin - AdOverlayView::CloseWidth;
    _overlay.closeButton.y =
        _inside.y + _inside.height - AdOverlayView::CloseTopMargin - AdOverlayView::CloseHeight;
}

void AdSimulator::ShowInterstitial(const std::string& placementName) {
    if (!StartShow(_interstitial, _events.interstitialAdShowFailed)) return;
    ++_stats.interstitialShows;
    // With a positive close delay the advertisement opens without its close control, and
    // AdvanceOverlay frees it later.
    OpenOverlay(AdKind::Interstitial, placementName, _settings.interstitialDuration,
                _settings.interstitialCloseDelay <= 0);
    Post([this] { _events.interstitialAdOpened.Invoke(); });
    Post([this] { _events.interstitialAdShowSucceeded.Invoke(); });
}

void AdSimulator::ShowRewardedVideo() {
    if (!StartShow(_rewarded, _events.rewardedVideoAdShowFailed)) return;
    ++_stats.rewardedShows;
    OpenOverlay(AdKind::RewardedVideo, kDefaultRewardedPlacement.name,
                _settings.rewardedVideoLength, /*closeAvailable=*/true);
    // The show has used up the loaded video, so the game hears that none is available before it
    // hears of the opening. The next load begins only at the close.
    Post([this] { _events.rewardedVideoAvailabilityChanged.Invoke(false); });
    Post([this] { _events.rewardedVideoAdOpened.Invoke(); });
    Post([this] { _events.rewardedVideoAdStarted.Invoke(); });
}

void AdSimulator::LoadBanner(BannerSize size, BannerPosition position) {
    EnsureReceiver();
    if (!_initialized) {
        Post([this] {
            _events.bannerAdLoadFailed.Invoke({AdErrors::NotInitialized, "SDK not initialised"});
        });
        return;
    }
    // Unlike an interstitial load, a repeated call starts the countdown again. A banner already
    // loaded stays loaded, even if this load finds nothing.
    ++_stats.bannerLoads;
    _bannerLoad = LoadState::Loading;
    _bannerTimer = _settings.bannerLoadTime;
    _banner.size = size;
    _banner.position = position;
}

void AdSimulator::DisplayBanner() {
    // A request made before the banner has loaded is not remembered; the game has to ask again
    // after bannerAdLoaded.
    if (_banner.loaded) _banner.visible = true;
}

void AdSimulator::HideBanner() {
    // The banner stays loaded, so DisplayBanner can bring it back without a new load.
    _banner.visible = false;
}

bool AdSimulator::PressClose() {
    if (_overlay.kind == AdKind::None || !_overlay.closeAvailable) return false;
    CloseOverlay();
    return true;
}

bool AdSimulator::ClickBanner() {
    if (!_banner.visible || _overlay.kind != AdKind::None) return false;
    Post([this] { _events.bannerAdClicked.Invoke(); });
    return true;
}

bool AdSimulator::ClickOverlay() {
    if (_overlay.kind == AdKind::Interstitial) {
        Post([this] { _events.interstitialAdClicked.Invoke(); });
        return true;
    }
    if (_overlay.kind == AdKind::RewardedVideo) {
        Post([this] { _events.rewardedVideoAdClicked.Invoke(kDefaultRewardedPlacement); });
        return true;
    }
    return false;
}

// Returns true when the event belongs to the SDK and must be kept from the game.
bool AdSimulator::ClaimInput(const engine::InputEvent& e, int screenWidth, int screenHeight) {
    using Kind = engine::InputEvent::Kind;
    bool covered = _overlay.kind != AdKind::None;
    switch (e.kind) {
        case Kind::PointerDown:
        case Kind::TouchDown: {
            // Without a screen size the press cannot be placed, but an open advertisement still
            // takes it.
            if (screenWidth <= 0 || screenHeight <= 0) return covered;
            // Positions become shares of the screen, as the rectangles are: x 540 on a screen 1080
            // wide is 0.5.
            engine::Vector2 at{e.position.x / screenWidth, e.position.y / screenHeight};
            // One finger makes both a pointer press and a touch: the press acts, the touch
            // only goes with it.
            bool acts = e.kind == Kind::PointerDown;
            if (covered) {
                // A press on the close button before it is available counts as a click on the
                // advertisement.
                if (acts && _overlay.closeAvailable && _overlay.closeButton.Contains(at))
                    PressClose();
                else if (acts)
                    ClickOverlay();
                return true;
            }
            if (_banner.visible && _banner.loaded && _banner.rect.Contains(at)) {
                if (acts) ClickBanner();
                return true;
            }
            return false;
        }
        case Kind::KeyDown:
            if (!covered) return false;
            // The phone's back key closes an advertisement that may be closed, and is held
            // back from the game either way.
            if (e.key == engine::KeyCode::Escape) PressClose();
            return true;
        default:
            return false;  // moves and releases follow their press
    }
}

void AdSimulator::SyncScreen(engine::World& world) {
    // Set every frame in both directions, so closing the advertisement lifts this pause reason
    // without a call of its own.
    engine::GamePause::Of(world).Set(engine::PauseReason::Advertisement,
                                     _overlay.kind != AdKind::None);
    engine::UiSystem& ui = engine::UiSystem::Of(world);
    const float width = static_cast<float>(world.ScreenWidth());
    const float height = static_cast<float>(world.ScreenHeight());
    // Until the screen has a size the last area is kept, which also avoids dividing by zero.
    if (width > 0 && height > 0) {
        const engine::ScreenInsets phone = ui.Insets(engine::InsetSource::System);
        // Insets that meet or cross leave no room: the whole screen is used then, so that the
        // close control can still be pressed.
        const float left = std::max(phone.left, 0.0f) / width;
        const float right = std::max(phone.right, 0.0f) / width;
        const float bottom = std::max(phone.bottom, 0.0f) / height;
        const float top = std::max(phone.top, 0.0f) / height;
        _inside = left + right < 1 && bottom + top < 1
                      ? ScreenRect{left, bottom, 1 - left - right, 1 - bottom - top}
                      : ScreenRect{0, 0, 1, 1};
        Layout();
    }
    // Starts empty, so a hidden banner gives its strip back to the game.
    engine::ScreenInsets strip;
    if (_banner.visible && _banner.loaded) {
        const ScreenRect& r = _banner.rect;
        // The strip is in pixels and reaches from the screen's edge to the banner's far side,
        // phone inset included: y 0.05 and height 0.07 on 2000 pixels make 240.
        if (_banner.position == BannerPosition::Bottom)
            strip.bottom = (r.y + r.height) * height;
        else
            strip.top = (1 - r.y) * height;
    }
    ui.SetInsets(engine::InsetSource::Banner, strip);
}

void AdSimulator::CloseOverlay() {
    // The kind is saved first because the reset wipes it, and it decides which close event is
    // sent.
    AdKind kind = _overlay.kind;
    _overlay = AdOverlayView{};
    if (kind == AdKind::Interstitial) {
        Post([this] { _events.interstitialAdClosed.Invoke(); });
    } else if (kind == AdKind::RewardedVideo) {
        Post([this] { _events.rewardedVideoAdClosed.Invoke(); });
        // Rewarded videos reload by themselves after each close; the next interstitial waits for
        // LoadInterstitial.
        StartRewardedLoad(_settings.rewardedVideoLoadTime);
    }
}

void AdSimulator::StartRewardedLoad(float delay) {
    ++_stats.rewardedLoads;
    _rewarded = LoadState::Loading;
    _rewardedTimer = delay;
}

bool AdSimulator::Fill() {
    // One draw per load whatever the rate, so a seed gives the same run at every rate.
    double draw = engine::Random::Unit(_random);
    return draw < std::clamp(_settings.fillRate, 0.0, 1.0);
}

void AdSimulator::Advance(float seconds) {
    if (seconds <= 0) return;
    // `_paused` holds back the loads only; an open advertisement keeps running.
    if (!_paused) AdvanceLoads(seconds);
    AdvanceOverlay(seconds);
}

void AdSimulator::AdvanceLoads(float seconds) {
    // The timer is reduced only while a load is under way. All three loads draw from one
    // generator, so changing their order here would change what a seed gives when two end in the
    // same step.
    if (_interstitial == LoadState::Loading && (_interstitialTimer -= seconds) <= 0) {
        if (Fill()) {
            ++_stats.interstitialFills;
            _interstitial = LoadState::Ready;
            Post([this] { _events.interstitialAdReady.Invoke(); });
        } else {
            _interstitial = LoadState::Idle;
            Post([this] {
                _events.interstitialAdLoadFailed.Invoke({AdErrors::NoFill, "No ads to show"});
            });
        }
    }
    if (_rewarded == LoadState::Loading && (_rewardedTimer -= seconds) <= 0) {
        if (Fill()) {
            ++_stats.rewardedFills;
            _rewarded = LoadState::Ready;
            Post([this] { _events.rewardedVideoAvailabilityChanged.Invoke(true); });
        } else {
            // A miss is not reported to the game: the load is simply tried again after the retry
            // time, and counted as another load.
            StartRewardedLoad(_settings.rewardedVideoRetryTime);
        }
    }
    if (_bannerLoad == LoadState::Loading && (_bannerTimer -= seconds) <= 0) {
        _bannerLoad = LoadState::Idle;
        if (Fill()) {
            ++_stats.bannerFills;
            _banner.loaded = true;
            // Layout skips a banner that is not loaded, so the flag has to be set before this
            // call.
            Layout();
            Post([this] { _events.bannerAdLoaded.Invoke(); });
        } else {
            Post([this] {
                _events.bannerAdLoadFailed.Invoke({AdErrors::NoFill, "No ads to show"});
            });
        }
    }
}

void AdSimulator::AdvanceOverlay(float seconds) {
    if (_overlay.kind == AdKind::Interstitial) {
        _overlay.elapsed += seconds;
        if (_overlay.elapsed >= _settings.interstitialCloseDelay) _overlay.closeAvailable = true;
        if (_overlay.autoClose && _overlay.elapsed >= _overlay.duration) CloseOverlay();
    } else if (_overlay.kind == AdKind::RewardedVideo) {
        _overlay.elapsed += seconds;
        // The ended flag lets the reward go out once. It is earned by reaching the end, not by
        // closing, so a video closed early sends its close event without one.
        if (!_overlay.videoEnded && _overlay.elapsed >= _overlay.duration) {
            _overlay.videoEnded = true;
            Post([this] { _events.rewardedVideoAdEnded.Invoke(); });
            Post([this] { _events.rewardedVideoAdRewarded.Invoke(kDefaultRewardedPlacement); });
        }
        // With a 15 s video and a 2 s end card this closes at 17 s. One long step past both times
        // still queues ended, rewarded and closed in that order.
        if (_overlay.autoClose && _overlay.videoEnded &&
            _overlay.elapsed >= _overlay.duration + _settings.rewardedEndCardTime)
            CloseOverlay();
    }
}

namespace {
// The receiver whose simulator sees the world's presses first; one at a time.
AdEventsReceiver* s_inputOwner = nullptr;
}  // namespace

void AdEventsReceiver::Awake() {
    _world = &engine::World::Current();
    // The newest receiver takes the input over from any earlier one.
    s_inputOwner = this;
    engine::Ref<AdEventsReceiver> self(this);
    engine::World* world = _world;
    // The world's input holds this hook and may call it after the receiver is destroyed or
    // detached, so both are checked at each event.
    _world->GetInput().overlay = [self, world](const engine::InputEvent& e) {
        AdEventsReceiver* receiver = self.Get();
        if (!receiver || !receiver->_simulator) return false;
        return receiver->_simulator->ClaimInput(e, world->ScreenWidth(), world->ScreenHeight());
    };
}

void AdEventsReceiver::OnDestroy() {
    // A receiver that has been replaced must leave the hook alone, since it now belongs to the
    // newer one.
    if (s_inputOwner != this) return;
    s_inputOwner = nullptr;
    if (_world) _world->GetInput().overlay = nullptr;
}

void AdEventsReceiver::Update() {
    if (!_simulator) {
        // The SDK is gone: nothing of it covers the game any more.
        if (_world) {
            // SyncScreen is no longer reached once detached, so a pause or banner strip it had set
            // would otherwise stay for good.
            engine::GamePause::Of(*_world).Set(engine::PauseReason::Advertisement, false);
            engine::UiSystem::Of(*_world).SetInsets(engine::InsetSource::Banner, {});
        }
        return;
    }
    // Real time: the advertisement plays on while the game it covers stands still.
    _simulator->Advance(engine::Time::UnscaledDeltaTime());
    // Events queued by the step above go out in the same frame.
    _simulator->DispatchPending();
    // After the events, so the game hears the close before it resumes.
    if (_world) _simulator->SyncScreen(*_world);
}

}  // namespace sdk
