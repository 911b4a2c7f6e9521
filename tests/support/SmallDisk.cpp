#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Kelvarro::Testing {

SmallDisk::SmallDisk(std::filesystem::path folder, size_t bytes) : _folder(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(_folder, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("kelvarro-test", _folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) ==
        0)
        _mounted = true;
    else
        _reason = std::string(
                      "cannot mount a small tmpfs here (it needs root and the right to "
                      "mount): ") +
                  std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    // Detached, so that a file still open somewhere does not keep the mount.
    if (_mounted) ::umount2(_folder.c_str(), MNT_DETACH);
}

void SmallDisk::Fill(const std::string& name) {
    const std::string path = (_folder / name).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Large writes first, then ever smaller ones, until not a byte more fits.
    std::vector<char> block(64 * 1024, 'f');
    for (size_t size = block.size(); size > 0;) {
        if (::write(fd, block.data(), size) < static_cast<ssize_t>(size)) size /= 2;
    }
    ::close(fd);
}

void SmallDisk::Free(const std::string& name) {
    ::unlink((_folder / name).string().c_str());
}

}  // namespace Kelvarro::Testing
