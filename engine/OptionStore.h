#pragma once
// The key-value option store: integer values by text key, kept in one file in the persistent
// data folder and rewritten atomically on every set, so a switch the player flips survives a
// crash in the next frame.
#include <map>
#include <optional>
#include <string>

#include "engine/AtomicFile.h"

namespace engine {

class OptionStore {
  public:
    static constexpr const char* FileName = "options.json";

    // The store of the current persistent data folder; opened again when the folder changes.
    static OptionStore& Shared();

    // Reads `filePath` now; a missing or unreadable file is an empty store.
    explicit OptionStore(std::string filePath, FileWriter* writer = nullptr);

    int GetInt(const std::string& key, int defaultValue = 0) const;
    bool HasKey(const std::string& key) const;
    // Stores the value and writes the file; false when the file could not be written (the value
    // is kept in memory all the same and goes to disk with the next successful write).
    bool SetInt(const std::string& key, int value);
    bool DeleteKey(const std::string& key);

    const std::string& FilePath() const { return _filePath; }
    // Rereads the file, dropping what is in memory.
    void Reload();
    void SetFileWriter(FileWriter* writer) { _writer = writer; }

  private:
    bool Write();

    std::string _filePath;
    FileWriter* _writer;
    std::map<std::string, int> _values;
};

}  // namespace engine
