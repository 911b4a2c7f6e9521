#pragma once
// `--control`: the game played through a pipe, one frame at a time. After each frame the game
// writes one JSON line with that frame's whole state (every key of `--trace`, whether or not it
// changed), then reads one line of input for the next frame: empty for none, or commands
// separated by ';' in the grammar of `--script` without the frame number:
//
//     down X Y; move X Y; up X Y; key NAME; click BUTTON
//
// The end of the input ends the run as the player leaving does (the game saves; exit 0). A
// command that cannot be read is one line on standard error, and the run ends with exit 2.
// Bots, tests and studies of the difficulty play this way, seeing what the trace shows.
#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Script.h"

namespace Kelvarro {

class Control : public FrameDriver {
  public:
    Control(std::istream& in, std::FILE* out);

    // The commands of one input line (its `number` counts from 1), as events of `frame`; nothing
    // when every command reads, else what is wrong with the first that does not.
    static std::optional<std::string> ParseLine(const std::string& line, int64_t frame, int number,
                                                std::vector<Script::Event>* events);

    void BeforeFrame(engine::World& world, int64_t frame) override;
    void AfterFrame(engine::World& world, int64_t frame) override;

    // A command could not be read: the run ends with exit status 2.
    bool Failed() const { return !_error.empty(); }
    const std::string& Error() const { return _error; }

  private:
    std::istream& _in;
    std::FILE* _out;
    Script _input;
    int _lines = 0;
    bool _ended = false;
    std::string _error;
};

}  // namespace Kelvarro
