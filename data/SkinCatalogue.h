#pragma once
// The skins a player can wear, read from assets/skins.json: each has a name, a price in coins
// (0 for the three every profile starts with) and a look: the colours of the warrior's tunic,
// cap and trousers, and a hat where it has one. The shop's previews and the warrior in the duel
// are both drawn from the same look, so what the shop shows is what the duel draws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetCache.h"
#include "engine/Math.h"

namespace Kelvarro {

enum class Hat { None, Top, Helmet, Crown };

struct SkinLook {
    engine::Color body{0.2f, 0.45f, 0.9f, 1};  // tunic and sleeves
    engine::Color cap{0.15f, 0.34f, 0.68f, 1};
    engine::Color trousers{0.22f, 0.22f, 0.3f, 1};
    Hat hat = Hat::None;
    engine::Color hatColor{0.1f, 0.1f, 0.1f, 1};

    // What no skin changes: the face and hands, and the boots.
    static constexpr engine::Color Face{0.96f, 0.78f, 0.62f, 1};
    static constexpr engine::Color Boots{0.3f, 0.2f, 0.12f, 1};

    // The collar and the cap's visor are darker shades of the tunic and the cap.
    engine::Color Collar() const { return Shade(body, 0.7f); }
    engine::Color Visor() const { return Shade(cap, 0.8f); }
    static engine::Color Shade(engine::Color c, float k) {
        return {c.r * k, c.g * k, c.b * k, c.a};
    }
};

struct SkinRecord {
    std::string name;
    int32_t price = 0;
    SkinLook look;
};

class SkinCatalogue {
  public:
    // Far more than any catalogue needs.
    static constexpr size_t MaxFileBytes = 1 << 20;

    // skins.json in the assets folder.
    static std::string Path();
    // Reads and checks the file at `path`; nothing when it can be used, else one line naming
    // the file, the entry and what is wrong.
    static std::optional<std::string> Check(const std::string& path);
    // The catalogue of Path(), read once; throws engine::AssetRefused (a std::runtime_error)
    // with Check's line when it cannot be used.
    static const SkinCatalogue& Shared();
    // Parses a catalogue's text; `error` gets Check's line on failure.
    static std::optional<SkinCatalogue> Parse(std::string_view text, const std::string& path,
                                              std::string* error);
    // The catalogue a file holds; refuses (engine::AssetRefused) one that cannot work.
    static SkinCatalogue Read(const engine::AssetFile& file);

    const std::vector<SkinRecord>& Skins() const { return _skins; }
    const SkinRecord* Find(std::string_view name) const;
    // What a warrior wears when the profile's selection names no skin of the catalogue (a
    // saved index out of range, a name from another version).
    const SkinRecord& Default() const { return _skins[_default]; }
    const SkinLook& LookOf(std::string_view name) const;

  private:
    std::vector<SkinRecord> _skins;
    size_t _default = 0;
};

}  // namespace Kelvarro
