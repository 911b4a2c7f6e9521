#include "sdk/analytics/Outbox.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace sdk {

namespace {
// An outbox larger than this on disk is not ours to read (its bounds are far below).
constexpr size_t MaxOutboxFileBytes = 64 * 1024 * 1024;
}  // namespace

Outbox::Outbox(std::string path, OutboxLimits limits) : _path(std::move(path)), _limits(limits) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(_path).parent_path(), ec);
    std::lock_guard lock(_mutex);
    const engine::ReadResult dropped = engine::ReadFileLimited(_path + ".dropped", 64);
    if (dropped.status == engine::ReadStatus::Ok) {
        const char* end = dropped.content.data() + dropped.content.size();
        std::from_chars(dropped.content.data(), end, _dropped);
    }
    const engine::ReadResult file = engine::ReadFileLimited(_path, MaxOutboxFileBytes);
    if (file.status != engine::ReadStatus::Ok) return;
    bool torn = false;
    std::istringstream in(file.content);
    for (std::string text; std::getline(in, text);) {
        // A line cut short by a crash (or anything else that is no JSON object) is not an event.
        if (text.empty()) continue;
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (!j.is_object()) {
            torn = true;
            continue;
        }
        _bytes += text.size() + 1;
        _lines.push_back({_nextSeq++, std::move(text)});
    }
    const bool over = _lines.size() > _limits.maxEvents || _bytes > _limits.maxBytes;
    if (over) DropOldest();
    if (torn || over) Rewrite();
}

void Outbox::Append(const std::string& line) {
    std::lock_guard lock(_mutex);
    _bytes += line.size() + 1;
    _lines.push_back({_nextSeq++, line});
    if (_lines.size() > _limits.maxEvents || _bytes > _limits.maxBytes) {
        DropOldest();
        Rewrite();
        return;
    }
    const bool ok = engine::AppendLine(_path, line);
    if (!ok && !_failing)
        engine::Log::Error("analytics: cannot append to the outbox " + _path +
                           "; its events wait in memory until a write succeeds");
    if (ok && _failing) Rewrite();  // the events kept only in memory reach the file too
    _failing = !ok;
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
    _dropped += n;
    KeepDroppedCount();
    if (_dropWarned) return;
    _dropWarned = true;  // until the outbox empties again
    engine::Log::Warning("analytics: the outbox is full; dropped its " + std::to_string(n) +
                         " oldest events (" + std::to_string(_dropped) +
                         " so far); more go the same way while it stays full");
}

void Outbox::Rewrite() {
    std::string all;
    all.reserve(_bytes);
    for (const Line& l : _lines) {
        all += l.text;
        all += '\n';
    }
    const bool ok = engine::ReplaceFileAtomically(_path, all);
    if (ok) _removedBytes = 0;
    if (!ok && !_failing)
        engine::Log::Error("analytics: cannot rewrite the outbox " + _path +
                           "; its events wait in memory until a write succeeds");
    _failing = !ok;
}

void Outbox::KeepDroppedCount() {
    engine::ReplaceFileAtomically(_path + ".dropped", std::to_string(_dropped) + "\n");
}

Outbox::Batch Outbox::Peek(size_t maxLines, size_t maxBytes) const {
    std::lock_guard lock(_mutex);
    Batch batch;
    size_t bytes = 0;
    for (const Line& l : _lines) {
        if (batch.lines.size() >= maxLines) break;
        if (!batch.lines.empty() && bytes + l.text.size() + 1 > maxBytes) break;
        bytes += l.text.size() + 1;
        batch.lines.push_back(l.text);
        batch.last = l.seq;
    }
    return batch;
}

void Outbox::Remove(uint64_t last) {
    std::lock_guard lock(_mutex);
    while (!_lines.empty() && _lines.front().seq <= last) {
        _bytes -= _lines.front().text.size() + 1;
        _removedBytes += _lines.front().text.size() + 1;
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

size_t Outbox::Count() const {
    std::lock_guard lock(_mutex);
    return _lines.size();
}

size_t Outbox::Bytes() const {
    std::lock_guard lock(_mutex);
    return _bytes;
}

uint64_t Outbox::Dropped() const {
    std::lock_guard lock(_mutex);
    return _dropped;
}

}  // namespace sdk
