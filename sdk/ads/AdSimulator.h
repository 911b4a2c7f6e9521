#pragma once
// The desktop stand-in for the ad-mediation SDK. Loads complete after a delay and fill with a
// chosen probability; a shown advertisement stays on screen as plain data (what, how long,
// where its close control is) that the window draws and a test reads; the SDK's events reach
// the game on the main thread through a receiver component, at its next update.
//
// It also plays the part of the phone around the game: a full-screen advertisement pauses the
// game (GamePause's Advertisement) from the frame it is shown to the frame its close has been
// reported, and takes every press and key meanwhile; a shown banner takes the presses that
// land on it and keeps its strip out of the UI's safe area. Both keep what the player presses
// inside the phone's own insets (the UI's system insets: a notch, rounded corners, a gesture
// bar): the banner sits just above the gesture bar, the close control below the notch.
#include <functional>
#include <random>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/common/EventPump.h"

namespace engine {
class World;
}

namespace sdk {

class AdSimulator;

// The engine-side end of the ad simulator: every frame it moves the SDK's time on, hands the
// game the events that happened and tells the world what the SDK covers; it hands the SDK the
// presses and keys first, so that what lands on the advertisement or the banner is theirs.
class AdEventsReceiver : public engine::Component {
  public:
    explicit AdEventsReceiver(AdSimulator* simulator) : _simulator(simulator) {}
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Detach() { _simulator = nullptr; }

  private:
    AdSimulator* _simulator;
    engine::World* _world = nullptr;
};

struct AdSimulatorSettings {
    double fillRate = 1.0;  // chance that a load finds an advertisement, 0..1
    float interstitialLoadTime = 1.0f;
    float rewardedVideoLoadTime = 2.0f;
    float rewardedVideoRetryTime = 10.0f;  // after a rewarded load that found nothing
    float bannerLoadTime = 0.5f;
    float interstitialCloseDelay = 2.0f;  // the close control appears after this
    float interstitialDuration = 5.0f;    // closes itself after this when auto-closing
    float rewardedVideoLength = 5.0f;     // the video; its close control is there from the start
    float rewardedEndCardTime = 1.0f;     // after the video, until it closes itself
    // Headless runs have nobody to press close; the program turns this on there.
    bool autoClose = false;
    uint64_t seed = 1;
    std::string dataDir;  // for the advertiser id; empty: the persistent data folder
};

// A rectangle in fractions of the screen, origin at the bottom-left corner like the pointer.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(engine::Vector2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

enum class AdKind { None, Interstitial, RewardedVideo };

// The full-screen advertisement being shown.
struct AdOverlayView {
    // The close control: 0.125 of the width and 0.07 of the height (at least 44 CSS pixels on a
    // 360-point-wide phone), this far in from the top right corner of the screen less the
    // phone's insets.
    static constexpr float CloseWidth = 0.125f, CloseHeight = 0.07f;
    static constexpr float CloseRightMargin = 0.03f, CloseTopMargin = 0.04f;

    AdKind kind = AdKind::None;
    std::string placement;
    float elapsed = 0;   // seconds on screen
    float duration = 0;  // interstitial: until it closes itself; rewarded: the video's length
    bool closeAvailable = false;
    ScreenRect closeButton{1 - CloseRightMargin - CloseWidth, 1 - CloseTopMargin - CloseHeight,
                           CloseWidth, CloseHeight};
    bool videoEnded = false;
    bool autoClose = false;
};

struct BannerView {
    bool loaded = false;
    bool visible = false;
    BannerSize size = BannerSize::Smart;
    BannerPosition position = BannerPosition::Bottom;
    ScreenRect rect;  // where it sits, inside the phone's insets; set once loaded
};

class AdSimulator final : public AdMediation {
  public:
    explicit AdSimulator(AdSimulatorSettings settings = {});
    ~AdSimulator() override;

