#pragma once
// The built program run as a player runs it, for tests of whole processes: its output in two
// files, its environment with additions, standard streams closed on request, and the fault
// library (tests/support/preload/FaultPreload.c) loaded when asked for.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Kelvarro::Testing {

// The program of this build.
std::string ProgramPath();

struct ProgramOptions {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // set in the program's environment
    std::vector<int> closed;        // descriptors (0, 1, 2) the program starts without
    bool faults = false;            // load the fault library (its settings go in `env`)
    std::filesystem::path outputs;  // NAME.out and NAME.err go here
    std::filesystem::path input;    // what standard input reads (/dev/null when empty)
    int output = -1;                // a descriptor standard output goes to instead of NAME.out
    std::string name = "run";
};

struct ProgramRun {
    pid_t pid = -1;
    std::string out, err;  // the files standard output and standard error went to
};

struct ProgramEnd {
    bool exited = false;  // returned from main or called exit
    int code = -1;        // its exit status
    int signal = 0;       // the signal that ended it
    bool hung = false;    // still running at the deadline; killed then
};

ProgramRun StartProgram(const ProgramOptions& options);
// Waits for the program to end; one still running after `seconds` is taken to hang, and killed.
ProgramEnd WaitProgram(const ProgramRun& run, int seconds = 120);
// Waits until `path` exists; false when the program ended first or `seconds` went by.
bool WaitForPath(const ProgramRun& run, const std::filesystem::path& path, int seconds = 120);
// "exit 143", "signal 15", "hung", for failure messages.
std::string Describe(const ProgramEnd& end);

}  // namespace Kelvarro::Testing
