// The Python servers of this folder, started for a test program: the first line a helper prints
// is its port.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace Kelvarro::Testing {

class PythonHelper {
  public:
    // Starts `python3 tests/analytics/<script> args...`; Port() is empty when it did not start.
    PythonHelper(const std::string& script, const std::vector<std::string>& args) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        const std::string path = KELVARRO_SOURCE_DIR "/tests/analytics/" + script;
        std::vector<std::string> words{"python3", path};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        char c = 0;  // the port, up to its newline (or the end: the helper failed)
        while (_port.size() < 16 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') _port += c;
        ::close(pipeFds[0]);
    }
    ~PythonHelper() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
    }
    PythonHelper(const PythonHelper&) = delete;
    PythonHelper& operator=(const PythonHelper&) = delete;

    const std::string& Port() const { return _port; }

  private:
    pid_t _pid = -1;
    std::string _port;
};

}  // namespace Kelvarro::Testing
