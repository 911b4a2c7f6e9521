#include "services/GameServices.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/EventManager.h"
#include "data/Profile.h"
#include "data/SkinCatalogue.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/ErrorBoundary.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/common/JsonLines.h"
#include "sdk/store/StoreSimulator.h"
#include "services/Analytics.h"
#include "services/AttributionTracker.h"
#include "services/Config.h"
#include "services/Purchases.h"
#include "services/StorePrices.h"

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
    // The assets were checked at start: a price list that cannot be read leaves the built-in one.
    if (auto products = StorePrices::Load(StorePrices::Path())) settings.products = *products;
    sdk::Services::Set<sdk::Store>(std::make_unique<sdk::StoreSimulator>(settings));
}

GameServices* GameServices::Create(GameServicesOptions options) {
    engine::GameObject* go = engine::GameObject::Create("GameServices");
    // The pending break and the last result pass from one level to the next, so the component has
    // to outlive the scene load between them.
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<GameServices>(options);
}

namespace {

// Failures the error boundary caught, from whatever thread caught them, until the next frame
// reports them: the boundary's listener must be quick and may not touch the game.
struct CaughtErrors {
    std::mutex mutex;
    std::deque<std::pair<std::string, std::string>> waiting;
    static constexpr size_t Bound = 64;  // more in one frame are not worth a row each
};
CaughtErrors& Caught() {
    static CaughtErrors caught;
    return caught;
}

void OnCaught(const engine::ErrorBoundary::Caught& error) {
    CaughtErrors& caught = Caught();
    std::lock_guard lock(caught.mutex);
    if (caught.waiting.size() >= CaughtErrors::Bound) return;
    caught.waiting.emplace_back(std::string(error.where), std::string(error.what));
}

// An exception's text may name a file, and a file's path the player's name: every path (a '/'
// at the start of a word) becomes "<path>", up to the next blank, quote or bracket, or a colon
// that ends the phrase. The text is kept short.
std::string WithoutPaths(std::string_view text) {
    constexpr std::string_view before = " '\"(=:", ends = " '\")\n";
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < 200;) {
        if (text[i] != '/' || (i > 0 && before.find(text[i - 1]) == std::string_view::npos)) {
            out += text[i++];
            continue;
        }
        while (i < text.size() && ends.find(text[i]) == std::string_view::npos &&
               !(text[i] == ':' && (i + 1 == text.size() || text[i + 1] == ' ')))
            ++i;
        out += "<path>";
    }
    return out;
}

std::string Text(int64_t value) {
    return std::to_string(value);
}

}  // namespace

void GameServices::Awake() {
    // First: a player who removed the ads is VIP before any advertisement could come up.
    if (Purchases* purchases = Purchases::Instance()) purchases->Init();
    // The design-event service starts with the analytics manager.
    Analytics::Instance();
    ReportSessionStart();
    if (AttributionTracker* tracker = AttributionTracker::Instance()) tracker->Init();
    if (Config* config = Config::Instance()) config->Init();
    if (EventManager* bus = EventManager::Instance()) {
        bus->Subscribe(EventType::VipChanged,
                       EventListener::Bind<&GameServices::OnVipChanged>(this));
        bus->Subscribe(EventType::BuyCharacter,
                       EventListener::Bind<&GameServices::OnSkinBought>(this));
        _subscribed = true;
    }
    engine::Ref<GameServices> self(this);
    LevelAnnouncer::Listen(*this, [self](const LevelNews& news) {
        if (GameServices* me = self.Get()) me->OnLevel(news);
    });
    {
        std::lock_guard lock(Caught().mutex);
        Caught().waiting.clear();
    }
    engine::ErrorBoundary::SetListener(&OnCaught);
}

void GameServices::ReportSessionStart() {
    Analytics* analytics = Analytics::Instance();
    if (!analytics) return;
    // An install's first open: the mark is written once, and a folder that takes no mark (read
    // only) reports every start as one, which the studio sees as a new player each time.
    const std::string mark = engine::Application::PersistentDataPath() + "/" + FirstOpenFile;
    std::error_code ec;
    if (!std::filesystem::exists(mark, ec)) {
        std::filesystem::create_directories(std::filesystem::path(mark).parent_path(), ec);
        engine::ReplaceFileAtomically(mark, sdk::UtcTimestamp() + "\n");
        analytics->LogEvent("first_open");
    }
    analytics->LogEvent("session_start");
}

void GameServices::OnApplicationQuit() {
    // A session that ends as the player ends it says so; one that crashed or was killed has no
    // end, and the studio sees that too.
    if (_sessionEnded) return;
    _sessionEnded = true;
    ReportCaughtErrors();
    if (Analytics* analytics = Analytics::Instance())
        analytics->LogEvent(
            "session_end",
            {{"session_ms", Text(static_cast<int64_t>(std::llround(GameTime() * 1000)))},
             {"levels_played", Text(_levelsFinished)}});
}

