/*
 * Runs a ClickHouse server for the tests through the analytics script and sends it SQL over HTTP.
 * Shared starts one server at its first call and hands the same one to later callers; a test
 * environment stops it when the program ends. Start sets the port and addresses that Run, Insert
 * and Select use, so it must have succeeded before them. Their requests go through Post, which
 * turns a refusal into a test failure.
 */
#include "tests/analytics/ClickHouse.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "sdk/net/HttpClient.h"

namespace Kelvarro::Testing {

namespace {
namespace fs = std::filesystem;

const std::string Script = KELVARRO_SOURCE_DIR "/scripts/analytics.sh";

// POSTs `body` to `url`: the answer's body, or nothing with a test failure naming `what` when
// ClickHouse refused it.
std::optional<std::string> Post(const std::string& url, const std::string& body,
                                const std::string& what) {
    sdk::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.timeoutSeconds = 60;
    request.maxResponseBytes = 256 << 20;
    sdk::HttpResponse response;
    // The answer is stored in a local variable and read right after, so this needs a client that
    // calls back before Send returns.
    sdk::MakeCurlHttpClient()->Send(request, [&](sdk::HttpResponse r) { response = std::move(r); });
    if (response.status == 200) return std::move(response.body);
    ADD_FAILURE() << "ClickHouse refused " << what << ": " << response.status << " "
                  << response.error << response.body;
    return std::nullopt;
}

// Null while no server object exists; StopShared sets it back, so a later Shared would start a new
// server.
ClickHouse* shared = nullptr;

// Stops the server when the program ends, whatever the tests did.
struct StopAtEnd : ::testing::Environment {
    void TearDown() override { ClickHouse::StopShared(); }
};
// The variable is there so that the call runs during static initialisation, before the tests
// start. GoogleTest owns the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const stopAtEnd =
    ::testing::AddGlobalTestEnvironment(new StopAtEnd);
}  // namespace

pid_t StartProgram(const std::vector<std::string>& args, const std::string& log) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);  // the game's sound goes nowhere, with no device
    // Built before the fork, as allocating memory between fork and exec is not safe when the
    // program has other threads. The pointers lead into args, and execvp needs the null at the
    // end.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The parent gets the child's id, or -1 when the fork failed, and must wait for the child
    // itself. A child whose program cannot be run exits with 127, as in a shell.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int RunProgram(const std::vector<std::string>& args, const std::string& log) {
    const pid_t pid = StartProgram(args, log);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    // Follows the shell: a program that ended by itself gives its exit status, one killed by
    // signal 9 gives 128 + 9 = 137. The -1 above means that it could not be started or waited for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ClickHouse& ClickHouse::Shared() {
    if (!shared) {
        shared = new ClickHouse;
        char pattern[] = "/tmp/kelvarro-clickhouse-XXXXXX";
        shared->_dir = ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
        // After a failed start the object stays, so the failure is added once and later callers
        // get the same object without another try.
        if (!shared->Start())
            ADD_FAILURE() << "clickhouse-server did not start (run make deps; see "
                          << shared->_dir / "log"
                          << ")";
    }
    return *shared;
}

void ClickHouse::StopShared() {
    if (!shared) return;
    // The server goes before its folder, which holds the files it works with.
    shared->Stop();
    std::error_code ec;
    fs::remove_all(shared->_dir, ec);
    delete shared;
    shared = nullptr;
}

bool ClickHouse::Start() {
    std::vector<std::string> args{"bash", Script, "up", _dir.string()};
    // The first start names no port and reads the one in use from the folder afterwards. A start
    // after Stop asks for that same port, so that addresses already handed out stay right.
    if (!_port.empty()) args.push_back(_port);
    const std::string log = (_dir / "up.log").string();
    if (RunProgram(args, log) != 0) return false;
    _port = HttpPortIn(_dir);
    _base = "http://127.0.0.1:" + _port + "/";
    // ClickHouse's own insert address: these tests deliver to the server directly.
    _insertUrl =
        _base +
        "?add_http_cors_header=1&query=INSERT%20INTO%20kelvarro.events%20FORMAT%20JSONEachRow";
    return true;
}

void ClickHouse::Stop() {
    // The exit status is not looked at, and _port is kept for the next Start.
    RunProgram({"bash", Script, "down", _dir.string()}, (_dir / "down.log").string());
}

bool ClickHouse::Run(const std::string& sql) const {
    return Post(_base, sql, sql).has_value();
}

bool ClickHouse::Insert(const std::string& table, const std::string& rows) const {
    return Post(InsertUrlFor(table), rows, "the rows for " + table).has_value();
}

std::string ClickHouse::InsertUrlFor(const std::string& table) const {
    // The table goes into the URL as it stands, so its name must need no encoding. The rows are
    // the request's body, one JSON object a line.
    return _base + "?query=INSERT%20INTO%20" + table + "%20FORMAT%20JSONEachRow";
}

std::vector<nlohmann::json> ClickHouse::Select(const std::string& sql) const {
    return SelectAt(_base, sql);
}

std::vector<nlohmann::json> SelectAt(const std::string& base, const std::string& sql) {
    // The format is appended here, so the statement must bring neither a FORMAT of its own nor a
    // closing semicolon. The failure message shows it as the caller wrote it.
    const auto answer = Post(base, sql + " FORMAT JSON", sql);
    if (!answer) return {};
    // Parsed without exceptions: a text that is no JSON gives a value that is not an object, and
    // so no rows.
    auto doc = nlohmann::json::parse(*answer, nullptr, false);
    if (!doc.is_object() || !doc.contains("data")) return {};
    return doc["data"].get<std::vector<nlohmann::json>>();
}

std::string ReadText(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string HttpPortIn(const fs::path& folder) {
    // "8123" with a line end after it becomes "8123"; the line end would otherwise land in the
    // middle of the server's address.
    std::string port = ReadText(folder / "http_port");
    while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) port.pop_back();
    return port;
}

}  // namespace Kelvarro::Testing
