#include "engine/OptionStore.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/JsonInt32.h"
#include "engine/Log.h"

namespace engine {

namespace {
// Option files are a handful of keys; anything near this size is not ours.
constexpr size_t kMaxFileBytes = 256 * 1024;
}  // namespace

OptionStore& OptionStore::Shared() {
    static std::unique_ptr<OptionStore> shared;
    const std::string path = Application::PersistentDataPath() + "/" + FileName;
    if (!shared || shared->FilePath() != path) {
        // What a game killed mid-write left; the one game on its data folder is the only writer.
        RemoveLeftoverTemporaries(path);
        shared = std::make_unique<OptionStore>(path);
    }
    return *shared;
}

OptionStore::OptionStore(std::string filePath, FileWriter* writer)
    : _filePath(std::move(filePath)), _writer(writer) {
    Reload();
}

void OptionStore::Reload() {
    _values.clear();
    const ReadResult read = ReadFileLimited(_filePath, kMaxFileBytes);
    if (read.status == ReadStatus::Missing) return;
    nlohmann::json document;
    if (read.status == ReadStatus::Ok)
        document = nlohmann::json::parse(read.content, nullptr, false);
    if (!document.is_object()) {
        Log::Warning("[OptionStore] " + _filePath + " is unreadable; options start from defaults");
        return;
    }
    // Keys of another kind than a 32-bit integer are not ours to interpret; they are dropped.
    for (const auto& [key, value] : document.items())
        if (const auto v = JsonToInt32(value)) _values[key] = *v;
}

int OptionStore::GetInt(const std::string& key, int defaultValue) const {
    const auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

bool OptionStore::HasKey(const std::string& key) const {
    return _values.count(key) != 0;
}

bool OptionStore::SetInt(const std::string& key, int value) {
    _values[key] = value;
    return Write();
}

bool OptionStore::DeleteKey(const std::string& key) {
    if (_values.erase(key) == 0) return true;
    return Write();
}

bool OptionStore::Write() {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : _values) document[key] = value;
    const std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (ReplaceFileAtomically(_filePath, text, _writer ? *_writer : DefaultFileWriter()))
        return true;
    Log::Error("[OptionStore] could not write " + _filePath);
    return false;
}

}  // namespace engine