void GameServices::OnDestroy() {
    engine::ErrorBoundary::SetListener(nullptr);
    if (!_subscribed || EventManager::ShuttingDown()) return;
    if (EventManager* bus = EventManager::Instance()) {
        bus->Unsubscribe(EventType::VipChanged,
                         EventListener::Bind<&GameServices::OnVipChanged>(this));
        bus->Unsubscribe(EventType::BuyCharacter,
                         EventListener::Bind<&GameServices::OnSkinBought>(this));
    }
}

double GameServices::GameTime() const {
    engine::World* world = engine::World::CurrentOrNull();
    return world ? world->GetTime().time : 0;
}

// The event brings no value, so the flag is read from the profile. A change away from VIP passes
// through here without effect.
void GameServices::OnVipChanged() {
    // A player who has just become VIP sees no banner from now on.
    Profile* profile = Profile::Instance();
    Ads* ads = Ads::Instance();
    if (profile && profile->Vip() && ads) ads->HideBanner();
}

void GameServices::OnSkinBought(const std::any& skin) {
    const std::string* name = std::any_cast<std::string>(&skin);
    Profile* profile = Profile::Instance();
    Analytics* analytics = Analytics::Instance();
    if (!name || !profile || !analytics) return;
    int32_t price = 0;
    try {
        if (const SkinRecord* record = SkinCatalogue::Shared().Find(*name)) price = record->price;
    } catch (const std::exception&) {
        return;  // no catalogue, no purchase to report
    }
    analytics->LogEvent("coins_spent", {{"sink", "skin"},
                                        {"item", *name},
                                        {"coins", Text(price)},
                                        {"balance", Text(profile->CoinAmount())}});
}

void GameServices::ReportCaughtErrors() {
    std::deque<std::pair<std::string, std::string>> errors;
    {
        std::lock_guard lock(Caught().mutex);
        errors.swap(Caught().waiting);
    }
    Analytics* analytics = errors.empty() ? nullptr : Analytics::Instance();
    if (!analytics) return;
    for (auto& [where, what] : errors) {
        if (_errorEvents >= MaxErrorEvents) return;
        ++_errorEvents;
        analytics->LogEvent("error", {{"error_where", where}, {"error_what", WithoutPaths(what)}});
    }
}

void GameServices::Update() {
    Ads* ads = Ads::Instance();
    if (ads && ads->GetState() == Ads::State::Initialized) {
        if (!_bannersStarted) {
            _bannersStarted = true;
            ads->AllowBanners();
        }
        if (_options.adsDemo && !_demoAt)
            _demoAt = engine::Time::RealtimeSinceStartup() + _options.adsDemoDelay;
    }
    if (_demoAt && !_demoDone && engine::Time::RealtimeSinceStartup() >= *_demoAt) {
        _demoDone = true;
        RequestDebugVideo();
    }
    if (engine::Input::GetKeyDown(engine::KeyCode::R)) RequestDebugVideo();
    ReportCaughtErrors();
}

void GameServices::OnLevel(const LevelNews& news) {
    Analytics* analytics = Analytics::Instance();
    switch (news.moment) {
        case LevelMoment::Start: {
            // The break between two levels: the level before came to a result.
            if (_breakPending) {
                _breakPending = false;
                ++_interstitialRequests;
                if (Ads* ads = Ads::Instance(); ads && ads->ShowInterstitial())
                    ++_interstitialsHandedOver;
            }
            _level = news.battle;
            _levelFinished = false;
            _fightAt.reset();
            ++_levelsStarted;
            Profile* profile = Profile::Instance();
            _levelNumber = Text(profile ? profile->Level() : 0);
            if (!analytics) return;
            analytics->LogEvent("level_start", "level", _levelNumber);
            if (_lastWon) analytics->LogEvent("level_next", "level", _levelNumber);
            _lastWon = false;
            return;
        }
        case LevelMoment::Fight:
            if (news.battle != _level || _levelFinished || _fightAt) return;
            _fightAt = GameTime();
            if (analytics) analytics->LogEvent("level_fight", "level", _levelNumber);
            return;
        case LevelMoment::End: {
            if (news.battle != _level || _levelFinished) return;
            _levelFinished = true;
            _breakPending = true;
            _lastWon = news.won;
            ++_levelsFinished;
            // The count comes from the save file: one already at the top stays there.
            if (Profile* profile = Profile::Instance();
                profile && profile->PlayCount() < std::numeric_limits<int32_t>::max())
                profile->SetPlayCount(profile->PlayCount() + 1);
            const double duel = _fightAt ? std::max(0.0, GameTime() - *_fightAt) : 0.0;
            if (analytics)
                analytics->LogEvent(
                    "level_end",
                    {{"level", _levelNumber},
                     {"result", news.won ? "win" : "lose"},
                     {"duel_ms", Text(static_cast<int64_t>(std::llround(duel * 1000)))}});
            return;
        }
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
