// The studio's configuration server as the tests and the benchmark need it badly behaved.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/analytics/PythonHelper.h"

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
        std::error_code ec;
        std::filesystem::remove(_log, ec);
    }

  private:
    ConfigServer()
        : _log((std::filesystem::temp_directory_path() /
                ("kelvarro-config-" + std::to_string(::getpid())))
                   .string()),
          _helper("config_server.py", {_log}),
          _port(std::atoi(_helper.Port().c_str())) {}
    std::string _log;  // before the helper, which is given it
    PythonHelper _helper;
    int _port = 0;
};

}  // namespace Kelvarro::Testing
