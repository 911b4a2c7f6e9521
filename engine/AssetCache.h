#pragma once
// The game's authored data files (the weapon records, the level table, the skin catalogue): each
// is read whole with a size limit, checked whole, and kept by path for the rest of the run. A
// file that cannot be used is refused with one line naming the file and what is wrong,
//
//     weapons: /…/weapons.json: weapon 2 'Axe': 'mass' must be a number
//     skins: cannot open /…/skins.json (no such file)
//
// and gives the same line every time it is asked for; only a read that failed for a reason that
// may pass (the disk, no descriptors left) is tried again when the file is next asked for.
//
//     engine::AssetCache<Table> levels("levels", 1 << 20, [](const engine::AssetFile& file) {
//         const nlohmann::json doc = file.Json();
//         if (!doc.is_object()) file.Refuse("must be an object");
//         ...
//     });
//     const Table& table = levels.Get(path);  // throws engine::AssetRefused
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// An asset that cannot be used; what() is the one line that says which file and why.
class AssetRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file a check reads, and the wording of what it refuses.
class AssetFile {
  public:
    AssetFile(std::string_view subject, std::string path, std::string text)
        : _subject(subject), _path(std::move(path)), _text(std::move(text)) {}

    std::string_view Subject() const { return _subject; }
    const std::string& Path() const { return _path; }
    const std::string& Text() const { return _text; }
    // The text as JSON; a text that is none is refused.
    nlohmann::json Json() const;
    // "<subject>: <path>: <where>: <what>", or without `where` when it is empty.
    [[noreturn]] void Refuse(std::string_view where, std::string_view what) const;
    [[noreturn]] void Refuse(std::string_view what) const { Refuse({}, what); }

  private:
    std::string_view _subject;
    std::string _path, _text;
};

// Runs `check` on `file`: nothing when it passes, else the line of its refusal (a JSON value of
// the wrong kind, or any other error the check meets, is a refusal of the file too).
std::optional<std::string> CheckAsset(const AssetFile& file,
                                      const std::function<void(const AssetFile&)>& check);

// Reads the file at `path` (at most `maxBytes`) and checks it: nothing when it can be used, else
// the line of its refusal ("<subject>: cannot open <path> (no such file)" for a file it could not
// read, in DescribeUnread's words). `lasting`, when given, is set false when the read failed in a
// way that may pass.
std::optional<std::string> LoadAsset(std::string_view subject, const std::string& path,
                                     size_t maxBytes,
                                     const std::function<void(const AssetFile&)>& check,
                                     bool* lasting = nullptr);

// One kind of asset, by path. Safe to use from any thread.
template <class T>
class AssetCache {
  public:
    using Check = std::function<T(const AssetFile&)>;
    // `subject` begins every refusal ("weapons", "levels", "skins").
    AssetCache(std::string_view subject, size_t maxBytes, Check check)
        : _subject(subject), _maxBytes(maxBytes), _check(std::move(check)) {}

    // The asset at `path`, read and checked the first time; throws AssetRefused.
    const T& Get(const std::string& path) {
        std::string refusal;
        if (const T* asset = Find(path, &refusal)) return *asset;
        throw AssetRefused(refusal);
    }
    // Nothing when the asset at `path` can be used, else the line of its refusal.
    std::optional<std::string> Refusal(const std::string& path) {
        std::string refusal;
        if (Find(path, &refusal)) return std::nullopt;
        return refusal;
    }

  private:
    struct Entry {
        std::optional<T> asset;
        std::string refusal;
    };

    const T* Find(const std::string& path, std::string* refusal) {
        std::lock_guard guard(_lock);
        auto it = _entries.find(path);
        if (it == _entries.end()) {
            Entry entry;
            bool lasting = true;
            const auto refused = LoadAsset(
                _subject, path, _maxBytes,
                [&](const AssetFile& file) { entry.asset.emplace(_check(file)); }, &lasting);
            if (refused) {
                entry.asset.reset();
                entry.refusal = *refused;
            }
            if (!lasting) {  // not kept: asked for again next time
                *refusal = entry.refusal;
                return nullptr;
            }
            it = _entries.emplace(path, std::move(entry)).first;
        }
        if (!it->second.asset) *refusal = it->second.refusal;
        return it->second.asset ? &*it->second.asset : nullptr;
    }

    const std::string _subject;
    const size_t _maxBytes;
    const Check _check;
    std::mutex _lock;
    std::map<std::string, Entry> _entries;
};

}  // namespace engine
