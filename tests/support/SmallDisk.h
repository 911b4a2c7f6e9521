#pragma once
// A small file system of its own (a tmpfs) mounted on a folder, so that a test can fill the
// disk. Mounting needs root and the right to mount; where that is missing the disk is not
// mounted, and Reason() says why, for the test to skip with.
#include <cstddef>
#include <filesystem>
#include <string>

namespace Kelvarro::Testing {

class SmallDisk {
  public:
    SmallDisk(std::filesystem::path folder, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return _mounted; }
    const std::string& Reason() const { return _reason; }
    const std::filesystem::path& Path() const { return _folder; }

    // Writes `name` until the disk is full; the file then takes every byte left.
    void Fill(const std::string& name = "filler");
    // Removes that file again: the disk has room.
    void Free(const std::string& name = "filler");

  private:
    std::filesystem::path _folder;
    bool _mounted = false;
    std::string _reason;
};

}  // namespace Kelvarro::Testing
