#pragma once
// The game's small files, handled so that nothing found in the data folder can hang, crash or
// trick the game. Reads open without blocking, take regular files only and stop at a size
// limit. A replace writes the new content to a temporary file of its own beside the target,
// created exclusively (never through a link), flushes it to the disk and renames it over the
// target, so that a crash, a full disk or a second writer leaves either the old content or the
// new one, never a mix. Appends add whole lines or nothing and never follow a link.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The file operations a replace is made of. Tests derive from it to make one step fail.
class FileWriter {
  public:
    enum class Created { Ok, NameTaken, Failed };

    virtual ~FileWriter() = default;
    // Creates `path`, writes all of `content` and flushes it to the disk. Anything already at
    // `path` (a link included, which is not followed) is left alone: NameTaken. Failed may
    // leave part of the file behind; the replace removes it, whatever the writer.
    virtual Created CreateAndSync(const std::string& path, std::string_view content);
    // Renames `from` over `to` (atomic within one folder), then flushes the folder entry.
    virtual bool Rename(const std::string& from, const std::string& to);
    virtual void Remove(const std::string& path);
};

FileWriter& DefaultFileWriter();

// A fresh name for a temporary file beside `path`: the file's name, ".tmp-" and random letters.
std::string NewTemporaryPathFor(const std::string& path);
// The temporary files of `path` that a writer left behind when it was killed mid-save (and
// the fixed "<name>.tmp" of older versions of the game), as paths.
std::vector<std::string> LeftoverTemporariesOf(const std::string& path);
// Removes them; for the one program that writes `path` (the game holding its data folder).
void RemoveLeftoverTemporaries(const std::string& path);

// False when any step failed; `path` then still holds what it held before, and no temporary
// file of this call is left.
bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           FileWriter& writer = DefaultFileWriter());

// Called with the path after every successful replacement: the browser copies its data folder
// to lasting storage then. None by default.
void SetReplaceListener(std::function<void(const std::string& path)> listener);

// Renames `from` to `to` unless something is already at `to`: false then, and nothing moves.
// Whatever `from` is (a file, a folder, a link) moves as it is; a link is not followed.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// Moves a file the game cannot use out of the way of the one that replaces it, never over
// anything: to `<path>.damaged`; when that is taken (an older damaged file, kept too), to
// `<path>.damaged-<yyyyMMdd-HHmmss>` of the device's calendar (Time::LocalNow), then the same
// with `-2` up to `-100`. Names of other forms already there (an older game's) stay untouched.
// The name it went to, or nothing when it could not be moved. Any thread.
std::optional<std::string> MoveAside(const std::string& path);

enum class ReadStatus {
    Ok,
    Missing,     // no file there, or no folder above it
    TooLarge,    // larger than the limit; not read further
    Unreadable,  // not a regular file (a folder, a FIFO, a socket, a device, a link loop)
    Failed       // a file is there, but reading it failed (see `error`): the file is not at
                 // fault, and whatever it holds must not be taken for damage
};

struct ReadResult {
    ReadStatus status = ReadStatus::Unreadable;
    std::string content;  // set when status is Ok
    int error = 0;        // the errno of Failed
};

// Reads a whole file of at most `maxBytes`; a larger one is TooLarge and is not read further.
// Anything but a regular file is Unreadable, at once. A link is followed to what it names.
// Errors that pass (an I/O error, an interrupted call, no descriptor or memory left) are tried
// again a few times before the read is Failed; others (no permission) are Failed at once.
ReadResult ReadFileLimited(const std::string& path, size_t maxBytes);
// "Input/output error": what went wrong with a Failed read, for a log line.
std::string DescribeReadError(const ReadResult& result);
// Why a read that is not Ok read nothing, for a line about an asset: "no such file", "larger
// than 1 MiB" (`maxBytes`, in whole MiB), the error of a Failed read, or "not a readable file".
std::string DescribeUnread(const ReadResult& result, size_t maxBytes);

// Appends `line` and a newline to the regular file `path` (created when missing), all of it or
// nothing: a write that the disk cuts short is taken back. When the file does not end in a
// newline (a line cut short by a crash), one goes first, so the new line starts on its own.
// False when nothing was appended; a link at `path` is never followed.
bool AppendLine(const std::string& path, std::string_view line);

}  // namespace engine
