/*
 * Runs a server script in a temporary folder and gives tests access to what it started. The
 * constructor makes the folder, Up runs the script and takes the two addresses from its output,
 * and Select needs the query address found there. FrontLog and Logs read files in the folder, and
 * the destructor stops the servers before removing it. Exchange stands apart: it sends one HTTP
 * request to any URL and keeps no state.
 */
#include "tests/analytics/AnalyticsServers.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "BuildSettings.h"
#include "tests/analytics/ClickHouse.h"

namespace Kelvarro::Testing {

namespace fs = std::filesystem;

namespace {
// The value after "NAME: " on a line of the script's output.
std::string Named(const std::string& output, const std::string& name) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    return "";
}
}  // namespace

ScriptedServers::ScriptedServers(std::string script, std::string key)
    : _script(std::move(script)), _key(key.empty() ? BuildSettings::AnalyticsKey : key) {
    // An array, not a literal, because mkdtemp writes the real name over the X's. When it fails
    // _dir stays empty, which Up, Down and the destructor check.
    char pattern[] = "/tmp/kelvarro-servers-XXXXXX";
    if (::mkdtemp(pattern)) _dir = pattern;
}

ScriptedServers::~ScriptedServers() {
    // The servers are stopped first, also after a failed test, so that they do not write into a
    // folder being removed.
    Down();
    if (_dir.empty()) return;
    // A failed test leaves the servers' folder, their logs in it, to be read.
    if (::testing::Test::HasFailure()) {
        std::fprintf(stderr, "the servers' folder is left for reading: %s\n", _dir.c_str());
        return;
    }
    // With an error code remove_all reports a failed removal here instead of throwing, which in a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(_dir, ec);
}

int ScriptedServers::Run(const std::string& verb) const {
    // The script reads the front's key from the environment, as make analytics-up does.
    ::setenv("KELVARRO_ANALYTICS_KEY", _key.c_str(), 1);
    const fs::path out = _dir / (verb + ".out");
    // RunProgram appends to its log. Without this removal a second "up" would leave the first
    // run's addresses at the top, and Named would return those.
    fs::remove(out);
    return RunProgram({"bash", _script, verb, _dir.string()}, out.string());
}

bool ScriptedServers::Up() {
    if (_dir.empty()) {
        ADD_FAILURE() << "no temporary folder";
        return false;
    }
    const int status = Run("up");
    _lastOutput = ReadText(_dir / "up.out");
    _devices = Named(_lastOutput, "devices");
    _queries = Named(_lastOutput, "queries");
    // An exit status of 0 is not enough: without both addresses the tests could not reach the
    // servers.
    if (status != 0 || _devices.empty() || _queries.empty()) {
        ADD_FAILURE() << _script << " up " << _dir << " failed (" << status << "):\n"
                      << _lastOutput;
        return false;
    }
    return true;
}

bool ScriptedServers::Down() {
    // Without a folder no script is run and the result is false.
    return !_dir.empty() && Run("down") == 0;
}

std::vector<nlohmann::json> ScriptedServers::Select(const std::string& sql,
                                                    const std::string& base) const {
    return SelectAt(base.empty() ? _queries : base, sql);
}

std::vector<std::string> ScriptedServers::FrontLog(size_t atLeast) const {
    // A steady clock, so that a change of the system's time neither shortens nor stretches the
    // wait.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(_dir / "front/log/access.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // With atLeast 0 the first reading is returned at once. After the limit the lines found so
        // far are returned, perhaps fewer than asked for, so callers must check the count. A log
        // that does not exist yet reads as no lines.
        if (lines.size() >= atLeast || std::chrono::steady_clock::now() > limit) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<fs::path> ScriptedServers::Logs() const {
    std::vector<fs::path> logs;
    std::error_code ec;
    // A folder that cannot be opened sets the error code and gives an empty list.
    for (const auto& entry : fs::recursive_directory_iterator(_dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".log")
            logs.push_back(entry.path());
    return logs;
}

Answer Exchange(const std::string& method, const std::string& url,
                const std::vector<std::string>& headers, const std::string& body) {
    Answer answer;
    CURL* curl = curl_easy_init();
    if (!curl) return answer;
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    // Without it curl waits a second for a "100 Continue" on larger bodies.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // CURLOPT_CUSTOMREQUEST changes just the method's word; it is the post fields that make curl
    // send a body. A POST without one sets them too, so that it goes out with a length of 0.
    if (!body.empty() || method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        // The size is given so that a body with zero bytes in it is sent whole. Curl does not copy
        // the body, which must live until the transfer is done.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Taken as it comes: the path exactly as written, dots and encodings included.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    using Sink = size_t (*)(char*, size_t, size_t, void*);
    // curl_easy_setopt takes variable arguments, so a lambda must first become a plain function
    // pointer. Returning any count but size * n would make curl abort the transfer.
    Sink toBody = [](char* data, size_t size, size_t n, void* to) {
        static_cast<Answer*>(to)->body.append(data, size * n);
        return size * n;
    };
    // Called once for each header line. "Content-Type: text/plain" is stored as "content-type"
    // with "text/plain", its line end cut off; the status line has no colon and is skipped. Of a
    // repeated header the last value stays.
    Sink toHeaders = [](char* data, size_t size, size_t n, void* to) {
        const std::string line(data, size * n);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string value = line.substr(colon + 1);
            const auto first = value.find_first_not_of(' ');
            const auto last = value.find_last_not_of(" \r\n");
            value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
            static_cast<Answer*>(to)->headers[name] = value;
        }
        return size * n;
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, toHeaders);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    // The status is filled in just for a finished transfer, so it stays 0 after a timeout even if
    // part of the answer had arrived.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    // Curl keeps a pointer to the header list, so it is freed after the transfer, not before.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace Kelvarro::Testing
