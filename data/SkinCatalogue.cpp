/*
 * Turns the skin list's JSON into a checked catalogue and keeps one result per path for the life
 * of the process. Load reads the file and hands its text to Parse, whose helpers throw Refused at
 * the first fault; Parse catches it and passes on a single line of error. Check returns that line
 * and Shared throws it, both from the same cache, so a Check of Path() at the start also settles
 * what Shared will do later.
 */
#include "data/SkinCatalogue.h"

#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/AtomicFile.h"

namespace Kelvarro {

namespace {

using nlohmann::json;

// Carries the finished error line out of the nested readers. Parse catches it, so it does not
// reach Parse's callers.
struct Refused {
    std::string line;
};

// Joins the parts as "path: where: what", for example "assets/skins.json: skin 2 (Boy): is named
// twice"; an empty `where` drops the middle part. Being noreturn lets callers go on as if the
// check had passed, and ReadHat end without a return.
[[noreturn]] void Refuse(const std::string& path, const std::string& where,
                         const std::string& what) {
    throw Refused{path + ": " + (where.empty() ? "" : where + ": ") + what};
}

// Only an absent key takes the fallback; a key that is present but wrong, null included, refuses
// the whole file. Alpha is not read and is always 1.
engine::Color ReadColor(const json& look, const char* key, engine::Color fallback,
                        const std::string& path, const std::string& where) {
    if (!look.contains(key)) return fallback;
    const json& v = look.at(key);
    // The size is settled before any element is touched, because indexing a const JSON array past
    // its end is undefined.
    bool ok = v.is_array() && v.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
        ok = v[i].is_number();
        if (ok) {
            const double c = v[i].get<double>();
            ok = std::isfinite(c) && c >= 0 && c <= 1;
        }
    }
    if (!ok) Refuse(path, where, std::string("'") + key + "' must be three numbers from 0 to 1");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), 1};
}

Hat ReadHat(const json& look, const std::string& path, const std::string& where) {
    if (!look.contains("hat")) return Hat::None;
    const json& v = look.at("hat");
    // A hat that is not a string becomes an empty name, matches nothing below and is refused with
    // its JSON text: a 3 reads "unknown hat 3".
    const std::string name = v.is_string() ? v.get<std::string>() : std::string();
    if (name == "none") return Hat::None;
    if (name == "top") return Hat::Top;
    if (name == "helmet") return Hat::Helmet;
    if (name == "crown") return Hat::Crown;
    Refuse(path, where, "unknown hat " + v.dump() + " (none, top, helmet or crown)");
}

}  // namespace

std::string SkinCatalogue::Path() {
    return engine::Application::AssetsPath() + "/skins.json";
}

