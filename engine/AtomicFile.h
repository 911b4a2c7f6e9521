#pragma once
// Whole-file reads with a size limit, and replacing a file so that a crash, a full disk or a
// power cut in the middle leaves either the old content or the new one, never a mix: the new
// content goes to a temporary file in the same folder, is flushed to the disk, then renamed
// over the target.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The file operations a replace is made of. Tests derive from it to make one step fail.
class FileWriter {
  public:
    virtual ~FileWriter() = default;
    // Creates or truncates `path`, writes all of `content` and flushes it to the disk.
    virtual bool WriteAndSync(const std::string& path, std::string_view content);
    // Renames `from` over `to` (atomic within one folder), then flushes the folder entry.
    virtual bool Rename(const std::string& from, const std::string& to);
    virtual void Remove(const std::string& path);
};

FileWriter& DefaultFileWriter();

// The temporary file that ReplaceFileAtomically writes beside `path`.
std::string TemporaryPathFor(const std::string& path);

// False when any step failed; `path` then still holds what it held before, and the temporary
// file is gone.
bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           FileWriter& writer = DefaultFileWriter());

// Called with the path after every successful replacement: the browser copies its data folder
// to lasting storage then. None by default.
void SetReplaceListener(std::function<void(const std::string& path)> listener);

enum class ReadStatus { Ok, Missing, TooLarge, Unreadable };

struct ReadResult {
    ReadStatus status = ReadStatus::Unreadable;
    std::string content;  // set when status is Ok
};

// Reads a whole file of at most `maxBytes`; a larger one is TooLarge and is not read further.
ReadResult ReadFileLimited(const std::string& path, size_t maxBytes);

}  // namespace engine
