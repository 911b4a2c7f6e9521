#pragma once
// A warrior's body lights up for a moment when a hit lands: every shape under the body (the
// weapon in its hand included) turns toward `color`, unshaded, then takes its own look back.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class MeshRenderer;
}

namespace Kelvarro {

class HitFlash : public engine::Component {
  public:
    // Authored.
    engine::Color color{1, 0.96f, 0.88f, 1};  // a warm white
    float strength = 0.7f;                    // 0 keeps the body's colours, 1 paints it all `color`
    float duration = 0.12f;                   // seconds of game time

    // A flash during a flash starts the time over and keeps the colours the body had before.
    void Flash();
    bool IsFlashing() const { return !_lit.empty(); }

    void Update() override;
    void OnDisable() override;

  private:
    void Restore();

    struct Lit {
        engine::Ref<engine::MeshRenderer> renderer;
        engine::Color own;
        bool ownLit;
    };
    std::vector<Lit> _lit;
    float _left = 0;
};

}  // namespace Kelvarro
