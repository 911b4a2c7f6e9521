#include "core/GameManager.h"

#include "engine/Application.h"
#include "scenes/SceneManager.h"
#include "sdk/Services.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/social/Social.h"

namespace Kelvarro {

void GameManager::Awake() {
    engine::Application::SetTargetFrameRate(60);
    if (auto* analytics = sdk::Services::Get<sdk::EventAnalytics>()) {
        analytics->CheckAndFixDependenciesAsync([analytics](sdk::DependencyStatus status) {
            if (status != sdk::DependencyStatus::Available) return;  // stays off for this run
            analytics->SetAnalyticsCollectionEnabled(true);
            s_analyticsReady = true;
        });
    }
    if (auto* social = sdk::Services::Get<sdk::Social>()) social->Init(nullptr, nullptr, nullptr);
}

void GameManager::Update() {
    if (auto* scenes = SceneManager::Instance()) scenes->OpenScene(SceneID::Gameplay, {}, SceneOpenType::Additive);
}

}  // namespace Kelvarro
