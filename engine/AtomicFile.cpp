#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>  // rename, renameat2
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/Time.h"
#include "engine/crypto/SecureRandom.h"

namespace engine {

namespace {

constexpr std::string_view TemporaryMark = ".tmp-";
constexpr int CreateAttempts = 16;

bool SyncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, std::string_view content) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Letters that are safe in any file name; the random part only has to differ between writers.
std::string RandomLetters(size_t count) {
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::array<uint8_t, 16> bytes{};
    if (!crypto::SecureRandomBytes(bytes)) {
        // No generator: the process id, a counter and the clock still tell writers apart.
        static std::atomic<uint64_t> counter{0};
        uint64_t mix =
            static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (counter.fetch_add(1) << 40);
        for (auto& b : bytes) {
            mix ^= mix >> 29;
            mix *= 0xBF58476D1CE4E5B9ull;
            b = static_cast<uint8_t>(mix >> 56);
        }
    }
    std::string letters;
    for (size_t i = 0; i < count; ++i)
        letters += Alphabet[bytes[i % bytes.size()] % (sizeof Alphabet - 1)];
    return letters;
}

}  // namespace

FileWriter::Created FileWriter::CreateAndSync(const std::string& path, std::string_view content) {
    // O_EXCL: a file or a link already at the name (left there by anyone) is never written
    // through; the caller picks another name.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return errno == EEXIST ? Created::NameTaken : Created::Failed;
    bool ok = WriteAll(fd, content);
    // The data and the file size reach the disk before the rename can make them visible.
    if (ok && ::fdatasync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok ? Created::Ok : Created::Failed;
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

std::string NewTemporaryPathFor(const std::string& path) {
    return path + std::string(TemporaryMark) + RandomLetters(10);
}

std::vector<std::string> LeftoverTemporariesOf(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string name = target.filename().string();
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const bool current = entry.size() > name.size() + TemporaryMark.size() &&
                             entry.compare(0, name.size(), name) == 0 &&
                             entry.compare(name.size(), TemporaryMark.size(), TemporaryMark) == 0;
        const bool older = entry == name + ".tmp";
        // Only what a writer makes: regular files, or links planted at such a name (removing
        // a link never touches what it points to). A folder of that name is not ours.
        std::error_code kindError;
        const fs::file_status status = it->symlink_status(kindError);
        if ((current || older) && !kindError &&
            (fs::is_regular_file(status) || fs::is_symlink(status)))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void RemoveLeftoverTemporaries(const std::string& path) {
    for (const std::string& leftover : LeftoverTemporariesOf(path)) ::unlink(leftover.c_str());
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
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        const std::string temporary = NewTemporaryPathFor(path);
        switch (writer.CreateAndSync(temporary, content)) {
            case FileWriter::Created::NameTaken:
                continue;  // not ours: left alone, another name is tried
            case FileWriter::Created::Failed:
                writer.Remove(temporary);
                return false;
            case FileWriter::Created::Ok:
                if (writer.Rename(temporary, path)) {
                    if (ReplaceListener()) ReplaceListener()(path);
                    return true;
                }
                writer.Remove(temporary);
                return false;
        }
    }
    return false;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE  // glibc's; other C libraries (the browser's) have no renameat2
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        SyncFolderOf(to);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system or C library without the flag: look first. Only the game moves files in
    // its folder.
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0 || errno != ENOENT) return false;
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncFolderOf(to);
    return true;
}

std::optional<std::string> MoveAside(const std::string& path) {
    std::string target = path + ".damaged";
    if (RenameWithoutReplacing(path, target)) return target;
    const CalendarTime now = Time::LocalNow();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    for (int n = 1; n <= 100; ++n) {
        target = path + ".damaged-" + stamp;
        if (n > 1) target.append("-").append(std::to_string(n));
        if (RenameWithoutReplacing(path, target)) return target;
    }
    return std::nullopt;
}

namespace {

// Errors that say nothing about the file: another try may well succeed.
bool Passing(int error) {
    return error == EIO || error == EINTR || error == EMFILE || error == ENFILE ||
           error == ENOMEM || error == EAGAIN || error == ENOBUFS;
}

ReadResult ReadOnce(const std::string& path, size_t maxBytes) {
    ReadResult result;
    // O_NONBLOCK: opening a FIFO (or a device) in place of the file must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = errno;
        if (errno == ENOENT || errno == ENOTDIR)
            result.status = ReadStatus::Missing;
        else if (errno == ENXIO || errno == ELOOP || errno == ENODEV || errno == EISDIR)
            result.status = ReadStatus::Unreadable;  // a socket, a link loop, a device
        else
            result.status = ReadStatus::Failed;
        return result;
    }
    const auto failed = [&](int error) {
        ::close(fd);
        result.status = ReadStatus::Failed;
        result.error = error;
        return result;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return result;
    }
    if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        result.status = ReadStatus::TooLarge;
        return result;
    }
    // Reading one byte past the limit tells a file that grew past it from one that fits.
    std::string content;
    char buffer[16384];
    while (content.size() <= maxBytes) {
        const size_t want = std::min(sizeof buffer, maxBytes + 1 - content.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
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

}  // namespace

ReadResult ReadFileLimited(const std::string& path, size_t maxBytes) {
    constexpr int Attempts = 4;
    ReadResult result;
    for (int attempt = 1;; ++attempt) {
        result = ReadOnce(path, maxBytes);
        if (result.status != ReadStatus::Failed || !Passing(result.error) || attempt == Attempts)
            return result;
        // A moment for the disk or the process's descriptors to recover: 2, 4, 8 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
    }
}

std::string DescribeReadError(const ReadResult& result) {
    return std::strerror(result.error);
}

std::string DescribeUnread(const ReadResult& result, size_t maxBytes) {
    switch (result.status) {
        case ReadStatus::Missing:
            return "no such file";
        case ReadStatus::TooLarge:
            return "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        case ReadStatus::Failed:
            return DescribeReadError(result);
        case ReadStatus::Ok:
        case ReadStatus::Unreadable:
            break;
    }
    return "not a readable file";
}

bool AppendLine(const std::string& path, std::string_view line) {
    const int fd =
        ::open(path.c_str(),
               O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string text;
    text.reserve(line.size() + 2);
    if (info.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') text += '\n';
    }
    text.append(line);
    text += '\n';
    bool ok = WriteAll(fd, text);
    // A line the disk cut short is taken back, so that the file holds whole lines only; should
    // even that fail, the next append starts with a newline after the fragment.
    if (!ok && ::ftruncate(fd, info.st_size) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace engine
