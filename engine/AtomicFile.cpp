#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace engine {

namespace {

bool SyncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    ::close(fd);
    return ok;
}

}  // namespace

bool FileWriter::WriteAndSync(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t written = 0;
    bool ok = true;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // The data and the file size reach the disk before the rename can make them visible.
    if (ok && ::fdatasync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool FileWriter::Rename(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename itself is durable only once the folder is flushed; the new content is already
    // safe, so a failure here does not undo anything.
    SyncFolderOf(to);
    return true;
}

void FileWriter::Remove(const std::string& path) {
    ::unlink(path.c_str());
}

FileWriter& DefaultFileWriter() {
    static FileWriter writer;
    return writer;
}

std::string TemporaryPathFor(const std::string& path) {
    return path + ".tmp";
}

namespace {
std::function<void(const std::string&)>& ReplaceListener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}
}  // namespace

void SetReplaceListener(std::function<void(const std::string& path)> listener) {
    ReplaceListener() = std::move(listener);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content, FileWriter& writer) {
    const std::string temporary = TemporaryPathFor(path);
    if (writer.WriteAndSync(temporary, content) && writer.Rename(temporary, path)) {
        if (ReplaceListener()) ReplaceListener()(path);
        return true;
    }
    writer.Remove(temporary);
    return false;
}

ReadResult ReadFileLimited(const std::string& path, size_t maxBytes) {
    ReadResult result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return result;
    }
    // Reading one byte past the limit tells a file that is too large from one that fits exactly.
    std::string content;
    char buffer[16384];
    while (content.size() <= maxBytes) {
        const size_t want = std::min(sizeof buffer, maxBytes + 1 - content.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (content.size() > maxBytes) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    result.content = std::move(content);
    result.status = ReadStatus::Ok;
    return result;
}

}  // namespace engine
