// `--script`: the line format, its errors, and replay through the same input a finger makes.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Script.h"
#include "engine/ui/Image.h"
#include "tests/support/BattleFixture.h"

namespace Kelvarro::Testing {
namespace {

// Feeds a string through the stream parser, so the format is tested without files. A null result
// means the text was refused and error holds the reason.
std::unique_ptr<Script> ParseText(const std::string& text, std::string* error) {
    std::istringstream in(text);
    return Script::Parse(in, error);
}

// The text mixes in a comment, an empty line, a Windows line end and leading blanks; none of them
// may produce an event or spoil one.
TEST(ScriptParseTest, ReadsEveryKindOfEventAndSkipsBlanksAndComments) {
    std::string error;
    auto script = ParseText(
        "# a stroke\n"
        "\n"
        "3 down 0.5 0.25\r\n"
        "  4 move 0.6 0.25\n"
        "5 up 1 0\n"
        "6 key escape\n"
        "6 key F12\n"
        "7 key s\n"
        "7 key r\n"
        "8 click fightButton\n",
        &error);
    ASSERT_TRUE(script) << error;
    const auto& e = script->Events();
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[0].kind, Script::Kind::Down);
    EXPECT_EQ(e[0].frame, 3);
    // The parser keeps y as written, a fraction from the top; turning it into pixels is a later
    // step.
    EXPECT_FLOAT_EQ(e[0].at.y, 0.25f);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_EQ(e[2].kind, Script::Kind::Up);
    EXPECT_EQ(e[3].key, engine::KeyCode::Escape);
    EXPECT_EQ(e[4].key, engine::KeyCode::F12);
    EXPECT_EQ(e[5].key, engine::KeyCode::S);
    EXPECT_EQ(e[6].key, engine::KeyCode::R);
    EXPECT_EQ(e[7].kind, Script::Kind::Click);
    EXPECT_EQ(e[7].name, "fightButton");
}

// Events are ordered by frame, and those of one frame keep their order in the text. Here frame 2
// moves to the front, while the up of frame 5 stays before its down; swapped, the finger would end
// up released instead of pressed.
TEST(ScriptParseTest, KeepsFileOrderWithinAFrame) {
    std::string error;
    auto script = ParseText("5 up 0 0\n2 down 0 0\n5 down 1 1\n", &error);
    ASSERT_TRUE(script);
    const auto& e = script->Events();
    EXPECT_EQ(e[0].frame, 2);
    EXPECT_EQ(e[1].kind, Script::Kind::Up);
    EXPECT_EQ(e[2].kind, Script::Kind::Down);
}

// One bad line refuses the whole script, even with good events before and after it.
TEST(ScriptParseTest, AMalformedLineIsReportedWithItsNumber) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"x down 0 0", "frame"},         {"0 down 0 0", "frame"},
        {"-1 down 0 0", "frame"},        {"3", "missing"},
        {"3 tap 0 0", "unknown event"},  {"3 down 0.5", "x and y"},
        {"3 down 0.5 0.5 1", "x and y"}, {"3 move 1.5 0", "0 to 1"},
        {"3 up 0.5 abc", "0 to 1"},      {"3 key", "key name"},
        {"3 key ctrl", "unknown key"},   {"3 key a b", "key name"},
        {"3 click", "one button"},       {"3 down nan 0", "0 to 1"},
        {"2.5 down 0 0", "frame"},       {"3 click fightbutton", "no button 'fightbutton'"},
        {"3 click a b", "one button"},
    };
    // An unknown name of 400 characters, to show that the error quotes just its beginning.
    const std::string longKey = "3 key " + std::string(400, 'x');
    for (const auto& c : cases) {
        std::string error;
        auto script =
            ParseText("# header\n1 down 0 0\n" + std::string(c.line) + "\n4 up 0 0\n", &error);
        EXPECT_FALSE(script) << c.line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << c.line << " -> " << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.line << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(ParseText("1 up 0 0\n\n" + longKey + "\n", &error));
    EXPECT_EQ(error.rfind("line 3: unknown key 'xxxxxxxxxxxxxxxxxxxxxxxx...'", 0), 0u) << error;
}

