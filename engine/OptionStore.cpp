#include "engine/OptionStore.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/Application.h"
#include "engine/BackgroundWriter.h"
#include "engine/DataFolderLock.h"
#include "engine/JsonInt32.h"
#include "engine/Log.h"

namespace engine {

namespace {
// Option files are a handful of keys; anything near this size is not ours.
constexpr size_t kMaxFileBytes = 256 * 1024;

OptionStore::Reader& CurrentReader() {
    static OptionStore::Reader reader;
    return reader;
}

ReadResult Read(const std::string& path) {
    return CurrentReader() ? CurrentReader()(path, kMaxFileBytes)
                           : ReadFileLimited(path, kMaxFileBytes);
}
}  // namespace

void OptionStore::SetReader(Reader reader) {
    CurrentReader() = std::move(reader);
}

OptionStore& OptionStore::Shared() {
    static std::unique_ptr<OptionStore> shared;
    const std::string path = Application::PersistentDataPath() + "/" + FileName;
    if (!shared || shared->FilePath() != path) {
        // What a game killed mid-write left; the one game on its data folder is the only writer,
        // and what this game handed to its writer has landed. Without the folder's lock another
        // game may be writing one, and they stay.
        BackgroundWriter::Shared().Wait();
        if (DataFolderLock::Holds(Application::PersistentDataPath()))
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
    BackgroundWriter::Shared().Wait();  // the file holds what was last set
    _values.clear();
    _others = nlohmann::json::object();
    _unsaved = false;
    // The file layer tries a read that fails for a moment again before it gives up.
    const ReadResult read = Read(_filePath);
    if (read.status == ReadStatus::Missing) return;
    if (read.status == ReadStatus::Failed) {
        // The bytes may well be fine: nothing replaces them this session.
        _unsaved = true;
        Log::Error("[OptionStore] cannot read " + _filePath + " (" + DescribeReadError(read) +
                   "); options start from defaults and are not saved until the game starts again");
        return;
    }
    nlohmann::json document;
    if (read.status == ReadStatus::Ok)
        document = nlohmann::json::parse(read.content, nullptr, false);
    if (!document.is_object()) {
        const char* why = read.status == ReadStatus::TooLarge ? "is too large"
                          : read.status == ReadStatus::Ok     ? "is not an options file"
                                                              : "is not a regular file";
        _unsaved = !MoveDamagedFileAside(why);
        return;
    }
    for (const auto& [key, value] : document.items()) {
        if (const auto v = JsonToInt32(value))
            _values[key] = *v;
        else
            _others[key] = value;  // not ours to interpret, nor to drop
    }
}

bool OptionStore::MoveDamagedFileAside(const char* why) {
    if (const auto target = MoveAside(_filePath)) {
        Log::Warning("[OptionStore] " + _filePath + " " + why + "; it was moved to " + *target +
                     " and options start from defaults");
        return true;
    }
    Log::Error("[OptionStore] " + _filePath + " " + why +
               ", nor can it be moved aside; it is left as it is, options start from defaults "
               "and are not saved");
    return false;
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
    _others.erase(key);
    return Write();
}

bool OptionStore::DeleteKey(const std::string& key) {
    if (_values.erase(key) + _others.erase(key) == 0) return !_unsaved;
    return Write();
}

bool OptionStore::DeleteAll() {
    _values.clear();
    _others = nlohmann::json::object();
    return Write();
}

bool OptionStore::Write() {
    if (_unsaved) return false;
    nlohmann::json document = _others;
    for (const auto& [key, value] : _values) document[key] = value;
    std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The writer keeps only the newest text of a file that is still waiting.
    BackgroundWriter::Shared().Submit(_filePath, [path = _filePath, text = std::move(text),
                                                  writer = _writer, failing = _writeFailing] {
        const bool written =
            ReplaceFileAtomically(path, text, writer ? *writer : DefaultFileWriter());
        if (!written && !*failing)
            Log::Error("[OptionStore] could not write " + path +
                       "; options are kept in memory until a write succeeds");
        *failing = !written;
    });
    return true;
}

}  // namespace engine
