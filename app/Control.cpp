/*
 * Trades one line of state for one line of commands after each frame. AfterFrame writes and
 * flushes the state, then blocks in getline until an answer arrives, so the other end sets the
 * pace. ParseLine turns the answer into events, which go into the held script, and BeforeFrame
 * plays them on the next frame.
 */
#include "app/Control.h"

#include "app/Trace.h"
#include "engine/Application.h"
#include "engine/World.h"

namespace Kelvarro {

Control::Control(std::istream& in, std::FILE* out)
    : _in(in), _out(out), _input({}, "--control line") {}

std::optional<std::string> Control::ParseLine(const std::string& line, int64_t frame, int number,
                                              std::vector<Script::Event>* events) {
    size_t start = 0;
    // The bound includes size(), where substr still gives an empty piece: for "a;" the second pass
    // starts at 2, finds no words and ends the loop.
    while (start <= line.size()) {
        size_t end = line.find(';', start);
        if (end == std::string::npos) end = line.size();
        const std::vector<std::string> words = Script::Words(line.substr(start, end - start));
        start = end + 1;
        if (words.empty()) continue;  // nothing between two separators
        Script::Event e;
        e.frame = frame;
        e.line = number;
        // Events read before the bad command stay in `events`; AfterFrame drops them all.
        if (auto why = Script::ParseCommand(words, 0, &e)) return why;
        events->push_back(std::move(e));
    }
    return std::nullopt;
}

void Control::BeforeFrame(engine::World& world, int64_t frame) {
    _input.BeforeFrame(world, frame);
}

void Control::AfterFrame(engine::World& world, int64_t frame) {
    if (_ended || Failed()) return;
    const engine::TimeState& t = world.GetTime();
    std::string state = Trace::Line(t.frameCount, t.time, t.realtimeSinceStartup);
    state.push_back('\n');
    const bool written =
        std::fwrite(state.data(), 1, state.size(), _out) == state.size() && std::fflush(_out) == 0;
    std::string line;
    if (!written || !std::getline(_in, line)) {
        // The other end is gone (it closed the input, or stopped reading and closed the
        // output): as when the player leaves, the game saves and the run ends.
        _ended = true;
        engine::Application::Quit();
        return;
    }
    ++_lines;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<Script::Event> events;
    // This frame's BeforeFrame has already run, so the commands belong to the next one.
    if (auto why = ParseLine(line, frame + 1, _lines, &events)) {
        _error = "--control line " + std::to_string(_lines) + ": " + *why;
        engine::Application::Quit();
        return;
    }
    for (Script::Event& e : events) _input.Add(std::move(e));
}

}  // namespace Kelvarro