TEST(ScriptParseTest, AMissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(Script::Load("/nonexistent/kelvarro.script", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// With a 540 by 960 screen, x is 0.25 * 540 = 135. The y axis is turned over, so a quarter from
// the top is (1 - 0.25) * 960 = 720 from the bottom.
TEST(ScriptParseTest, FractionsFromTheTopLeftBecomePixelsFromTheBottomLeft) {
    engine::Vector2 p = ScriptPointToPixels({0.25f, 0.25f}, 540, 960);
    EXPECT_FLOAT_EQ(p.x, 135);
    EXPECT_FLOAT_EQ(p.y, 720);
}

class ScriptReplayTest : public BattleFixture {
  protected:
    // Runs the script from the current frame on, `frames` frames.
    void Replay(Script& script, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The script's input has to be in place before Step runs the frame that reads it. The
            // counter goes up first, so the first frame played is 1, as in the scripts.
            script.BeforeFrame(World(), ++_frame);
            Step();
        }
    }
    // The last frame played. It carries over between calls of Replay, so a second call continues
    // the script where the first stopped.
    int64_t _frame = 0;
};

TEST_F(ScriptReplayTest, AScriptedStrokeDrawsAndSpendsInk) {
    std::string error;
    // The screen centre is the world origin; a quarter of the height is 2.5 world units.
    auto script = ParseText(
        "1 down 0.5 0.5\n"
        "2 move 0.55 0.45\n"
        "3 move 0.6 0.4\n"
        "4 move 0.6 0.4\n"
        "5 up 0.6 0.4\n",
        &error);
    ASSERT_TRUE(script) << error;
    // One frame more than the script's last event, so the release has been handled as well.
    Replay(*script, 6);
    EXPECT_EQ(StrokeCount(), 1);
    ASSERT_EQ(gameplay->points.size(), 4u);
    // The view is 5.625 by 10 world units around the centre. The point (0.6, 0.4) lies 0.1 of each
    // size from it, which gives x 0.5625 and, as up is positive, y 1.
    EXPECT_NEAR(gameplay->points[3].x, 0.1f * 5.625f, 1e-3f);
    EXPECT_NEAR(gameplay->points[3].y, 0.1f * 10, 1e-3f);
    // Two steps of 0.5 / 60 leave about 0.98333. The tolerance is far below one step of 0.0083, so
    // a step too many or too few fails.
    EXPECT_NEAR(gameplay->m_Ink, 1 - 2 * 0.5f / 60, 1e-5f);
    EXPECT_FALSE(gameplay->m_Touched);
}

TEST_F(ScriptReplayTest, AClickPressesTheNamedButtonAndReleasesOnTheNextFrame) {
    std::string error;
    auto script = ParseText(
        "1 down 0.5 0.5\n"
        "2 move 0.6 0.5\n"
        "3 up 0.6 0.5\n"
        "5 click eraseButton\n",
        &error);
    ASSERT_TRUE(script) << error;
    // Stops right after the press. The stroke is still there, because the button acts on the
    // release and not on the press.
    Replay(*script, 5);
    EXPECT_EQ(StrokeCount(), 1);
    EXPECT_TRUE(World().GetInput().PointerHeld()) << "pressed on frame 5";
    // The release goes in on frame 6 without a line of its own in the script; the erase follows
    // from it.
    Replay(*script, 2);
    EXPECT_EQ(StrokeCount(), 0);
    EXPECT_FLOAT_EQ(gameplay->m_Ink, 1);
    EXPECT_FALSE(gameplay->hintImage->GetGameObject().ActiveSelf());
    EXPECT_TRUE(script->Misses().empty());
}

TEST_F(ScriptReplayTest, AClickOnAMissingObjectIsNotedAndSkipped) {
    std::string error;
    // Both names are known buttons, so parsing accepts them. Whether a button can be clicked is
    // found out on the frame of the click, and a miss is noted without stopping the replay.
    auto script = ParseText("1 click attackButton\n2 click nextButton\n", &error);
    ASSERT_TRUE(script) << error;
    Replay(*script, 3);  // the duel's buttons are hidden while drawing
    ASSERT_EQ(script->Misses().size(), 2u);
    EXPECT_EQ(script->Misses()[0], "frame 1: attackButton");
}

TEST_F(ScriptReplayTest, KeysGoDownOnTheirFrameAndUpOnTheNext) {
    std::string error;
    auto script = ParseText("1 key space\n", &error);
    ASSERT_TRUE(script);
    Replay(*script, 1);
    EXPECT_TRUE(World().GetInput().KeyDown(engine::KeyCode::Space));
    // The script has no event for frame 2: the key's release comes from the press itself.
    Replay(*script, 1);
    EXPECT_TRUE(World().GetInput().KeyUp(engine::KeyCode::Space));
    EXPECT_FALSE(World().GetInput().KeyHeld(engine::KeyCode::Space));
}

// Events added frame by frame, as the pipe of --control adds them, are played on their frames
// and then dropped: a run of any length keeps only the events still to come.
TEST_F(ScriptReplayTest, EventsAddedAsTheRunGoesAreKeptOnlyUntilPlayed) {
    Script script({}, "--control line");
    int spaces = 0;
    for (int line = 1; line <= 300; ++line) {
        Script::Event e;
        // Replay counts up before it plays, so this is the very frame the next call runs.
        e.frame = _frame + 1;
        e.kind = Script::Kind::Key;
        e.key = engine::KeyCode::Space;
        e.line = line;
        script.Add(e);
        Replay(script, 1);
        spaces += World().GetInput().KeyDown(engine::KeyCode::Space);
    }
    // Every press is due its release on the next frame, where the next press arrives too, so not
    // each of the 300 has to show as a new key down. The bound is loose for that reason.
    EXPECT_GT(spaces, 100) << "the keys went in";
    // 300 events were added; at most the latest may still be held.
    EXPECT_LE(script.Events().size(), 1u);
}

}  // namespace
}  // namespace Kelvarro::Testing
