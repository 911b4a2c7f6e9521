#pragma once
// The studio's servers for the benchmarks that deliver to them, from the same scripts as `make
// analytics-up` (analytics.sh) and `make analytics-cluster-up` (analytics-cluster.sh), with the
// key the built game carries, in a temporary folder, stopped and removed at the end.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BuildSettings.h"

namespace bench {

struct StudioServers {
    std::filesystem::path dir;
    std::string script;
    // The front's address and ClickHouse's own, as the script prints them; empty when the
    // servers did not start.
    std::string devices, queries;

    explicit StudioServers(const std::string& name)
        : script(KELVARRO_SOURCE_DIR "/scripts/" + name) {
        char pattern[] = "/tmp/kelvarro-bench-servers-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir = pattern;
        ::setenv("KELVARRO_ANALYTICS_KEY", BuildSettings::AnalyticsKey, 1);
        const std::string up =
            "bash " + script + " up " + dir.string() + " > " + (dir / "up.out").string();
        if (std::system(up.c_str()) != 0) return;
        std::ifstream in(dir / "up.out");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("devices: ", 0) == 0) devices = line.substr(9);
            if (line.rfind("queries: ", 0) == 0) queries = line.substr(9);
        }
    }
    ~StudioServers() {
        if (dir.empty()) return;
        const std::string down = "bash " + script + " down " + dir.string();
        if (std::system(down.c_str()) != 0) std::fprintf(stderr, "cannot stop %s\n", down.c_str());
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    StudioServers(const StudioServers&) = delete;
    StudioServers& operator=(const StudioServers&) = delete;

    // ClickHouse's own insert into the events table, past the front; empty when it did not start.
    std::string InsertUrl() const {
        return queries.empty()
                   ? ""
                   : queries + "?query=INSERT%20INTO%20kelvarro.events%20FORMAT%20JSONEachRow";
    }
};

}  // namespace bench
