// The program's command line: what it accepts, and every refusal as one readable line with
// exit status 2.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"

namespace Kelvarro {
namespace {

// One refused command line and a part of the answer it must get. The name becomes the end of a
// test's name, so GoogleTest needs it unique and made of letters, digits and underscores.
struct Refused {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;  // part of the line
};

// Test lists and failures show the case's name, not its bytes.
void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.name;
}

// Too large for every number flag and longer than the 240 characters allowed to a whole error
// line, so its rows pass just when the quoted value is cut short. It must stay above the table,
// which copies it while the file's globals are set up in order.
const std::string Long(400, '9');

// Rows sit at or just past an edge. The limit of --frames is a day at the chosen rate: 86400
// seconds times 60 is 5184000, times 30 is 2592000. The seed 18446744073709551616 is one more than
// 64 bits hold, and 1e999 is beyond a double. The width 4294967360 is 2 to the 32nd plus 64, so
// cut to 32 bits it would pass as the accepted width 64. A newline inside a value must come back
// as a question mark, or the refusal would span two lines.
const Refused RefusedLines[] = {
    {"FramesNaN", {"--frames", "nan"}, "--frames takes a whole number from 1 to 5184000"},
    {"FramesZero", {"--frames", "0"}, "not '0'"},
    {"FramesNegative", {"--frames", "-5"}, "not '-5'"},
    {"FramesBeyondADay", {"--frames", "5184001"}, "from 1 to 5184000"},
    {"FramesBeyondADayAtTheFps", {"--fps", "30", "--frames", "2592001"}, "from 1 to 2592000"},
    {"FramesHuge", {"--frames", Long}, "'999999999999999999999999...'"},
    {"FramesFraction", {"--frames", "1.5"}, "not '1.5'"},
    {"FpsZero", {"--fps", "0"}, "--fps takes a whole number from 1 to 1000"},
    {"FpsInfinite", {"--fps", "inf"}, "--fps takes"},
    {"SeedNegative",
     {"--seed", "-1"},
     "--seed takes a whole number from 0 to 18446744073709551615"},
    {"SeedBeyond64Bits", {"--seed", "18446744073709551616"}, "(64 bits)"},
    {"SeedText", {"--seed", "seven"}, "not 'seven'"},
    {"AdFillNaN", {"--ad-fill", "nan"}, "--ad-fill takes a number from 0 to 1, not 'nan'"},
    {"AdFillInfinite", {"--ad-fill", "-inf"}, "not '-inf'"},
    {"AdFillAboveOne", {"--ad-fill", "1.0001"}, "not '1.0001'"},
    {"AdFillHuge", {"--ad-fill", "1e999"}, "not '1e999'"},
    {"AdFillTrailingText", {"--ad-fill", "0.5x"}, "not '0.5x'"},
    {"ConfigUrlNotHttp",
     {"--config-url", "file:///etc/passwd"},
     "--config-url takes an http:// or https:// address"},
    {"AnalyticsUrlNotHttp",
     {"--analytics-url", "ftp://user:pw@host/"},
     "--analytics-url takes an http:// or https:// address"},
    {"LevelsZero",
     {"--autoplay", "--levels", "0"},
     "--levels takes a whole number from 1 to 1000000"},
    {"LevelsWithoutAutoplay", {"--headless", "--levels", "3"}, "add --autoplay"},
    {"ScreenshotHeadless", {"--headless", "--screenshot", "x.png"}, "drop --headless"},
    {"EmptyDataDir", {"--data-dir", ""}, "--data-dir needs a folder"},
    {"EmptyDataDirOfProfile", {"profile", "show", "--data-dir", ""}, "--data-dir needs a folder"},
    {"ProfileVerb", {"profile", "wipe"}, "profile takes show or reset, not 'wipe'"},
    {"UnknownFlag", {"--frame", "3"}, "unknown argument '--frame'"},
    {"UnknownLongToken", {std::string("--") + Long}, "'--9999999999999999999999...'"},
    {"ControlBytes", {"--seed", "1\n2"}, "not '1?2'"},
    {"MissingValue", {"--frames"}, "--frames"},
    {"Window", {"--window", "10x10"}, "--window takes WxH"},
    {"WindowPast32Bits", {"--window", "4294967360x960"}, "not '4294967360x960'"},
    {"WindowBlank", {"--window", " 540x960"}, "--window takes WxH"},
    {"WindowBlankInside", {"--window", "540x 960"}, "--window takes WxH"},
    {"WindowSign", {"--window", "+540x960"}, "--window takes WxH"},
    {"WindowMinus", {"--window", "540x-960"}, "--window takes WxH"},
    {"HeadlessWindow", {"--headless", "--window", "540x960"}, "--window needs a window"},
    {"HeadlessFullscreen", {"--fullscreen", "--headless"}, "--fullscreen needs a window"},
    {"ProfileUnknownFlag", {"profile", "reset", "--datadir", "d"}, "not '--datadir'"},
    {"ProfileExtraWord", {"profile", "show", "now"}, "not 'now'"},
    {"ProfileExtraAfterFolder", {"profile", "reset", "--data-dir", "d", "e"}, "not 'e'"},
};

// Adds nothing to the GoogleTest base; it gives the suite its name and carries one row as the
// parameter.
class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLine, IsOneShortLineAndExitTwo) {
    // Parsing neither prints nor exits: status, error and output come back as values, which lets
    // one process try every row.
    const CommandLine line = ParseCommandLine(GetParam().arguments);
    EXPECT_EQ(line.exitCode, 2);
    // rfind with position 0 matches at the very start alone, so this is a starts-with check.
    EXPECT_EQ(line.error.rfind("kelvarro: ", 0), 0u) << line.error;
    EXPECT_NE(line.error.find(GetParam().says), std::string::npos) << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
    // Holds for the rows with 400 digits too, so an error must not quote its argument in full.
    EXPECT_LT(line.error.size(), 240u) << line.error;
    EXPECT_TRUE(line.output.empty());
}

