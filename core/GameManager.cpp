#include "core/GameManager.h"

#include <exception>
#include <string>

#include "engine/Application.h"
#include "engine/Log.h"
#include "scenes/SceneManager.h"
#include "sdk/Services.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/common/Guarded.h"
#include "sdk/social/Social.h"

namespace Kelvarro {

void GameManager::Awake() {
    engine::Application::SetTargetFrameRate(60);
    if (auto* analytics = sdk::Services::Get<sdk::EventAnalytics>()) {
        // An outside service never fails the game: a back end that throws here stays off for
        // this run, like one whose check fails, with one line in the log.
        try {
            analytics->CheckAndFixDependenciesAsync([analytics](sdk::DependencyStatus status) {
                if (status != sdk::DependencyStatus::Available) return;  // stays off for this run
                try {
                    analytics->SetAnalyticsCollectionEnabled(true);
                } catch (const std::exception& e) {
                    engine::Log::Error(std::string("EventAnalytics: ") + e.what());
                    return;
                }
                s_analyticsReady = true;
            });
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("EventAnalytics: ") + e.what());
        }
    }
    if (auto* social = sdk::Services::Get<sdk::Social>())
        sdk::Guarded("Social init", [&] { social->Init(nullptr, nullptr, nullptr); });
}

void GameManager::Update() {
    // Only into an empty queue: a request per frame would pile up behind a busy manager, which
    // takes one a frame, and every restart would then wait behind all of them. One request
    // waiting is enough to reopen the battle scene whenever it is closed.
    if (auto* scenes = SceneManager::Instance(); scenes && scenes->QueueLength() == 0)
        scenes->OpenScene(SceneID::Gameplay, {}, SceneOpenType::Additive);
}

}  // namespace Kelvarro
