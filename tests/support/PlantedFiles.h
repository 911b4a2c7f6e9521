#pragma once
// Things that can sit where the game expects one of its files: a folder, a FIFO, a socket, a
// link to someone else's file, a link to a device, a link to nothing.
#include <filesystem>
#include <ostream>
#include <string>

namespace Kelvarro::Testing {

enum class Planted { Folder, Fifo, Socket, LinkToVictim, LinkToDevice, DanglingLink };

// Puts one at `path` (its folder is made on the way); the victim link points at `victim`.
void Plant(Planted kind, const std::filesystem::path& path,
           const std::filesystem::path& victim = {});
// "folder", "fifo", "socket", "link_to_a_file", "link_to_a_device", "dangling_link".
std::string NameOf(Planted kind);
// How a test parameter prints: its name.
inline void PrintTo(Planted kind, std::ostream* out) {
    *out << NameOf(kind);
}

}  // namespace Kelvarro::Testing