// `path` only labels the messages; no file is opened here. `error` may be null and is left
// untouched on success. Entries are checked in list order and the first fault ends the parse, so a
// catalogue is returned whole or not at all.
std::optional<SkinCatalogue> SkinCatalogue::Parse(std::string_view text, const std::string& path,
                                                  std::string* error) {
    try {
        const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (doc.is_discarded()) Refuse(path, "", "is not valid JSON");
        // `contains` has to come before `[]`: on a const object, looking up a missing key that way
        // is undefined.
        if (!doc.is_object() || !doc.contains("skins") || !doc["skins"].is_array())
            Refuse(path, "", "must be an object with a list 'skins'");
        SkinCatalogue catalogue;
        const json& skins = doc["skins"];
        for (size_t i = 0; i < skins.size(); ++i) {
            const json& entry = skins[i];
            std::string where = "skin " + std::to_string(i + 1);
            if (!entry.is_object()) Refuse(path, where, "must be an object");
            if (!entry.contains("name") || !entry["name"].is_string() ||
                entry["name"].get<std::string>().empty())
                Refuse(path, where, "needs a 'name'");
            SkinRecord record;
            record.name = entry["name"].get<std::string>();
            where += " (" + record.name + ")";
            // The record is not in the list yet, so a hit is an earlier entry of the same name.
            // Find returns the first match, so a second one could never be reached.
            if (catalogue.Find(record.name)) Refuse(path, where, "is named twice");
            // A name the shop's buttons carry after "buy:" and "select:".
            for (char c : record.name)
                if (!std::isalnum(static_cast<unsigned char>(c)))
                    Refuse(path, where, "a name takes letters and digits only");
            // The range is tested in 64 bits before the narrowing to int32_t below. A price
            // written as 5.0 is a floating-point number to the parser and is refused.
            if (!entry.contains("price") || !entry["price"].is_number_integer() ||
                entry["price"].get<int64_t>() < 0 || entry["price"].get<int64_t>() > 1000000000)
                Refuse(path, where, "'price' must be a whole number of coins from 0 to 1000000000");
            record.price = static_cast<int32_t>(entry["price"].get<int64_t>());
            // A missing look becomes an empty object, so each part takes SkinLook's default; a
            // look that is null is refused by the next check.
            const json look = entry.value("look", json::object());
            if (!look.is_object()) Refuse(path, where, "'look' must be an object");
            const SkinLook plain;
            record.look.body = ReadColor(look, "body", plain.body, path, where);
            record.look.cap = ReadColor(look, "cap", plain.cap, path, where);
            record.look.trousers = ReadColor(look, "trousers", plain.trousers, path, where);
            record.look.hat = ReadHat(look, path, where);
            record.look.hatColor = ReadColor(look, "hatColor", plain.hatColor, path, where);
            catalogue._skins.push_back(std::move(record));
        }
        if (catalogue._skins.empty()) Refuse(path, "", "holds no skin");
        // The three skins every profile starts with must be there, free.
        for (const char* starter : {"Humanoid", "Boy", "Girl"}) {
            // The list is complete by now, so pointers into it hold; a push_back could move the
            // records.
            const SkinRecord* found = catalogue.Find(starter);
            if (!found) Refuse(path, "", std::string("needs the starting skin '") + starter + "'");
            if (found->price != 0)
                Refuse(path, std::string("skin ") + starter, "a starting skin costs nothing");
        }
        // A 'default' that is not a string makes value() throw, which the json::exception handler
        // below turns into the error line.
        const std::string fallback = doc.value("default", std::string("Boy"));
        const SkinRecord* byDefault = catalogue.Find(fallback);
        if (!byDefault) Refuse(path, "", "'default' names no skin of the list");
        // Kept as an index, not a pointer, so that it still fits after the catalogue is copied or
        // moved. Default() indexes with it unchecked and relies on this step.
        catalogue._default = static_cast<size_t>(byDefault - catalogue._skins.data());
        return catalogue;
    } catch (const Refused& refused) {
        if (error) *error = refused.line;
    } catch (const json::exception& e) {
        if (error) *error = path + ": " + e.what();
    }
    return std::nullopt;
}

namespace {

// Each path is read once; a broken file gives the same line every time it is asked for.
struct Loaded {
    // Either the parsed catalogue, or the line that says why there is none.
    std::optional<SkinCatalogue> catalogue;
    std::string error;
};

// The lock is held through reading and parsing, so two threads asking for one path do not both
// read it. The returned reference stays good after the lock is gone, because a map does not move
// its entries and nothing here erases or changes them. Edits to the file after the first call go
// unseen until the next start.
const Loaded& Load(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, Loaded> cache;
    std::lock_guard guard(lock);
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    Loaded loaded;
    const engine::ReadResult file = engine::ReadFileLimited(path, SkinCatalogue::MaxFileBytes);
    switch (file.status) {
        case engine::ReadStatus::Ok:
            loaded.catalogue = SkinCatalogue::Parse(file.content, path, &loaded.error);
            break;
        case engine::ReadStatus::Missing:
            loaded.error = path + " is missing";
            break;
        case engine::ReadStatus::TooLarge:
            // The limit is spelled out here, so it must change together with MaxFileBytes.
            loaded.error = path + " is larger than 1 MiB";
            break;
        case engine::ReadStatus::Unreadable:
            loaded.error = path + " is not a readable file";
            break;
        case engine::ReadStatus::Failed:
            loaded.error = path + " cannot be read (" + engine::DescribeReadError(file) + ")";
            break;
    }
    return cache.emplace(path, std::move(loaded)).first->second;
}

}  // namespace

std::optional<std::string> SkinCatalogue::Check(const std::string& path) {
    const Loaded& loaded = Load(path);
    if (loaded.catalogue) return std::nullopt;
    return loaded.error;
}

// The reference points into the cache, so callers may keep it. A failed load is cached too, and
// throws again on each call.
const SkinCatalogue& SkinCatalogue::Shared() {
    const Loaded& loaded = Load(Path());
    if (!loaded.catalogue) throw std::runtime_error(loaded.error);
    return *loaded.catalogue;
}

// An exact, case-sensitive match, or null. The pointer goes into `_skins` and is good only while
// this catalogue lives unchanged.
const SkinRecord* SkinCatalogue::Find(std::string_view name) const {
    for (const SkinRecord& skin : _skins)
        if (skin.name == name) return &skin;
    return nullptr;
}

const SkinLook& SkinCatalogue::LookOf(std::string_view name) const {
    const SkinRecord* skin = Find(name);
    return skin ? skin->look : Default().look;
}

}  // namespace Kelvarro
