#pragma once
// Events waiting to reach the studio: one JSON object a line in a file of the data folder, so
// that what a player did while offline, or just before the game was killed, is sent later.
// Lines are appended whole and removed only once the server has taken them; past its bounds the
// oldest lines go, and are counted. Thread-safe; every call may touch the disk, so the game
// calls it from a worker, never from a frame.
//
// Beside it, in the same folder: `outbox.rejected.jsonl`, the lines the server refused as bad
// input and the lines read back that were no rows (kept for a person to read, up to a bound);
// and `outbox.counts`, the totals every row reports (dropped, rejected, lost), rewritten in place
// so that it can still be kept on a disk with no room left.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/analytics/EventRow.h"

namespace sdk {

struct OutboxLimits {
    size_t maxEvents = 10000;
    size_t maxBytes = 5 * 1024 * 1024;
    size_t maxRejectedBytes = 1024 * 1024;  // refused lines kept past this are only counted
};

class Outbox {
  public:
    // A line read back: the line to keep (possibly brought up to date), or nothing for one that
    // is no row.
    using LineCheck = std::function<std::optional<std::string>(const std::string&)>;

    // Reads what an earlier run left; the lines `check` refuses (by default, those that are no
    // JSON object) go to the rejected file.
    Outbox(std::string path, OutboxLimits limits = {}, LineCheck check = nullptr);
    // Events that only ever lived in memory (the disk refused them until now) are lost with the
    // game: they are counted, with one line in the log.
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // One event, a single line of JSON without its newline. Past a bound the oldest lines are
    // dropped first, down to nine tenths of it, so that a full outbox is not rewritten for every
    // new event.
    void Append(const std::string& line);

    struct Batch {
        std::vector<std::string> lines;
        uint64_t last = 0;  // the sequence number of the last line, for Remove
        size_t bytes = 0;   // newlines included
    };
    // The oldest lines after the first `skip`, at most `maxLines` and about `maxBytes` (always
    // one at least).
    Batch Peek(size_t skip, size_t maxLines, size_t maxBytes) const;
    // Removes the lines up to `last`, a delivered batch; lines already dropped meanwhile stay
    // gone. The file may keep delivered lines at its head for a while (see Remove); a crash then
    // only means they are sent once more.
    void Remove(uint64_t last);
    // The oldest `count` lines were refused by the server: they move to the rejected file.
    void RejectOldest(size_t count);

    size_t Count() const;
    size_t Bytes() const;
    // Totals since the outbox was first made on this device.
    DeliveryCounts Counts() const;
    uint64_t Dropped() const { return Counts().dropped; }
    const std::string& Path() const { return _path; }
    const std::string& RejectedPath() const { return _rejectedPath; }
    const std::string& CountsPath() const { return _countsPath; }

  private:
    struct Line {
        uint64_t seq;
        std::string text;
        bool saved;  // the file holds it
    };
    void DropOldest();                     // under _mutex
    void Rewrite();                        // under _mutex: the file becomes exactly _lines
    void Reject(const std::string& text);  // under _mutex
    void KeepCounts();                     // under _mutex
    void WriteFailed(const char* what);    // under _mutex

    const std::string _path, _rejectedPath, _countsPath;
    const OutboxLimits _limits;
    mutable std::mutex _mutex;
    std::deque<Line> _lines;
    size_t _bytes = 0;         // of _lines, newlines included
    size_t _removedBytes = 0;  // delivered lines still at the head of the file
    size_t _rejectedBytes = 0;
    uint64_t _nextSeq = 1;
    DeliveryCounts _counts;
    int _countsFile = -1;      // kept open: rewritten in place, it needs no new room
    bool _dropWarned = false;  // one log line while it stays full
    bool _failing = false;     // the last write failed: one log line per failing streak
};

}  // namespace sdk