    AdMediationEvents& Events() override { return _events; }
    std::string GetAdvertiserId() override;
    void SetUserId(const std::string& userId) override { _userId = userId; }
    void Init(const std::string& appKey) override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return _interstitial == LoadState::Ready; }
    void ShowInterstitial(const std::string& placementName) override;
    bool IsRewardedVideoAvailable() override { return _rewarded == LoadState::Ready; }
    void ShowRewardedVideo() override;
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    // While the game is paused loads wait; an advertisement on screen plays on, since it is
    // what paused the game.
    void OnApplicationPause(bool paused) override { _paused = paused; }

    // The screen, for the window and for tests.
    const AdOverlayView& Overlay() const { return _overlay; }
    const BannerView& Banner() const { return _banner; }
    // Presses the close control; false when there is none to press.
    bool PressClose();
    // A click on the shown banner or advertisement.
    bool ClickBanner();
    bool ClickOverlay();
    // A press or key as the phone hands it out, before the game sees it (InputState::overlay):
    // true when the advertisement or the banner takes it. A press on the close control closes
    // the advertisement, elsewhere on it clicks it; the back key closes it once the close
    // control shows.
    bool ClaimInput(const engine::InputEvent& e, int screenWidth, int screenHeight);
    // Tells the world what the simulator covers: the pause while an advertisement is up and
    // the banner's strip as an inset of the safe area, the banner's height above the phone's
    // own inset. Takes the phone's insets for where the banner and the close control go. The
    // receiver calls it every frame.
    void SyncScreen(engine::World& world);

    // Moves the SDK's own time on (real seconds); the receiver calls it every frame.
    void Advance(float seconds);
    // Delivers the events that happened so far; the receiver calls it on the main thread.
    void DispatchPending() { _pump.DispatchPending(); }

    AdSimulatorSettings& Settings() { return _settings; }
    bool Initialized() const { return _initialized; }
    const std::string& AppKey() const { return _appKey; }
    const std::string& UserId() const { return _userId; }
    bool Paused() const { return _paused; }
    struct Counters {
        int interstitialLoads = 0, interstitialFills = 0, interstitialShows = 0;
        int rewardedLoads = 0, rewardedFills = 0, rewardedShows = 0;
        int bannerLoads = 0, bannerFills = 0;
    };
    const Counters& Stats() const { return _stats; }

  private:
    enum class LoadState { Idle, Loading, Ready };
    void Post(std::function<void()> event) { _pump.Post(std::move(event)); }
    void EnsureReceiver() { _pump.EnsureReceiver(this); }
    bool Fill();
    void AdvanceLoads(float seconds);
    void AdvanceOverlay(float seconds);
    void StartRewardedLoad(float delay);
    // The checks every show makes first; a refused show is reported through `failed`.
    bool StartShow(LoadState& loaded, AdEvent<AdError>& failed);
    void OpenOverlay(AdKind kind, std::string placement, float duration, bool closeAvailable);
    void CloseOverlay();
    // Places the banner and the close control inside `_inside`.
    void Layout();

    AdSimulatorSettings _settings;
    AdMediationEvents _events;
    std::mt19937_64 _random;
    bool _initialized = false, _paused = false;
    std::string _appKey, _userId;

    LoadState _interstitial = LoadState::Idle;
    float _interstitialTimer = 0;
    LoadState _rewarded = LoadState::Idle;
    float _rewardedTimer = 0;
    bool _rewardedFillPending = false;
    LoadState _bannerLoad = LoadState::Idle;
    float _bannerTimer = 0;
    AdOverlayView _overlay;
    BannerView _banner;
    ScreenRect _inside{0, 0, 1, 1};  // the screen less the phone's insets, from the last sync
    Counters _stats;

    EventPump<AdEventsReceiver> _pump{"AdMediationEvents"};  // last: detached first
};

// Error codes the simulator reports, after the mediation SDK's own.
namespace AdErrors {
inline constexpr int NoFill = 509;
inline constexpr int NotInitialized = 510;
inline constexpr int ShowWhileShowing = 520;
inline constexpr int NothingToShow = 524;
}  // namespace AdErrors

}  // namespace sdk
