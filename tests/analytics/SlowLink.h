// A phone's slow uplink before the test's server (slow_link.py of this folder): what the game
// sends reaches the server at a chosen rate, the answers come back at once.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/analytics/PythonHelper.h"

namespace Kelvarro::Testing {

class SlowLink {
  public:
    SlowLink(const std::string& upstreamPort, int bytesPerSecond)
        : _helper("slow_link.py", {upstreamPort, std::to_string(bytesPerSecond)}) {}

    bool Up() const { return std::atoi(_helper.Port().c_str()) > 0; }
    // The game's --analytics-url through the link.
    std::string InsertUrl(const std::string& table = "kelvarro.events") const {
        return "http://127.0.0.1:" + _helper.Port() + "/?query=INSERT%20INTO%20" + table +
               "%20FORMAT%20JSONEachRow";
    }

  private:
    PythonHelper _helper;
};

}  // namespace Kelvarro::Testing
