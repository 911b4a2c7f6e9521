/*
 * Joins the battle, the advertising, the store and the event services through one component that
 * polls them each frame. Awake starts the managers in order; Update then reads the advertising
 * state and compares the battle's identity with the one seen last. A new identity begins a level,
 * and its running flag falling after it has been seen up ends that level, which leaves a break
 * pending for the next one. Callbacks given to the battle and to the video hold a Ref and check it
 * when they run, as the component may be gone by then.
 */
#include "services/GameServices.h"

#include <limits>

#include "battle/Gameplay.h"
#include "core/EventManager.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/store/StoreSimulator.h"
#include "services/Analytics.h"
#include "services/AttributionTracker.h"
#include "services/Config.h"
#include "services/Purchases.h"

namespace Kelvarro {

void GameServices::InstallAdSimulator(double fillRate, std::optional<uint64_t> seed) {
    sdk::AdSimulatorSettings settings;
    settings.fillRate = fillRate;
    settings.autoClose = engine::Application::IsHeadless();
    // Without a seed the settings keep the one they were built with.
    if (seed) settings.seed = *seed;
    sdk::Services::Set<sdk::AdMediation>(std::make_unique<sdk::AdSimulator>(settings));
}

void GameServices::InstallStoreSimulator(double declineRate, std::optional<uint64_t> seed) {
    sdk::StoreSimulatorSettings settings;
    settings.declineRate = declineRate;
    if (seed) settings.seed = *seed;
    sdk::Services::Set<sdk::Store>(std::make_unique<sdk::StoreSimulator>(settings));
}

GameServices* GameServices::Create(GameServicesOptions options) {
    engine::GameObject* go = engine::GameObject::Create("GameServices");
    // The pending break and the last result pass from one level to the next, so the component has
    // to outlive the scene load between them.
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<GameServices>(options);
}

LevelView GameServices::ReadGameplay() {
    // By identity, not address: a reloaded battle may sit where the old one was.
    Gameplay* gameplay = Gameplay::Instance();
    // The empty view has level 0, which WatchLevel takes as no battle.
    if (!gameplay) return {};
    return {gameplay->InstanceId(), gameplay->m_Played};
}

void GameServices::Awake() {
    // A probe set before Awake is kept; the live battle is only the fallback.
    if (!_probe) _probe = &GameServices::ReadGameplay;
    // First: a player who removed the ads is VIP before any advertisement could come up.
    if (Purchases* purchases = Purchases::Instance()) purchases->Init();
    // The design-event service starts with the analytics manager.
    Analytics::Instance();
    if (AttributionTracker* tracker = AttributionTracker::Instance()) tracker->Init();
    if (Config* config = Config::Instance()) config->Init();
    if (EventManager* bus = EventManager::Instance()) {
        bus->Subscribe(EventType::VipChanged,
                       EventListener::Bind<&GameServices::OnVipChanged>(this));
        _subscribed = true;
    }
}

void GameServices::OnDestroy() {
    // There is something to take back only if Awake found the bus, and the bus is left alone once
    // it is shutting down.
    if (!_subscribed || EventManager::ShuttingDown()) return;
    if (EventManager* bus = EventManager::Instance())
        bus->Unsubscribe(EventType::VipChanged,
                         EventListener::Bind<&GameServices::OnVipChanged>(this));
}

// The event brings no value, so the flag is read from the profile. A change away from VIP passes
// through here without effect.
void GameServices::OnVipChanged() {
    // A player who has just become VIP sees no banner from now on.
    Profile* profile = Profile::Instance();
    Ads* ads = Ads::Instance();
    if (profile && profile->Vip() && ads) ads->HideBanner();
}

void GameServices::Update() {
    Ads* ads = Ads::Instance();
    if (ads && ads->GetState() == Ads::State::Initialized) {
        if (!_bannersStarted) {
            _bannersStarted = true;
            ads->AllowBanners();
        }
        // The delay counts from the first frame that sees advertising initialized: seen at 3 s
        // with a delay of 5, the request goes out on the first frame at or after 8 s. The time is
        // set once, and _demoDone keeps later frames from asking again.
        if (_options.adsDemo && !_demoAt)
            _demoAt = engine::Time::RealtimeSinceStartup() + _options.adsDemoDelay;
    }
    if (_demoAt && !_demoDone && engine::Time::RealtimeSinceStartup() >= *_demoAt) {
        _demoDone = true;
        RequestDebugVideo();
    }
    if (engine::Input::GetKeyDown(engine::KeyCode::R)) RequestDebugVideo();
    WatchLevel();
}

void GameServices::WatchProgress(const LevelView& view, bool newLevel) {
    Analytics* analytics = Analytics::Instance();
    Gameplay* gameplay = Gameplay::Instance();
    // A probe may describe a level that is not the live battle. Events are logged, and the end
    // listener added, only when both have the same identity.
    if (!analytics || !gameplay || gameplay->InstanceId() != view.level || view.level == 0) return;
    if (newLevel) {
        Profile* profile = Profile::Instance();
        // Kept as text for the whole level, so that level_fight and level_end carry the same
        // number as level_start even if the profile's level moves on in between.
        _levelNumber = std::to_string(profile ? profile->Level() : 0);
        _fightSeen = false;
        analytics->LogEvent("level_start", "level", _levelNumber);
        if (_lastWon) analytics->LogEvent("level_next", "level", _levelNumber);
        // Cleared at each start, so a level left without a result is not followed by level_next.
        _lastWon = false;
        engine::Ref<GameServices> self(this);
        // The identity is captured with the listener, so that OnLevelEnd can tell which battle is
        // reporting.
        const uint64_t level = view.level;
        gameplay->onLevelEnd.push_back([self, level](bool won) {
            if (GameServices* me = self.Get()) me->OnLevelEnd(level, won);
        });
    }
    if (!_fightSeen && gameplay->IsStartWar()) {
        _fightSeen = true;
        analytics->LogEvent("level_fight", "level", _levelNumber);
    }
}

void GameServices::OnLevelEnd(uint64_t level, bool won) {
    // A result from a battle no longer watched would otherwise be logged under the current level's
    // number.
    if (level != _level) return;
    _lastWon = won;
    if (Analytics* analytics = Analytics::Instance())
        analytics->LogEvent("level_end", "level", _levelNumber, "result", won ? "win" : "lose");
}

// Follows the level by edges. Say the identity goes 0, 7, 0, 9: at 7 a level starts; when its
// running flag rises and then falls, it is finished and a break is pending; the 0 between changes
// nothing about that break; at 9 the break is used up and an interstitial is asked for. A level
// left while still running, or never seen running, leaves no break and adds nothing to the play
// count.
void GameServices::WatchLevel() {
    LevelView view = _probe ? _probe() : LevelView{};
    const bool newLevel = view.level != _level;
    if (newLevel) {
        _level = view.level;
        _levelSeenRunning = false;
        _levelFinished = false;
        if (_level) {
            ++_levelsStarted;
            if (_breakPending) {
                // Used up before asking, so a refused interstitial is not tried again during this
                // level. The request is counted even when there is no advertising to take it.
                _breakPending = false;
                ++_interstitialRequests;
                if (Ads* ads = Ads::Instance(); ads && ads->ShowInterstitial())
                    ++_interstitialsHandedOver;
            }
        }
    }
    if (!_level) return;
    WatchProgress(view, newLevel);
    if (view.running) {
        // A battle that has loaded but not begun also reads as not running; only one already seen
        // running can finish.
        _levelSeenRunning = true;
    } else if (_levelSeenRunning && !_levelFinished) {
        // A win or a loss; a level whose other warrior falls too still counts once.
        _levelFinished = true;
        _breakPending = true;
        ++_levelsFinished;
        // The count comes from the save file: one already at the top stays there.
        if (Profile* profile = Profile::Instance();
            profile && profile->PlayCount() < std::numeric_limits<int32_t>::max())
            profile->SetPlayCount(profile->PlayCount() + 1);
    }
}

void GameServices::RequestDebugVideo() {
    Ads* ads = Ads::Instance();
    if (!ads) return;
    engine::Ref<GameServices> self(this);
    // The outcome is logged even when the component has gone; only storing it needs the component.
    ads->ShowRewardedVideo(DebugPlace, [self](RewardedVideoState outcome) {
        engine::Log::Info(std::string("ads: debug rewarded video: ") + ToString(outcome));
        if (GameServices* me = self.Get()) me->_lastDebugOutcome = outcome;
    });
}

}  // namespace Kelvarro
