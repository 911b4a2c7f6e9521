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
// not have is ignored; a member missing from the text, or null, keeps zero, no text or no list.
// A member of another kind (a number given as text, a fraction or a number beyond 32 bits for
// an integer, a list that is not a list) is repaired: it reads as if it were missing, so the
// load's repairs give it its default, and its name is reported; texts in the skin list are
// kept and anything else in it is dropped. The rest of the record stays as it was, so one
// hand-edited member never costs the player the whole profile. Text that is not a JSON object
// is unreadable.
UserDataParse UserData::FromJson(std::string_view text) {
    UserDataParse result;
    if (text.empty()) {
        result.status = UserDataParse::Status::Empty;
        return result;
    }
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_object()) return result;

    UserData d;
    const auto present = [&](const char* name) -> const Json* {
        const auto it = document.find(name);
        return it == document.end() || it->is_null() ? nullptr : &*it;
    };
    const auto repaired = [&](const char* name) { result.repaired.emplace_back(name); };
    const auto readInt = [&](const char* name, int32_t& field) {
        if (const Json* value = present(name); value && !ReadInt32(*value, field)) repaired(name);
    };
    readInt("nCoins", d.nCoins);
    readInt("level", d.level);
    readInt("playCount", d.playCount);
    readInt("nTablets", d.nTablets);
    if (const Json* value = present("firstTime")) {
        if (value->is_string())
            d.firstTime = value->get<std::string>();
        else
            repaired("firstTime");
    }
    if (const Json* value = present("skins")) {
        if (value->is_array()) {
            std::vector<std::string> skins;
            skins.reserve(value->size());
            bool dropped = false;
            for (const Json& skin : *value) {
                if (skin.is_string())
                    skins.push_back(skin.get<std::string>());
                else
                    dropped = true;
            }
            if (dropped) repaired("skins");
            d.skins = std::move(skins);
        } else {
            repaired("skins");
        }
    }
    readInt("currentSkin", d.currentSkin);
    result.status = UserDataParse::Status::Ok;
    result.record = std::move(d);
    return result;
}

std::string UserDataParse::RepairedList() const {
    std::string names;
    for (const std::string& member : repaired) names += (names.empty() ? "" : ", ") + member;
    return names;
}

}  // namespace Kelvarro
