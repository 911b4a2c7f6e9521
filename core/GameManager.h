#pragma once
// The boot component of the first scene: fixes the frame rate, starts the analytics back end's
// dependency check and the social SDK, and keeps the battle scene open: on every frame on which
// the scene manager has nothing queued, it asks for the battle scene.
#include <atomic>

#include "core/Singleton.h"

namespace Kelvarro {

class GameManager : public Singleton<GameManager> {
  public:
    // True once the event-analytics back end reported its dependencies available; set from the
    // back end's worker thread, read on the main thread.
    static bool AnalyticsReady() { return s_analyticsReady.load(); }
    static void ResetForTests() { s_analyticsReady = false; }

    void Awake() override;
    void Update() override;

  private:
    static inline std::atomic<bool> s_analyticsReady{false};
};

}  // namespace Kelvarro
