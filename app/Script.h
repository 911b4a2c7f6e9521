#pragma once
// `--script FILE`: timed input replayed through the same events a person's finger and keys
// make. One event a line:
//
//     <frame> down <x> <y>     the finger touches the screen
//     <frame> move <x> <y>     the finger moves
//     <frame> up <x> <y>       the finger leaves the screen
//     <frame> key <name>       a key goes down on that frame and up on the next
//                              (escape, space, f12, return, or a letter)
//     <frame> click <name>     a press at the centre of the game's button of that name on
//                              that frame, and the release on the next
//
// x and y are fractions of the screen from its top-left corner (0 to 1), so a script works at
// any window size. Frames count from 1. Blank lines and lines starting with '#' are skipped.
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "engine/Input.h"
#include "engine/Math.h"

namespace Kelvarro {

class Script : public FrameDriver {
  public:
    enum class Kind { Down, Move, Up, Key, Click };
    struct Event {
        int64_t frame = 0;
        Kind kind = Kind::Down;
        engine::Vector2 at;  // fractions from the top-left, for the pointer
        engine::KeyCode key = engine::KeyCode::None;
        std::string name;  // the UI object of a click
        int line = 0;
    };

    // Null on the first malformed line, with "line N: what is wrong" in `error`.
    static std::unique_ptr<Script> Parse(std::istream& in, std::string* error);
    // As Parse, for a file; an unreadable file is an error too.
    static std::unique_ptr<Script> Load(const std::string& path, std::string* error);

    // Reads one event's words from `first` on (its verb and what follows it) into `event`;
    // nothing when they make an event, else what is wrong. The one grammar of scripts and of
    // `--control`'s commands.
    static std::optional<std::string> ParseCommand(const std::vector<std::string>& words,
                                                   size_t first, Event* event);
    // The words of a line, split at blanks.
    static std::vector<std::string> Words(const std::string& text);

    // `source` names where an event's line came from in messages ("script line 12").
    explicit Script(std::vector<Event> events, std::string source = "script line");
    // One more event, for a frame not yet run.
    void Add(Event event);

    void BeforeFrame(engine::World& world, int64_t frame) override;

    const std::vector<Event>& Events() const { return _events; }
    // Clicks whose object could not be found, as "frame F: name" (the first MostMissesKept).
    static constexpr size_t MostMissesKept = 1000;
    const std::vector<std::string>& Misses() const { return _misses; }

  private:
    void Release(engine::World& world, int64_t frame);
    std::vector<Event> _events;  // by frame, file order within a frame
    size_t _next = 0;
    struct Pending {
        int64_t frame;
        bool pointer;  // else a key
        engine::Vector2 pixels;
        engine::KeyCode key;
    };
    std::vector<Pending> _pending;  // releases due on a later frame
    std::vector<std::string> _misses;
    std::string _source;
};

// Pixels (origin bottom-left) of a point given as fractions from the top-left.
engine::Vector2 ScriptPointToPixels(engine::Vector2 fraction, int screenWidth, int screenHeight);

}  // namespace Kelvarro
