/*
 * Turns the argument list into Options, or into one line of error or a text to print. CLI11 splits
 * the flags from their values, but numbers, addresses and sizes are first held as text and then
 * read by the strict readers here, so that ranges and wording are the program's own. A refusal at
 * any depth is thrown as a Refusal and caught at the end of ParseCommandLine, which sets exit
 * status 2. Help and version leave before those readers run. A browser page shares the same flags,
 * less the ones in a table of refused names, and gets its own help text.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

#include "BuildSettings.h"
#include "app/WindowRun.h"
#include "sdk/net/HttpClient.h"

namespace Kelvarro {

namespace {

// Carries the error line up to ParseCommandLine. It does not derive from CLI11's errors or
// std::exception, so a handler for those does not catch it by mistake.
struct Refusal {
    std::string line;
};

// Being noreturn lets a reader such as WholeNumber end in a call to this without a return value of
// its own.
[[noreturn]] void Refuse(std::string line) {
    throw Refusal{std::move(line)};
}

// Empty text is not a number. Signs, blanks and points fail too, since every character must lie
// between '0' and '9'.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number from `low` to `high`, written in plain decimal digits.
uint64_t WholeNumber(const char* flag, const std::string& text, uint64_t low, uint64_t high) {
    // The range is put into words first because the refusal below needs it; a value within the
    // range returns before that.
    const std::string range = std::string(flag) + " takes a whole number from " +
                              std::to_string(low) + " to " + std::to_string(high);
    if (const auto value = ReadWholeNumber(text, low, high)) return *value;
    // A number past 64 bits is refused by a range up to 64 bits too; the line says why.
    const bool past64Bits = AllDigits(text) && !ReadWholeNumber(text, 0, UINT64_MAX);
    // The note about 64 bits appears just where the range itself reaches that far:
    // 18446744073709551616 gets it for --seed, while for --fps the stated limit of 1000 already
    // explains the refusal.
    Refuse(range + (past64Bits && high == UINT64_MAX ? " (64 bits)" : "") + ", not " +
           QuoteToken(text));
}

// Reads a number from 0 to 1, both ends included. strtod stops at the first character it cannot
// use, so `end` must sit at the end of the text: "0.5x" is refused. Empty text leaves `end` null
// and is refused as well, and the finite check turns away "nan" and "inf", which strtod accepts.
double Fraction(const char* flag, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    // ERANGE marks a value too large or too small for a double, such as 1e999. errno has to be
    // cleared before the call, because strtod does not reset it on success.
    const bool whole = end && *end == '\0' && errno != ERANGE;
    if (!whole || !std::isfinite(value) || value < 0 || value > 1)
        Refuse(std::string(flag) + " takes a number from 0 to 1, not " + QuoteToken(text));
    return value;
}

// CLI11's own messages, as one line.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Cuts at 160 bytes, and the dots come on top of that.
    if (text.size() > 160) text = text.substr(0, 160) + "...";
    return text;
}

// A page draws on its own canvas, keeps its data folder in the browser's storage and reads no
// file of the player's: these flags have nothing to act on there.
constexpr std::pair<const char*, const char*> MeaninglessInPage[] = {
    {"--headless", "a page always draws"},
    {"--window", "the page gives the game its size"},
    {"--fullscreen", "the page gives the game its size"},
    {"--data-dir", "the page keeps the game's data in the browser's storage"},
    {"--script", "a page reads no files"},
    {"--screenshot", "a page writes no files"},
    {"--control", "a page has no standard input"},
};

// Goes by whether a flag was given, not by its value. Each name in the table must be declared on
// `cli`: count throws for a name it does not know, and that exception is not a Refusal, so
// ParseCommandLine would let it through.
void RefuseInPage(const CLI::App& cli, const CLI::App& profile) {
    for (const auto& [flag, why] : MeaninglessInPage)
        if (cli.count(flag)) Refuse(std::string(flag) + " has no meaning in a page: " + why);
    if (profile.parsed())
        Refuse(
            "profile has no meaning in a page: the page keeps the game's data in the browser's "
            "storage");
}

// A page takes the flags as its address's parameters (?autoplay&levels=3): its help names them
// so, each with what it does below it, and leaves out the flags a page refuses and the command
// line's notes.
std::string PageHelp(const CLI::App& cli) {
    // Takes every "--" out of a description, so "With --autoplay: stop" reads "With autoplay:
    // stop". After an erase the search resumes at the same position, where the rest of the text
    // has moved up.
    auto asParameters = [](std::string text) {
        for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
            text.erase(at, 2);
        return text;
    };
    std::string out =
        "Kelvarro takes its settings in the page's address, after a ? and joined by &, for "
        "example ?autoplay&levels=3&seed=7:\n\n";
    for (const CLI::Option* option : cli.get_options()) {
        // An option without a long name has nothing to stand in an address, so it is left out.
        if (option->get_lnames().empty()) continue;
        const std::string flag = "--" + option->get_lnames().front();
        bool refused = false;
        // The table's names carry their dashes, which is why `flag` is built with them while the
        // printed parameter goes without.
        for (const auto& [meaningless, why] : MeaninglessInPage) refused |= flag == meaningless;
        if (refused) continue;
        std::string parameter = option->get_lnames().front();
        // A flag expects no value and is printed bare, as "autoplay"; an option that needs one
        // shows its type name, as "frames=N", or VALUE if it has none.
        if (option->get_expected_min() > 0)
            parameter += "=" + (option->get_type_name().empty() ? std::string("VALUE")
                                                                : option->get_type_name());
        const std::string what = flag == "--help" ? "Show this list" : option->get_description();
        // Each on its own lines, which wrap on a phone's narrow screen.
        out += "  " + parameter + "\n      " + asParameters(what) + "\n";
    }
    out +=
        "\nA name without = is switched on; anything else in the address is refused with a line "
        "saying why. The game's progress stays in this browser's storage.\n";
    return out;
}

}  // namespace

// Leading zeros are allowed, so "007" reads as 7. The range is compared after the last digit, when
// the value is complete.
std::optional<uint64_t> ReadWholeNumber(std::string_view text, uint64_t low, uint64_t high) {
    if (!AllDigits(text)) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap round silently. The largest
        // value ends in ...1615: with ...161 read so far, a next digit of 5 still fits, while for
        // 6 the bound drops to ...160 and the number is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;  // past 64 bits
        value = value * 10 + digit;
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The first x or X splits the text. "540x" leaves an empty height and "540x960x2" leaves "960x2",
// and both fail as numbers. The outputs are written once both sides are good, so a refused size
// leaves the caller's defaults as they were.
bool ParseWindowSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    const auto w = ReadWholeNumber(std::string_view(text).substr(0, x), 64, 16384);
    const auto h = ReadWholeNumber(std::string_view(text).substr(x + 1), 64, 16384);
    if (!w || !h) return false;
    *width = static_cast<int>(*w);
    *height = static_cast<int>(*h);
    return true;
}

// Replacing control bytes keeps a token with a line break in it from splitting the one-line error.
// The limit counts bytes: a token of 30 shows its first 24, then dots inside the quotes.
std::string QuoteToken(std::string_view token, size_t longest) {
    std::string out = "'";
    for (size_t i = 0; i < token.size() && i < longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    out += token.size() > longest ? "...'" : "'";
    return out;
}

// Starting from int64_t makes the whole product 64 bits wide. At 60 frames a second it is 5184000.
int64_t MaxFrames(int fps) {
    return int64_t{24} * 60 * 60 * fps;
}

std::string VersionLine() {
    return std::string("kelvarro ") + BuildSettings::Version + " (commit " +
           BuildSettings::Commit() + ")";
}

// Declares the flags, parses, refuses leftovers and page-only cases, reads the values, then checks
// which flags go together. The first refusal wins. On an error `options` may be partly filled, so
// a caller has to look at exitCode before using them.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool inPage) {
    CommandLine result;
    Options& options = result.options;
    // Optional text tells a flag that was not given from one given an empty value, and lets the
    // readers below judge the exact characters typed.
    std::optional<std::string> frames, fps, seed, levels, adFill, storeDecline, dataDir,
        profileDataDir, window;
    std::optional<std::string> configUrl, analyticsUrl;

    CLI::App cli{"Kelvarro: draw a warrior, then duel on one line."};
    cli.name("kelvarro");
    // Unknown arguments are collected instead of thrown, so that the check after parsing can
    // refuse them in the program's own words.
    cli.allow_extras();
    cli.set_version_flag("--version", VersionLine(), "Print the version and the commit, then exit");
    cli.add_flag("--headless", options.headless, "Run without a window, on a manual clock");
    cli.add_option("--frames", frames,
                   "Stop after N frames and exit 0; 1 to a day of play (86400 x fps)")
        ->type_name("N");
    cli.add_option("--fps", fps, "Frames per second of the headless clock, 1..1000 (default 60)")
        ->type_name("N");
    cli.add_flag("--trace", options.trace,
                 "Print one JSON line per frame on which the game's state changed");
    cli.add_option("--data-dir", dataDir,
                   "Folder for the save file, options and analytics (default "
                   "$XDG_DATA_HOME/kelvarro or ~/.local/share/kelvarro)")
        ->type_name("DIR");
    cli.add_option("--seed", seed, "Seed of the game's random numbers, 0..2^64-1")->type_name("N");
    cli.add_flag(
        "--random-play", options.randomPlay,
        "Random presses, drags, releases and back keys (seeded by --seed); checks invariants");
    cli.add_option("--script", options.script,
                   "Replay timed input from FILE, one event a line: '<frame> down|move|up <x> <y>' "
                   "(fractions of the screen from the top-left), '<frame> key <name>', "
                   "'<frame> click <button>'; '#' starts a comment")
        ->type_name("FILE");
    cli.add_flag(
        "--autoplay", options.autoplay,
        "A built-in player draws, fights and presses next or replay; prints one line per level");
    cli.add_flag("--control", options.control,
                 "With --headless: play from standard input; after each frame one JSON line of "
                 "the whole state (every --trace key) goes out and one line of commands comes in: "
                 "empty, or 'down|move|up X Y', 'key NAME', 'click BUTTON' separated by ';'");
    cli.add_option("--levels", levels, "With --autoplay: stop after N finished levels, 1..1000000")
        ->type_name("N");
    cli.add_option("--ad-fill", adFill,
                   "Chance that an ad load finds an advertisement, 0..1 (default 1)")
        ->type_name("F");
    cli.add_option("--store-decline", storeDecline,
                   "Chance that the store declines a purchase's payment, 0..1 (default 0)")
        ->type_name("F");
    cli.add_flag("--ads-demo", options.adsDemo,
                 "Ask for one rewarded video (place \"debug\") 5 s after ads start");
    cli.add_option("--config-url", configUrl,
                   "Fetch the remote configuration from this http(s) address (empty: the local "
                   "file; default: the build's)")
        ->type_name("URL");
    cli.add_option("--analytics-url", analyticsUrl,
                   "POST every analytics event to this http(s) address as JSON lines (see "
                   "docs/analytics.md; empty: local files only; default: the build's)")
        ->type_name("URL");
    cli.add_option(
           "--window", window,
           "Window size WxH (default 540x960); a taller window is filled, a wider one keeps "
           "9:16 in its middle")
        ->type_name("WxH");
    cli.add_flag("--fullscreen", options.fullscreen, "Open the window full screen");
    cli.add_flag("--fixed-step", options.fixedStep,
                 "Window runs: step the clock by 1/fps a frame without pacing, so the same frames "
                 "come every run (screenshots)");
    cli.add_option("--screenshot", options.screenshot,
                   "Write the last rendered frame as a PNG when the run ends (window runs; with "
                   "--frames or --autoplay --levels)")
        ->type_name("FILE");
    // The subcommand has a --data-dir of its own, kept in a separate variable, so the folder may
    // be named before or after the word profile. A missing verb is an error from CLI11, as it is
    // marked required.
    CLI::App* profile = cli.add_subcommand(
        "profile", "Look at or remove the save file: profile show | profile reset");
    profile->add_option("verb", options.profileVerb, "show or reset")->required()->type_name("");
    profile->add_option("--data-dir", profileDataDir, "Folder of the save file")->type_name("DIR");
    cli.footer(
        "Assets: the game reads levels.json, weapons.json, skins.json, store.json and Sounds/ "
        "from the folder 'assets' beside the program, else from the install's share/kelvarro "
        "(../share/kelvarro from the program's "
        "bin folder); KELVARRO_ASSETS=DIR names another folder.");

    // CLI11 takes the arguments last to first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // Two levels are needed because the inner handlers refuse as well: a Refusal thrown from a
    // catch clause is not seen by its sibling clauses, but the outer try does catch it.
    try {
        try {
            // CLI11 reports help and version by throwing types derived from ParseError, so their
            // handlers have to stand before the general one, or a request for help would end as a
            // usage error.
            cli.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            // On the command line, help asked for after the word profile describes the subcommand
            // alone. A page gets its own list in either case.
            result.output = inPage              ? PageHelp(cli)
                            : profile->parsed() ? profile->help()
                                                : cli.help();
            result.exitCode = 0;
            return result;
        } catch (const CLI::CallForVersion&) {
            result.output = VersionLine() + "\n";
            result.exitCode = 0;
            return result;
        } catch (const CLI::ParseError& e) {
            Refuse(OneLine(e.what()));
        }
        // The subcommand's own leftovers too: `profile reset --datadir DIR` is refused, not
        // taken as a reset of the default folder.
        const std::vector<std::string> extras = cli.remaining(true);
        // Naming the first leftover is enough, since the run is refused whatever the others are.
        if (!extras.empty())
            Refuse((profile->parsed() ? "profile takes show or reset and --data-dir DIR, not "
                                      : "unknown argument ") +
                   QuoteToken(extras.front()));
        // Comes before the values are read, so a page given a malformed window size is told that
        // the flag has no meaning there, not how to write it.
        if (inPage) RefuseInPage(cli, *profile);
        if (profile->parsed()) {
            if (options.profileVerb != "show" && options.profileVerb != "reset")
                Refuse("profile takes show or reset, not " + QuoteToken(options.profileVerb));
            // The folder named after profile wins over one named before it: `--data-dir A profile
            // show --data-dir B` looks in B.
            if (profileDataDir) dataDir = profileDataDir;
        }

        // Standing after the merge above, this covers both places where the flag can be written.
        if (dataDir) {
            if (dataDir->empty())
                Refuse("--data-dir needs a folder (an empty name would mean the current folder)");
            options.dataDir = *dataDir;
        }
        // Each row pairs a flag with its text and the field it fills. A flag not given leaves the
        // field alone. An empty address skips the http check and is stored, because empty is a
        // choice of its own: the local file, or local files only.
        for (auto [flag, url, into] :
             {std::tuple{"--config-url", &configUrl, &options.configUrl},
              std::tuple{"--analytics-url", &analyticsUrl, &options.analyticsUrl}}) {
            if (!*url) continue;
            if (!(*url)->empty() && !sdk::IsHttpUrl(**url))
                Refuse(std::string(flag) + " takes an http:// or https:// address");
            *into = **url;
        }
        // The rate has to be settled before the frames, whose upper limit depends on it, whatever
        // order they were typed in: with --fps 30 a run may ask for up to 2592000 frames.
        if (fps) options.fps = static_cast<int>(WholeNumber("--fps", *fps, 1, 1000));
        if (frames)
            options.frames = static_cast<int64_t>(
                WholeNumber("--frames", *frames, 1, static_cast<uint64_t>(MaxFrames(options.fps))));
        if (seed) options.seed = WholeNumber("--seed", *seed, 0, UINT64_MAX);
        if (levels)
            options.levels = static_cast<int>(WholeNumber("--levels", *levels, 1, MaxLevels));
        if (adFill) options.adFill = Fraction("--ad-fill", *adFill);
        if (storeDecline) options.storeDecline = Fraction("--store-decline", *storeDecline);
        if (window && !ParseWindowSize(*window, &options.windowWidth, &options.windowHeight))
            Refuse("--window takes WxH, for example 540x960 (each side 64 to 16384), not " +
                   QuoteToken(*window));

        // The number has passed its range check by now, so it is plain digits and can go into the
        // example command without quoting.
        if (levels && !options.autoplay)
            Refuse(
                "--levels counts the built-in player's levels: add --autoplay (for example "
                "kelvarro --headless --autoplay --levels " +
                *levels + ")");
        if (options.control) {
            if (!options.headless)
                Refuse(
                    "--control plays without a window: add --headless (kelvarro --headless "
                    "--control)");
            // Counts the flags themselves, so a --script with an empty name is also refused as a
            // second source of input.
            for (const char* driver : {"--script", "--autoplay", "--random-play"})
                if (cli.count(driver))
                    Refuse(std::string("--control takes its input from standard input: it does "
                                       "not go with ") +
                           driver);
            if (options.trace)
                Refuse("--control writes every --trace key on every frame already: drop --trace");
        }
        // Window sizes have defaults, so the options cannot show whether --window was given; the
        // count can.
        for (const char* windowOnly : {"--window", "--fullscreen"})
            if (options.headless && cli.count(windowOnly))
                Refuse(std::string(windowOnly) +
                       " needs a window (a headless run has none): drop --headless or " +
                       windowOnly);
        if (!options.screenshot.empty() && options.headless)
            Refuse(
                "--screenshot needs a window (a headless run draws nothing): drop --headless; "
                "with no display, use SDL_VIDEODRIVER=offscreen kelvarro --fixed-step ...");
        // In the options an empty file name looks just like a flag that was never given, and the
        // run would go on without its picture or its script. The count tells the two apart.
        if (cli.count("--screenshot") && options.screenshot.empty())
            Refuse("--screenshot needs a file name");
        if (cli.count("--script") && options.script.empty()) Refuse("--script needs a file name");
    } catch (const Refusal& refusal) {
        // Adds the program's name and the pointer to the help here, once, so that the refusals
        // above hold just their reason.
        result.error = "kelvarro: " + refusal.line + " (see kelvarro --help)";
        result.exitCode = 2;
    }
    return result;
}

}  // namespace Kelvarro
