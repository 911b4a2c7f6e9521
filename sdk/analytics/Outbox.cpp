#include "sdk/analytics/Outbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace sdk {

namespace {
// An outbox larger than this on disk is not ours to read (its bounds are far below).
constexpr size_t MaxOutboxFileBytes = 64 * 1024 * 1024;

// "analytics/outbox.jsonl" gives "analytics/outbox" + ending.
std::string Beside(const std::string& path, const char* ending) {
    std::filesystem::path p(path);
    return (p.parent_path() / p.stem()).string() + ending;
}

// The counts file is always exactly this long, so that rewriting it takes no new room.
constexpr const char* CountsFormat =
    "dropped %020" PRIu64 "\nrejected %020" PRIu64 "\nlost %020" PRIu64 "\n";
constexpr size_t CountsBytes = 8 + 20 + 1 + 9 + 20 + 1 + 5 + 20 + 1;

bool ParseCounts(const std::string& text, DeliveryCounts& counts) {
    return std::sscanf(text.c_str(), "dropped %" SCNu64 "\nrejected %" SCNu64 "\nlost %" SCNu64,
                       &counts.dropped, &counts.rejected, &counts.lost) == 3;
}
}  // namespace

Outbox::Outbox(std::string path, OutboxLimits limits, LineCheck check)
    : _path(std::move(path)),
      _rejectedPath(Beside(_path, ".rejected.jsonl")),
      _countsPath(Beside(_path, ".counts")),
      _limits(limits) {
    if (!check)
        check = [](const std::string& line) -> std::optional<std::string> {
            if (!nlohmann::json::parse(line, nullptr, false).is_object()) return std::nullopt;
            return line;
        };
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(_path).parent_path(), ec);
    std::lock_guard lock(_mutex);
    const engine::ReadResult counts = engine::ReadFileLimited(_countsPath, CountsBytes);
    if (counts.status != engine::ReadStatus::Ok || !ParseCounts(counts.content, _counts)) {
        // An outbox from before the counts file kept only its drops, in a file of their own.
        const engine::ReadResult dropped = engine::ReadFileLimited(_path + ".dropped", 64);
        if (dropped.status == engine::ReadStatus::Ok)
            std::sscanf(dropped.content.c_str(), "%" SCNu64, &_counts.dropped);
    }
    _countsFile = ::open(_countsPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    KeepCounts();
    if (::access((_path + ".dropped").c_str(), F_OK) == 0 && _countsFile >= 0)
        std::filesystem::remove(_path + ".dropped", ec);
    if (const engine::ReadResult rejected =
            engine::ReadFileLimited(_rejectedPath, _limits.maxRejectedBytes);
        rejected.status == engine::ReadStatus::Ok)
        _rejectedBytes = rejected.content.size();
    else if (rejected.status == engine::ReadStatus::TooLarge)
        _rejectedBytes = _limits.maxRejectedBytes;

    const engine::ReadResult file = engine::ReadFileLimited(_path, MaxOutboxFileBytes);
    if (file.status != engine::ReadStatus::Ok) return;
    bool changed = false;
    std::istringstream in(file.content);
    for (std::string text; std::getline(in, text);) {
        if (text.empty()) continue;
        // A line cut short by a crash, or anything else that is no row, would only be refused
        // by the server, and would hold back every row after it: it is set aside.
        std::optional<std::string> row = check(text);
        if (!row) {
            Reject(text);
            changed = true;
            continue;
        }
        changed = changed || *row != text;
        _bytes += row->size() + 1;
        _lines.push_back({_nextSeq++, std::move(*row), true});
    }
    const bool over = _lines.size() > _limits.maxEvents || _bytes > _limits.maxBytes;
    if (over) DropOldest();
    if (changed || over) Rewrite();
    KeepCounts();
}

Outbox::~Outbox() {
    std::lock_guard lock(_mutex);
    const auto unsaved = [this] {
        return static_cast<uint64_t>(
            std::count_if(_lines.begin(), _lines.end(), [](const Line& l) { return !l.saved; }));
    };
    if (unsaved() > 0) Rewrite();  // the disk may have room again
    if (const uint64_t lost = unsaved(); lost > 0) {
        _counts.lost += lost;
        KeepCounts();
        engine::Log::Error("analytics: " + std::to_string(lost) +
                           " events could not be written to the outbox before the game ended "
                           "and are lost; the next delivered event counts them");
    }
    if (_countsFile >= 0) ::close(_countsFile);
}

void Outbox::Append(const std::string& line) {
    std::lock_guard lock(_mutex);
    _bytes += line.size() + 1;
    _lines.push_back({_nextSeq++, line, false});
    if (_lines.size() > _limits.maxEvents || _bytes > _limits.maxBytes) {
        DropOldest();
        Rewrite();
        return;
    }
    if (!engine::AppendLine(_path, line)) {
        WriteFailed("append to");
        return;
    }
    _lines.back().saved = true;
    if (_failing) Rewrite();  // the events kept only in memory reach the file too
    _failing = false;
}

