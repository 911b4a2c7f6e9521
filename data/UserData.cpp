#include "data/UserData.h"

#include <nlohmann/json.hpp>

#include "engine/JsonInt32.h"

namespace Kelvarro {

namespace {

using Json = nlohmann::json;

bool ReadInt32(const Json& value, int32_t& out) {
    const std::optional<int32_t> v = engine::JsonToInt32(value);
    if (v) out = *v;
    return v.has_value();
}

}  // namespace

UserData UserData::NewRecord() {
    UserData d;
    d.level = 1;
    d.nTablets = 1;
    d.skins.emplace();
    return d;
}

std::string UserData::ToJson() const {
    nlohmann::ordered_json j;
    j["nCoins"] = nCoins;
    j["level"] = level;
    j["playCount"] = playCount;
    j["nTablets"] = nTablets;
    j["firstTime"] = firstTime;
    j["skins"] = skins ? *skins : std::vector<std::string>{};
    j["currentSkin"] = currentSkin;
    // Texts that are not UTF-8 (a skin name from a careless caller) are written with U+FFFD
    // rather than making the whole save fail.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// How members are read: a member of the record's own kind is taken; a member the record does
// not have is ignored; a member missing from the text keeps zero, no text or no list; null for
// the text or the list counts as missing. A member of any other kind (a number given as text,
// a fraction or a number outside 32 bits for an integer, a list holding a non-text, an object
// anywhere) makes the whole text unreadable, exactly like broken JSON: a profile built from
// half a record would silently lose the player's progress piece by piece, while an unreadable
// file is replaced by a fresh, valid one.
UserDataParse UserData::FromJson(std::string_view text) {
    UserDataParse result;
    if (text.empty()) {
        result.status = UserDataParse::Status::Empty;
        return result;
    }
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_object()) return result;

    UserData d;
    const auto readInt = [&](const char* name, int32_t& field) {
        const auto it = document.find(name);
        return it == document.end() || ReadInt32(*it, field);
    };
    if (!readInt("nCoins", d.nCoins) || !readInt("level", d.level) ||
        !readInt("playCount", d.playCount) || !readInt("nTablets", d.nTablets) ||
        !readInt("currentSkin", d.currentSkin))
        return result;

    if (const auto it = document.find("firstTime"); it != document.end() && !it->is_null()) {
        if (!it->is_string()) return result;
        d.firstTime = it->get<std::string>();
    }
    if (const auto it = document.find("skins"); it != document.end() && !it->is_null()) {
        if (!it->is_array()) return result;
        std::vector<std::string> skins;
        skins.reserve(it->size());
        for (const Json& skin : *it) {
            if (!skin.is_string()) return result;
            skins.push_back(skin.get<std::string>());
        }
        d.skins = std::move(skins);
    }
    result.status = UserDataParse::Status::Ok;
    result.record = std::move(d);
    return result;
}

}  // namespace Kelvarro
