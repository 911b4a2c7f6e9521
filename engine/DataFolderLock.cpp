#include "engine/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {

namespace {

// The locks this process holds, for Holds and RecheckFor.
std::mutex g_heldMutex;
std::vector<DataFolderLock*>& HeldLocks() {
    static std::vector<DataFolderLock*> held;
    return held;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the lock file says holds the folder: its first line, printable letters only, short.
std::string ReadHolder(const std::string& path) {
    const ReadResult file = ReadFileLimited(path, 512);
    if (file.status != ReadStatus::Ok) return {};
    std::string holder;
    for (char c : file.content) {
        if (c == '\n' || holder.size() >= 120) break;
        holder += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return holder;
}

}  // namespace

DataFolderLock::DataFolderLock(std::string folder, std::string holder)
    : _folder(std::move(folder)), _holder(std::move(holder)) {
    if (LockFolder()) LockFile();
    if (_status == Status::Busy) _holder = ReadHolder(_folder + "/" + FileName);
    if (_status == Status::Held) {
        std::lock_guard guard(g_heldMutex);
        HeldLocks().push_back(this);
        return;
    }
    if (_status == Status::Unavailable)
        Log::Warning("data folder: " + _reason +
                     "; a second game on this folder would not be noticed");
}

DataFolderLock::~DataFolderLock() {
    {
        std::lock_guard guard(g_heldMutex);
        auto& held = HeldLocks();
        held.erase(std::remove(held.begin(), held.end(), this), held.end());
    }
    Release();
}

void DataFolderLock::Release() {
    // Closing drops the locks; the file no longer names a holder.
    if (_fileFd >= 0 && _status == Status::Held) (void)!::ftruncate(_fileFd, 0);
    if (_fileFd >= 0) ::close(_fileFd);
    if (_dirFd >= 0) ::close(_dirFd);
    _fileFd = _dirFd = -1;
}

bool DataFolderLock::LockFolder() {
    _dirFd = ::open(_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_dirFd < 0) {
        _status = Status::Unavailable;
        _reason = "cannot open " + _folder + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(_dirFd, LOCK_EX | LOCK_NB) == 0) {
        _status = Status::Held;
        return true;
    }
    const int error = errno;
    ::close(_dirFd);
    _dirFd = -1;
    if (error == EWOULDBLOCK) {
        _status = Status::Busy;
        return false;
    }
    _reason = "cannot lock " + _folder + ": " + std::strerror(error);
    // A folder the game can write must be locked: unlocked, a second game's saves would mix
    // with this one's. One that cannot be written loses nothing to a second game.
    _status = ::access(_folder.c_str(), W_OK) == 0 ? Status::Refused : Status::Unavailable;
    return false;
}

void DataFolderLock::LockFile() {
    const std::string path = _folder + "/" + FileName;
    // Never through a link, never waiting on a FIFO; the file itself is kept between runs.
    // Anything odd at its name costs only this second lock: the folder's lock holds.
    const int fd = ::open(path.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;  // a game of an earlier version
        ::close(fd);
        if (busy) {
            Release();
            _status = Status::Busy;
        }
        return;
    }
    if (_fileFd >= 0) ::close(_fileFd);
    _fileFd = fd;
    // Who holds the folder, for the line of a program that finds it busy.
    const std::string line = _holder + ", process " + std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, line.data(), line.size(), 0);
}

bool DataFolderLock::Recheck() {
    if (_status == Status::Lost) return false;
    if (_status != Status::Held) return true;  // playing unlocked, as said at start
    struct stat mine {
    }, now{};
    const bool folderSame = ::fstat(_dirFd, &mine) == 0 && ::stat(_folder.c_str(), &now) == 0 &&
                            S_ISDIR(now.st_mode) && SameFile(mine, now);
    if (!folderSame) {
        // Removed or replaced during play: the game's files go to whatever is at the path
        // now, so that is what must be locked.
        std::error_code ec;
        std::filesystem::create_directories(_folder, ec);
        Release();
        if (!LockFolder()) {
            if (_status == Status::Busy) {
                _status = Status::Lost;
                Log::Error("data folder: another game took " + _folder +
                           " while it was gone; this game no longer saves there");
                return false;
            }
            // Not there and not to be made: saving fails and says so on its own.
            Log::Warning("data folder: " + _folder + " is gone and cannot be locked again (" +
                         _reason + ")");
            return true;
        }
        Log::Warning("data folder: " + _folder + " was removed or replaced; it is locked again");
    }
    const std::string path = _folder + "/" + FileName;
    struct stat file {
    }, held{};
    const bool fileSame = _fileFd >= 0 && ::fstat(_fileFd, &held) == 0 &&
                          ::lstat(path.c_str(), &file) == 0 && SameFile(held, file);
    if (!fileSame) {
        LockFile();
        if (_status == Status::Busy) {
            _status = Status::Lost;
            Log::Error("data folder: another game holds " + path +
                       "; this game no longer saves in " + _folder);
            return false;
        }
    }
    return true;
}

bool DataFolderLock::Holds(const std::string& folder) {
    std::lock_guard guard(g_heldMutex);
    for (DataFolderLock* lock : HeldLocks())
        if (lock->_folder == folder && lock->_status == Status::Held) return true;
    return false;
}

bool DataFolderLock::RecheckFor(const std::string& folder) {
    std::lock_guard guard(g_heldMutex);
    for (DataFolderLock* lock : HeldLocks())
        if (lock->_folder == folder) return lock->Recheck();
    return true;
}

std::string DataFolderLock::Describe() const {
    switch (_status) {
        case Status::Held:
            return "this game holds the data folder " + _folder;
        case Status::Busy:
            // A program of ours that is not a game holds it for a moment only.
            if (!_holder.empty() && _holder.rfind(GameHolder, 0) != 0)
                return "the data folder " + _folder + " is held by " + _holder +
                       "; start the game again once that is done";
            return "another game is running on the data folder " + _folder +
                   "; close it first, or give this one its own folder with --data-dir DIR";
        case Status::Refused:
            return "the data folder " + _folder + " cannot be locked (" + _reason +
                   "), so a second game on it would go unnoticed; give the game a folder on "
                   "a local disk with --data-dir DIR";
        case Status::Lost:
            return "another game took the data folder " + _folder + " during play";
        case Status::Unavailable:
            break;
    }
    return "no lock on the data folder " + _folder + ": " + _reason;
}

}  // namespace engine
