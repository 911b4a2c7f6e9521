#pragma once
// Dresses the player's warrior in the skin the profile has selected: the tunic and sleeves,
// the collar, the cap and its visor and the trousers take the skin's colours, and its hat (if
// it has one) shows. A selection that names no skin of the catalogue (a saved index out of
// range) wears the catalogue's default look. A change of skin (in the shop) shows at the next
// frame, never in the middle of a hit's flash.
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace Kelvarro {

class HitFlash;
struct SkinLook;
enum class Hat;

class SkinWearer : public engine::Component {
  public:
    using Parts = std::vector<engine::Ref<engine::MeshRenderer>>;
    // Authored: the shapes each colour of a look goes to, and one object per kind of hat.
    Parts body, collar, cap, visor, trousers;
    engine::Ref<engine::GameObject> topHat, helmet, crown;
    engine::Ref<HitFlash> flash;

    void Wear(const SkinLook& look);
    // The selection worn now: the profile's CurrentSkin when it was last read (empty when it
    // named nothing).
    const std::optional<std::string>& Worn() const { return _worn; }

    void Start() override { LateUpdate(); }
    void LateUpdate() override;

  private:
    std::optional<std::string> _worn;
};

}  // namespace Kelvarro
