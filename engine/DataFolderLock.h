#pragma once
// One game per data folder. Two games writing one save would each keep their own progress and
// the last one to save would win, so a game holds an advisory lock (flock) on its data folder
// itself, through a descriptor on the folder, for as long as it runs; the system drops it when
// the process ends, however it ends. Nothing planted at a file's name can take that lock away.
// The lock file `kelvarro.lock` in the folder is locked as well, where it can be, which is what
// earlier versions of the game lock. Readers such as `kelvarro profile show` take no lock and
// always work.
#include <string>

namespace engine {

class DataFolderLock {
  public:
    static constexpr const char* FileName = "kelvarro.lock";

    enum class Status {
        Held,         // this object holds the folder
        Busy,         // another game holds it
        Unavailable,  // no lock can be taken, and the folder cannot be written either (it
                      // cannot be opened, or is read-only): the game plays on without one
        Refused,      // the folder can be written, but no lock can be had on it (a file system
                      // without locks): a second game would go unnoticed, so none may start
        Lost          // held, until another game took the folder while it was gone (removed
                      // or replaced during play)
    };

    // Takes the lock on `folder` at once, without waiting. `holder` says who holds it, for the
    // line another program that finds the folder busy prints: it is written into the lock file.
    explicit DataFolderLock(std::string folder, std::string holder = GameHolder);
    static constexpr const char* GameHolder = "a game";
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Status GetStatus() const { return _status; }
    bool Busy() const { return _status == Status::Busy; }
    const std::string& Folder() const { return _folder; }
    // One line for the player: which folder is taken, or why no lock could be had.
    std::string Describe() const;

    // Looks again whether the lock still holds what the game writes: a folder removed or
    // replaced during play is made again and locked; a lock file removed is made again and
    // locked. False once another game holds the folder (Lost, said once in the log).
    bool Recheck();

    // Whether a lock of this process holds `folder` now (a folder the game may tidy up).
    static bool Holds(const std::string& folder);
    // Rechecks the lock of this process on `folder`; true when none is held there.
    static bool RecheckFor(const std::string& folder);

  private:
    bool LockFolder();  // opens and locks _folder; sets _status and _reason on failure
    void LockFile();    // the lock file, where it can be had
    void Release();

    std::string _folder;
    int _dirFd = -1;
    int _fileFd = -1;
    Status _status = Status::Unavailable;
    std::string _reason;  // why Unavailable or Refused
    std::string _holder;  // ours when Held; what the lock file said when Busy
};

}  // namespace engine
