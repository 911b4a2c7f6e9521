#pragma once
// Events waiting to reach the studio: one JSON object a line in a file of the data folder, so
// that what a player did while offline, or just before the game was killed, is sent later.
// Lines are appended whole and removed only once the server has taken them; past its bounds the
// oldest lines go, and are counted. Thread-safe; every call may touch the disk, so the game
// calls it from a worker, never from a frame.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace sdk {

struct OutboxLimits {
    size_t maxEvents = 10000;
    size_t maxBytes = 5 * 1024 * 1024;
};

class Outbox {
  public:
    // Reads what an earlier run left (a line cut short by a crash is not kept). The count of
    // dropped lines lives beside the file, in `path` + ".dropped".
    Outbox(std::string path, OutboxLimits limits = {});

    // One event, a single line of JSON without its newline. Past a bound the oldest lines are
    // dropped first, down to nine tenths of it, so that a full outbox is not rewritten for every
    // new event.
    void Append(const std::string& line);

    struct Batch {
        std::vector<std::string> lines;
        uint64_t last = 0;  // the sequence number of the last line, for Remove
    };
    // The oldest lines, at most `maxLines` and about `maxBytes` (always one at least).
    Batch Peek(size_t maxLines, size_t maxBytes) const;
    // Removes the lines of a delivered batch; lines already dropped meanwhile stay gone. The
    // file may keep delivered lines at its head for a while (see Remove); a crash then only
    // means they are sent once more.
    void Remove(uint64_t last);

    size_t Count() const;
    size_t Bytes() const;
    // Lines dropped to keep the bounds, since the outbox was first made on this device.
    uint64_t Dropped() const;
    const std::string& Path() const { return _path; }

  private:
    struct Line {
        uint64_t seq;
        std::string text;
    };
    void DropOldest();        // under _mutex
    void Rewrite();           // under _mutex: the file becomes exactly _lines
    void KeepDroppedCount();  // under _mutex

    const std::string _path;
    const OutboxLimits _limits;
    mutable std::mutex _mutex;
    std::deque<Line> _lines;
    size_t _bytes = 0;         // of _lines, newlines included
    size_t _removedBytes = 0;  // delivered lines still at the head of the file
    uint64_t _nextSeq = 1;
    uint64_t _dropped = 0;
    bool _dropWarned = false;  // one log line while it stays full
    bool _failing = false;     // the last write failed: one log line per failing streak
};

}  // namespace sdk
