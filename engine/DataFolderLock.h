#pragma once
// One game per data folder. Two games writing one save would each keep their own progress and
// the last one to save would win, so a game holds an advisory lock (flock) on a lock file in
// its data folder for as long as it runs; the system drops it when the process ends, however
// it ends. Readers such as `kelvarro profile show` take no lock and always work.
#include <string>

namespace engine {

class DataFolderLock {
  public:
    static constexpr const char* FileName = "kelvarro.lock";

    enum class Status {
        Held,        // this object holds the folder
        Busy,        // another game holds it
        Unavailable  // no lock can be taken here (a folder that cannot be written, a lock file
                     // that is not a regular file): the game plays on without one
    };

    // Takes the lock on `folder` at once, without waiting.
    explicit DataFolderLock(std::string folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Status GetStatus() const { return _status; }
    bool Busy() const { return _status == Status::Busy; }
    const std::string& Folder() const { return _folder; }
    // One line for the player: which folder is taken, or why no lock could be had.
    std::string Describe() const;

  private:
    std::string _folder;
    int _fd = -1;
    Status _status = Status::Unavailable;
    std::string _reason;  // why Unavailable
};

}  // namespace engine