void Outbox::WriteFailed(const char* what) {
    if (!_failing)
        engine::Log::Error(std::string("analytics: cannot ") + what + " the outbox " + _path +
                           " (is the disk full?); new events are kept in memory until a write "
                           "succeeds, and are lost and counted if the game ends first");
    _failing = true;
}

void Outbox::DropOldest() {
    const size_t events = _limits.maxEvents - _limits.maxEvents / 10;
    const size_t bytes = _limits.maxBytes - _limits.maxBytes / 10;
    uint64_t n = 0;
    while (!_lines.empty() && (_lines.size() > events || _bytes > bytes)) {
        _bytes -= _lines.front().text.size() + 1;
        _lines.pop_front();
        ++n;
    }
    if (n == 0) return;
    _counts.dropped += n;
    KeepCounts();
    if (_dropWarned) return;
    _dropWarned = true;  // until the outbox empties again
    engine::Log::Warning("analytics: the outbox is full; dropped its " + std::to_string(n) +
                         " oldest events (" + std::to_string(_counts.dropped) +
                         " so far); more go the same way while it stays full");
}

void Outbox::Rewrite() {
    std::string all;
    all.reserve(_bytes);
    for (const Line& l : _lines) {
        all += l.text;
        all += '\n';
    }
    if (!engine::ReplaceFileAtomically(_path, all)) {
        // The file keeps what it held: the lines saved before are still in it.
        WriteFailed("rewrite");
        return;
    }
    _removedBytes = 0;
    for (Line& l : _lines) l.saved = true;
    _failing = false;
}

void Outbox::Reject(const std::string& text) {
    ++_counts.rejected;
    if (_rejectedBytes + text.size() + 1 > _limits.maxRejectedBytes) return;  // counted only
    if (engine::AppendLine(_rejectedPath, text)) _rejectedBytes += text.size() + 1;
}

void Outbox::KeepCounts() {
    if (_countsFile < 0) return;
    char text[CountsBytes + 1];
    std::snprintf(text, sizeof text, CountsFormat, _counts.dropped, _counts.rejected, _counts.lost);
    // In place and always the same length: a disk with no room left still takes it once the
    // file has been made.
    if (::pwrite(_countsFile, text, CountsBytes, 0) != static_cast<ssize_t>(CountsBytes))
        engine::Log::Warning("analytics: cannot keep the delivery counts in " + _countsPath);
}

Outbox::Batch Outbox::Peek(size_t skip, size_t maxLines, size_t maxBytes) const {
    std::lock_guard lock(_mutex);
    Batch batch;
    for (size_t i = skip; i < _lines.size(); ++i) {
        const Line& l = _lines[i];
        if (batch.lines.size() >= maxLines) break;
        if (!batch.lines.empty() && batch.bytes + l.text.size() + 1 > maxBytes) break;
        batch.bytes += l.text.size() + 1;
        batch.lines.push_back(l.text);
        batch.last = l.seq;
    }
    return batch;
}

void Outbox::Remove(uint64_t last) {
    std::lock_guard lock(_mutex);
    while (!_lines.empty() && _lines.front().seq <= last) {
        _bytes -= _lines.front().text.size() + 1;
        if (_lines.front().saved) _removedBytes += _lines.front().text.size() + 1;
        _lines.pop_front();
    }
    if (_lines.empty()) _dropWarned = false;
    // Delivered lines may stay in the file a while: after a crash they are sent again, and the
    // table keeps one row per event id. Rewriting only once they outweigh the rest (or nothing
    // else is left) keeps a long backlog from being copied once per batch.
    if (_removedBytes > 0 &&
        (_lines.empty() || _removedBytes >= std::max<size_t>(_bytes, 256 * 1024)))
        Rewrite();
}

void Outbox::RejectOldest(size_t count) {
    std::lock_guard lock(_mutex);
    for (; count > 0 && !_lines.empty(); --count) {
        Reject(_lines.front().text);
        _bytes -= _lines.front().text.size() + 1;
        if (_lines.front().saved) _removedBytes += _lines.front().text.size() + 1;
        _lines.pop_front();
    }
    KeepCounts();
    // Gone from the file at once: a refused row read back would be refused again.
    Rewrite();
}

size_t Outbox::Count() const {
    std::lock_guard lock(_mutex);
    return _lines.size();
}

size_t Outbox::Bytes() const {
    std::lock_guard lock(_mutex);
    return _bytes;
}

DeliveryCounts Outbox::Counts() const {
    std::lock_guard lock(_mutex);
    return _counts;
}

}  // namespace sdk
