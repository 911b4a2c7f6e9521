// One ClickHouse server for the whole test program, started from the same script as
// `make analytics-up`, on a free port of 127.0.0.1 with its data in a temporary folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Kelvarro::Testing {

class ClickHouse {
  public:
    // The running server; the first call starts it (and fails the test when it cannot).
    static ClickHouse& Shared();
    // Stops it for good; the test program's environment calls this at the end.
    static void StopShared();

    // The game's --analytics-url.
    const std::string& InsertUrl() const { return _insertUrl; }
    // The rows of a SELECT (FORMAT JSON added here); empty with a test failure on an error.
    std::vector<nlohmann::json> Select(const std::string& sql) const;
    // Runs a statement that returns nothing (a CREATE, an ALTER); false with a test failure on an
    // error.
    bool Run(const std::string& sql) const;
    // Inserts rows (JSONEachRow, a line each) into `table`; false with a test failure when they
    // are refused.
    bool Insert(const std::string& table, const std::string& rows) const;
    // The address of an insert into `table` (the game's --analytics-url for another table).
    std::string InsertUrlFor(const std::string& table) const;
    const std::string& Port() const { return _port; }
    // Stops the server, or starts it again on the same port with the same data.
    void Stop();
    bool Start();

  private:
    std::filesystem::path _dir;
    std::string _port, _base, _insertUrl;
};

// The rows of a SELECT (FORMAT JSON added here) at the HTTP interface `base` of any ClickHouse;
// empty with a test failure on an error.
std::vector<nlohmann::json> SelectAt(const std::string& base, const std::string& sql);

// A whole file's text; empty when there is none.
std::string ReadText(const std::filesystem::path& path);
// The HTTP port a server started by the scripts wrote in its folder.
std::string HttpPortIn(const std::filesystem::path& folder);

// Starts a program, its output appended to `log`, with no sound device; its process id.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& log);
// Runs one to its end: the exit status, or 128 + the signal.
int RunProgram(const std::vector<std::string>& args, const std::string& log);

}  // namespace Kelvarro::Testing
