// A phone's slow uplink before the test's server (slow_link.py of this folder): what the game
// sends reaches the server at a chosen rate, the answers come back at once.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Kelvarro::Testing {

class SlowLink {
  public:
    SlowLink(const std::string& upstreamPort, int bytesPerSecond) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            const std::string script = KELVARRO_SOURCE_DIR "/tests/analytics/slow_link.py";
            const std::string rate = std::to_string(bytesPerSecond);
            ::execlp("python3", "python3", script.c_str(), upstreamPort.c_str(), rate.c_str(),
                     nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string line;  // the port, up to its newline (or the end: the proxy failed)
        char c = 0;
        while (line.size() < 16 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(pipeFds[0]);
        _port = line;
    }
    ~SlowLink() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
    }
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;

    bool Up() const { return !_port.empty() && std::atoi(_port.c_str()) > 0; }
    // The game's --analytics-url through the link.
    std::string InsertUrl(const std::string& table = "kelvarro.events") const {
        return "http://127.0.0.1:" + _port + "/?query=INSERT%20INTO%20" + table +
               "%20FORMAT%20JSONEachRow";
    }

  private:
    pid_t _pid = -1;
    std::string _port;
};

}  // namespace Kelvarro::Testing
