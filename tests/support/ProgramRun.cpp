/*
 * Runs the built program as a child process and reports how it ended. StartProgram turns the
 * options into an environment, an argument list and descriptor actions, then spawns without
 * waiting. The pid it returns links the later calls: WaitForPath may look at the process as often
 * as needed, while WaitProgram collects its status and so comes last. Both poll against a steady
 * clock.
 */
#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>

extern char** environ;

namespace Kelvarro::Testing {

namespace {

// A short pause between two looks at a process that runs on its own; no result depends on it.
void Poll() {
    timespec t{0, 2'000'000};
    ::nanosleep(&t, nullptr);
}

// With WNOHANG, waitpid gives 0 while the child runs. A match also collects the child, so its
// status can't be fetched a second time.
bool Ended(pid_t pid, int* status) {
    return ::waitpid(pid, status, WNOHANG) == pid;
}

}  // namespace

std::string ProgramPath() {
    return KELVARRO_BINARY_DIR "/kelvarro";
}

ProgramRun StartProgram(const ProgramOptions& options) {
    ProgramRun run;
    run.out = (options.outputs / (options.name + ".out")).string();
    run.err = (options.outputs / (options.name + ".err")).string();
    const std::string program = ProgramPath();

    std::map<std::string, std::string> env;
    // Splits at the first '=', so a value may itself hold one. The map keeps one entry per name,
    // which lets the assignments below replace inherited values.
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    env["ALSOFT_DRIVERS"] = "null";
    if (options.faults) {
        env["LD_PRELOAD"] = KELVARRO_FAULT_PRELOAD;
        // The sanitizer wants to be the first library; the fault library comes before it and
        // hands every call on to it.
        std::string& asan = env["ASAN_OPTIONS"];
        // Joins onto inherited options with a colon: "a=1" becomes "a=1:verify_asan_link_order=0".
        asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    }
    // Applied last, so the test's values win; an ASAN_OPTIONS given here replaces the whole string
    // built above.
    for (const auto& [name, value] : options.env) env[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    // These pointers lead into envText, which must be complete before they are taken and unchanged
    // until the spawn.
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> all{program};
    all.insert(all.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const auto closed = [&](int fd) {
        for (int c : options.closed)
            if (c == fd) return true;
        return false;
    };
    if (closed(0))
        posix_spawn_file_actions_addclose(&files, 0);
    else
        posix_spawn_file_actions_addopen(
            &files, 0, options.input.empty() ? "/dev/null" : options.input.c_str(), O_RDONLY, 0);
    if (closed(1))
        posix_spawn_file_actions_addclose(&files, 1);
    else if (options.output >= 0)
        posix_spawn_file_actions_adddup2(&files, options.output, 1);
    else
        posix_spawn_file_actions_addopen(&files, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (closed(2))
        posix_spawn_file_actions_addclose(&files, 2);
    else
        posix_spawn_file_actions_addopen(&files, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    // posix_spawn returns an error number instead of -1, and may leave the pid unspecified on
    // failure.
    if (posix_spawn(&run.pid, program.c_str(), &files, nullptr, argv.data(), envp.data()) != 0)
        run.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return run;
}

ProgramEnd WaitProgram(const ProgramRun& run, int seconds) {
    ProgramEnd end;
    // Nothing was started: the result keeps its defaults, which Describe prints as "signal 0".
    if (run.pid < 0) return end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (!Ended(run.pid, &status)) {
        if (std::chrono::steady_clock::now() > deadline) {
            end.hung = true;
            ::kill(run.pid, SIGKILL);
            ::waitpid(run.pid, &status, 0);
            return end;
        }
        Poll();
    }
    // Exit status 3 gives code 3 and signal 0; death by SIGTERM gives code -1 and signal 15.
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

bool WaitForPath(const ProgramRun& run, const std::filesystem::path& path, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::error_code ec;
    // symlink_status doesn't follow links, so a dangling link counts as existing.
    while (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        // An ended program is only looked at: WaitProgram collects it.
        siginfo_t info{};
        // waitid also returns 0 when nothing has ended, leaving si_pid at 0, hence the pid check.
        // The path is looked at again because the program may have made it just before ending.
        if (::waitid(P_PID, run.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == run.pid)
            return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
        if (std::chrono::steady_clock::now() > deadline) return false;
        Poll();
    }
    return true;
}

std::string Describe(const ProgramEnd& end) {
    // Tested first, since a hung run has neither an exit code nor a signal recorded.
    if (end.hung) return "hung (killed at the deadline)";
    if (end.exited) return "exit " + std::to_string(end.code);
    return "signal " + std::to_string(end.signal);
}

}  // namespace Kelvarro::Testing
