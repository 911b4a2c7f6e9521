/*
 * Creates file system entries that are not regular files at a path a test chooses, and gives each
 * kind a name for test output.
 */
#include "tests/support/PlantedFiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace Kelvarro::Testing {

namespace fs = std::filesystem;

// Apart from the folder kind, the path must still be free: mkfifo, bind and create_symlink fail on
// an existing name, while create_directory accepts a folder already there. Failures surface as
// exceptions, so a test cannot go on without its entry.
void Plant(Planted kind, const fs::path& path, const fs::path& victim) {
    fs::create_directories(path.parent_path());
    switch (kind) {
        case Planted::Folder:
            fs::create_directory(path);
            return;
        case Planted::Fifo:
            if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
            return;
        case Planted::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = path.string();
            // `>=` keeps one byte for the terminating zero, which the copy below includes: a
            // 108-byte sun_path takes names of up to 107 bytes.
            if (name.size() >= sizeof address.sun_path) throw std::runtime_error("path too long");
            std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // It is bind that creates the file. The result is kept so that the descriptor can be
            // closed before any throw.
            const bool bound =
                fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0) ::close(fd);  // the socket's file stays
            if (!bound) throw std::runtime_error("cannot bind a socket at " + name);
            return;
        }
        case Planted::LinkToVictim:
            fs::create_symlink(victim, path);
            return;
        case Planted::LinkToDevice:
            fs::create_symlink("/dev/zero", path);  // endless, if anyone read it to the end
            return;
        case Planted::DanglingLink:
            fs::create_symlink(path.parent_path() / "nothing-here", path);
            return;
    }
}

std::string NameOf(Planted kind) {
    switch (kind) {
        case Planted::Folder:
            return "folder";
        case Planted::Fifo:
            return "fifo";
        case Planted::Socket:
            return "socket";
        case Planted::LinkToVictim:
            return "link_to_a_file";
        case Planted::LinkToDevice:
            return "link_to_a_device";
        case Planted::DanglingLink:
            return "dangling_link";
    }
    // Reached only by a value outside the enum; leaving out a default lets compilers warn when a
    // new kind has no case.
    return "?";
}

}  // namespace Kelvarro::Testing
