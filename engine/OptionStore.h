#pragma once
// The key-value option store: integer values by text key, kept in one file in the persistent
// data folder. Every set hands the whole file to the background writer, in line with the save,
// so that a switch the player flips survives a crash a moment later without the frame waiting
// on the disk. Keys the game does not read as integers are kept as they are and written back.
// A file that cannot be understood is moved aside (options.json.damaged) before anything
// replaces it; one that cannot be read (an I/O error that outlasts the file layer's tries, no
// descriptors left, no permission) plays from memory and is never written over.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/AtomicFile.h"

namespace engine {

class OptionStore {
  public:
    static constexpr const char* FileName = "options.json";

    // The store of the current persistent data folder; opened again when the folder changes.
    static OptionStore& Shared();

    // Reads `filePath` now; a missing file is an empty store.
    explicit OptionStore(std::string filePath, FileWriter* writer = nullptr);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    bool HasKey(const std::string& key) const;
    // Stores the value and hands the file to the background writer. False when the store does
    // not write at all (its file could not be read, nor moved aside); the value is kept in
    // memory all the same. A write that fails on the disk is one error line in the log, and
    // the next set writes everything again.
    bool SetInt(const std::string& key, int value);
    bool DeleteKey(const std::string& key);
    bool DeleteAll();

    const std::string& FilePath() const { return _filePath; }
    // Rereads the file, dropping what is in memory (once what was handed to the writer landed).
    void Reload();
    void SetFileWriter(FileWriter* writer) { _writer = writer; }
    // True while the file could not be read and stays untouched.
    bool Unsaved() const { return _unsaved; }

    // How the store reads its file; tests make reads fail. Null restores the real read.
    using Reader = std::function<ReadResult(const std::string& path, size_t maxBytes)>;
    static void SetReader(Reader reader);

  private:
    bool Write();
    bool MoveDamagedFileAside(const char* why);

    std::string _filePath;
    FileWriter* _writer;
    std::map<std::string, int> _values;
    nlohmann::json _others = nlohmann::json::object();  // keys of another kind, kept as found
    bool _unsaved = false;
    std::shared_ptr<bool> _writeFailing = std::make_shared<bool>(false);  // the writer's
};

}  // namespace engine
