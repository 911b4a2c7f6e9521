// `--control`: the game played through a pipe. The line grammar (the script's, without frame
// numbers), and the real program fed from a file: one whole state line a frame with every key
// of the trace, commands that act as a finger does, a bad command that ends the run with exit
// status 2, and the end of the input that ends it as the player leaving does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Control.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;

TEST(ControlLineTest, ReadsTheScriptsCommandsSeparatedBySemicolons) {
    std::vector<Script::Event> events;
    ASSERT_EQ(Control::ParseLine("", 7, 1, &events), std::nullopt);
    EXPECT_TRUE(events.empty()) << "an empty line is no input";
    ASSERT_EQ(
        Control::ParseLine("  down 0.5 0.25 ;move 1 0;; up 1 0 ; key Escape;click nextButton ", 7,
                           3, &events),
        std::nullopt);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, Script::Kind::Down);
    EXPECT_FLOAT_EQ(events[0].at.y, 0.25f);
    EXPECT_EQ(events[1].kind, Script::Kind::Move);
    EXPECT_EQ(events[2].kind, Script::Kind::Up);
    EXPECT_EQ(events[3].key, engine::KeyCode::Escape);
    EXPECT_EQ(events[4].name, "nextButton");
    for (const Script::Event& e : events) {
        EXPECT_EQ(e.frame, 7);
        EXPECT_EQ(e.line, 3);
    }
}

TEST(ControlLineTest, ABadCommandIsNamed) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"tap 0 0", "unknown event 'tap'"},
        {"3 down 0 0", "unknown event '3'"},  // no frame numbers here
        {"down 0.5", "down takes x and y"},
        {"move 1.5 0", "from 0 to 1"},
        {"click attackButton; key ctrl", "unknown key 'ctrl'"},
        {"click fightbutton", "no button 'fightbutton'"},
    };
    for (const auto& c : cases) {
        std::vector<Script::Event> events;
        const auto why = Control::ParseLine(c.line, 1, 1, &events);
        ASSERT_TRUE(why) << c.line;
        EXPECT_NE(why->find(c.says), std::string::npos) << c.line << " -> " << *why;
    }
}

class ControlRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Testing::ProgramPath()))
            FAIL() << "build the program first: " << Testing::ProgramPath();
    }

    // The program on `input` (one line a frame) with `flags`.
    Testing::ProgramOptions Options(const std::string& input,
                                    const std::vector<std::string>& flags) {
        const fs::path in = dir.Path() / "input.txt";
        std::ofstream(in) << input;
        Testing::ProgramOptions options;
        options.args = {"--headless", "--seed", "4", "--data-dir", (dir.Path() / "data").string()};
        options.args.insert(options.args.end(), flags.begin(), flags.end());
        options.outputs = dir.Path();
        options.input = in;
        options.name = "run" + std::to_string(++runs);
        return options;
    }
    // Runs the program as above; its exit status, or -1.
    int Run(const std::string& input, const std::vector<std::string>& flags = {"--control"}) {
        const Testing::ProgramRun run = Testing::StartProgram(Options(input, flags));
        const Testing::ProgramEnd end = Testing::WaitProgram(run);
        out = Read(run.out);
        err = Read(run.err);
        return end.exited ? end.code : -1;
    }
    static std::string Read(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::vector<nlohmann::ordered_json> Lines() const {
        std::vector<nlohmann::ordered_json> lines;
        std::istringstream text(out);
        for (std::string line; std::getline(text, line);) {
            lines.push_back(nlohmann::ordered_json::parse(line, nullptr, false));
            EXPECT_FALSE(lines.back().is_discarded()) << line;
        }
        return lines;
    }
    static std::vector<std::string> Keys(const nlohmann::ordered_json& line) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : line.items()) keys.push_back(key);
        return keys;
    }
    static std::string Blank(int lines) { return std::string(static_cast<size_t>(lines), '\n'); }

    Testing::TempDataDir dir;
    std::string out, err;
    int runs = 0;
};

// Every frame writes a whole state line, every key of the trace (changed or not), before it
// reads the next line; when the input ends the game saves and ends with 0.
TEST_F(ControlRun, EachFrameWritesTheWholeStateAndTheEndOfInputSaves) {
    ASSERT_EQ(Run("", {"--trace", "--frames", "1"}), 0) << err;
    const std::vector<std::string> traced = Keys(Lines().at(0));
    ASSERT_GT(traced.size(), 40u);

    ASSERT_EQ(Run(Blank(90)), 0) << err;
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 91u) << "a line for each frame, and one more before the end";
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["frame"], i + 1);
        EXPECT_EQ(Keys(lines[i]), traced) << "frame " << i + 1;
    }
    for (const char* key : {"enemyCue", "playerReach", "playerX", "attackButton", "result"})
        EXPECT_TRUE(lines.back().contains(key)) << key;
    EXPECT_TRUE(fs::exists(dir.Path() / "data" / "save.dat")) << "saved as the player leaving";
}

// Commands go in as a finger's and keys' input of the next frame: a stroke drawn over a few
// lines, then two commands on one line that erase it and press a key.
TEST_F(ControlRun, CommandsActOnTheNextFrame) {
    const std::string input = Blank(80) +
                              "down 0.45 0.5\n"
                              "move 0.55 0.5\n"
                              "move 0.6 0.45\n"
                              "up 0.6 0.45\n" +
                              Blank(2) + "click eraseButton; key space\n" + Blank(3);
    ASSERT_EQ(Run(input), 0) << err;
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 91u);
    EXPECT_EQ(lines[80]["strokes"], 0) << "frame 81 is the line before the press";
    EXPECT_EQ(lines[81]["strokes"], 1) << "the press of line 81 lands on frame 82";
    EXPECT_EQ(lines[84]["points"], 4);
    EXPECT_LT(lines[84]["ink"].get<double>(), 1);
    EXPECT_EQ(lines[90]["strokes"], 0) << "erased";
    EXPECT_EQ(lines[90]["ink"], 1.0);
}

// A command that cannot be read ends the run at once with exit 2 and one line that names it.
TEST_F(ControlRun, ABadCommandEndsTheRunWithExitTwo) {
    ASSERT_EQ(Run(Blank(2) + "click attackButton; move 1.5 0.2\n" + Blank(20)), 2);
    EXPECT_EQ(Lines().size(), 3u) << "frames 1 to 3, and no more";
    const std::string line = "kelvarro: --control line 3: x and y must be numbers from 0 to 1\n";
    const size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("--control line", at + line.size()), std::string::npos) << "one line";
}

// A bot that goes away (it stops reading and closes the game's output) ends the run as the end
// of the input does: saved, exit 0, not killed by the broken pipe.
TEST_F(ControlRun, AReaderThatGoesAwayEndsTheRunAsTheEndOfInputDoes) {
    int toGame[2];
    ASSERT_EQ(::pipe2(toGame, O_CLOEXEC), 0);
    Testing::ProgramOptions options = Options(Blank(100000), {"--control"});
    options.output = toGame[1];
    const Testing::ProgramRun run = Testing::StartProgram(options);
    ::close(toGame[1]);
    ASSERT_GT(run.pid, 0);
    // Reads the first state line, then goes.
    char first[1];
    ASSERT_EQ(::read(toGame[0], first, 1), 1);
    ::close(toGame[0]);
    const Testing::ProgramEnd end = Testing::WaitProgram(run);
    EXPECT_TRUE(end.exited && end.code == 0) << Testing::Describe(end) << "\n" << Read(run.err);
    EXPECT_TRUE(fs::exists(dir.Path() / "data" / "save.dat"));
}

}  // namespace
}  // namespace Kelvarro
