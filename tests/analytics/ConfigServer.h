// The studio's configuration server as the tests and the benchmark need it badly behaved.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Kelvarro::Testing {

// The Python server of this folder (config_server.py), on a free port, for the whole program.
class ConfigServer {
  public:
    static ConfigServer& Shared() {
        static ConfigServer server;
        return server;
    }
    int Port() const { return _port; }  // 0: it did not start
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    // What the server was asked, one "PATH IF-NONE-MATCH" line each.
    std::string Requests() const {
        std::ifstream in(_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~ConfigServer() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove(_log, ec);
    }

  private:
    ConfigServer() {
        _log = (std::filesystem::temp_directory_path() /
                ("kelvarro-config-" + std::to_string(::getpid())))
                   .string();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            const std::string script = KELVARRO_SOURCE_DIR "/tests/analytics/config_server.py";
            ::execlp("python3", "python3", script.c_str(), _log.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string line;  // the port, up to its newline (or the end: the server failed)
        char c = 0;
        while (line.size() < 16 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(pipeFds[0]);
        _port = std::atoi(line.c_str());
    }
    pid_t _pid = -1;
    int _port = 0;
    std::string _log;
};

}  // namespace Kelvarro::Testing