// Names each test after its row instead of its index, as in
// Program/RefusedCommandLine.IsOneShortLineAndExitTwo/FramesNaN.
INSTANTIATE_TEST_SUITE_P(Program, RefusedCommandLine, ::testing::ValuesIn(RefusedLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepting side of the table above: the largest values pass where one more is refused, and so
// do the smallest seed and ad fill.
TEST(CommandLine, TakesTheEdgesOfEveryRange) {
    const CommandLine line =
        ParseCommandLine({"--headless", "--frames", "5184000", "--seed", "18446744073709551615",
                          "--ad-fill", "0", "--autoplay", "--levels", "1000000", "--fps", "60"});
    // An exit code of -1 means the line was accepted and the program should go on. The check is
    // fatal because the options of a refused line would say nothing about the edges.
    ASSERT_EQ(line.exitCode, -1) << line.error;
    EXPECT_EQ(line.options.frames, 5184000);
    // The largest 64-bit value, 2 to the 64th minus 1. It comes back exact only if it is never
    // held in a signed integer or a double.
    EXPECT_EQ(line.options.seed, 18446744073709551615u);
    EXPECT_EQ(line.options.adFill, 0);
    EXPECT_EQ(line.options.levels, 1000000);
    EXPECT_EQ(ParseCommandLine({"--ad-fill", "1", "--seed", "0"}).options.seed, 0u);
    // The profile command shares the option field that --data-dir fills for the game.
    EXPECT_EQ(ParseCommandLine({"profile", "show", "--data-dir", "d"}).options.dataDir, "d");
}

// Parses each line twice, once as a page and once as the desktop, to show that the page alone is
// the reason for the refusal.
TEST(CommandLine, APageRefusesWhatHasNoMeaningThere) {
    // Each pair holds the arguments and a part of the expected error. Some rows put a flag the
    // page accepts first, so the parser must find the refused one further on and name that.
    const std::vector<std::pair<std::vector<std::string>, const char*>> refused = {
        {{"--headless"}, "--headless has no meaning in a page"},
        {{"--autoplay", "--window", "100x200"}, "--window has no meaning in a page"},
        {{"--fullscreen"}, "--fullscreen has no meaning"},
        {{"--data-dir", "/data"}, "--data-dir has no meaning"},
        {{"--script", "moves.txt"}, "--script has no meaning"},
        {{"--fixed-step", "--frames", "9", "--screenshot", "x.png"}, "--screenshot has no meaning"},
        {{"profile", "show"}, "profile has no meaning"},
        // The desktop's own refusals come first and read the same.
        {{"--seed", "NaN"}, "--seed takes a whole number"},
    };
    for (const auto& [arguments, says] : refused) {
        // The second argument selects the rules of a page; left out, the desktop's apply.
        const CommandLine line = ParseCommandLine(arguments, true);
        EXPECT_EQ(line.exitCode, 2) << arguments.front();
        EXPECT_NE(line.error.find(says), std::string::npos) << line.error;
        // The same flags are fine on the desktop and under Node.
        if (arguments.front() != "--seed") {
            // The --seed row is kept out because its value is bad everywhere and the desktop
            // refuses it too.
            EXPECT_EQ(ParseCommandLine(arguments).exitCode, -1);
        }
    }
    // The counterpart of the list: automatic play, its level count and the trace remain usable in
    // a page.
    const CommandLine play = ParseCommandLine({"--autoplay", "--levels", "3", "--trace"}, true);
    EXPECT_EQ(play.exitCode, -1) << play.error;
}

TEST(CommandLine, WindowGivesItsSizeElse540By960) {
    // An empty command line is valid and yields the defaults.
    const Options defaults = ParseCommandLine({}).options;
    EXPECT_EQ(defaults.windowWidth, 540);
    EXPECT_EQ(defaults.windowHeight, 960);
    // A capital X separates the two numbers as well as a small one.
    const CommandLine line = ParseCommandLine({"--window", "64X16384"});
    ASSERT_EQ(line.exitCode, -1) << line.error;
    EXPECT_EQ(line.options.windowWidth, 64);
    EXPECT_EQ(line.options.windowHeight, 16384);
}

// Both flags end the program with status 0, and their text comes back in output, not in error.
TEST(CommandLine, VersionAndHelpPrintAndEndWithZero) {
    const CommandLine version = ParseCommandLine({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, VersionLine() + "\n");
    // Ties the test to major version 0: a release numbered 1 must change this line.
    EXPECT_EQ(version.output.rfind("kelvarro 0.", 0), 0u) << version.output;
    EXPECT_NE(version.output.find("(commit "), std::string::npos);
    const CommandLine help = ParseCommandLine({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Looks for a few words and not the whole text, so the help can be reworded as long as these
    // stay in it.
    for (const char* text : {"--data-dir", "--levels", "KELVARRO_ASSETS", "share/kelvarro"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace Kelvarro
