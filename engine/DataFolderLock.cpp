#include "engine/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Log.h"

namespace engine {

DataFolderLock::DataFolderLock(std::string folder) : _folder(std::move(folder)) {
    const std::string path = _folder + "/" + FileName;
    // Never through a link, never waiting on a FIFO; the file itself is kept between runs (a
    // lock file that is removed and made again can be held by two games at once).
    _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                 0644);
    if (_fd < 0) {
        _reason = "cannot open " + path + ": " + std::strerror(errno);
    } else if (struct stat info{}; ::fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        _reason = path + " is not a regular file";
    } else if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
        _status = Status::Held;
        return;
    } else if (errno == EWOULDBLOCK) {
        _status = Status::Busy;
    } else {
        _reason = "cannot lock " + path + ": " + std::strerror(errno);
    }
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    if (_status == Status::Unavailable)
        Log::Warning("data folder: " + _reason +
                     "; a second game on this folder would not be noticed");
}

DataFolderLock::~DataFolderLock() {
    if (_fd >= 0) ::close(_fd);  // closing drops the lock
}

std::string DataFolderLock::Describe() const {
    switch (_status) {
        case Status::Held:
            return "this game holds the data folder " + _folder;
        case Status::Busy:
            return "another game is running on the data folder " + _folder +
                   "; close it first, or give this one its own folder with --data-dir DIR";
        case Status::Unavailable:
            break;
    }
    return "no lock on the data folder " + _folder + ": " + _reason;
}

}  // namespace engine
