#pragma once
// One HTTP exchange at a time, as the services that talk to a studio's servers need it: a
// request with a deadline and a cap on the answer's size, and an answer that says plainly
// whether it arrived. The desktop speaks through libcurl, the browser through fetch.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 5;          // the whole exchange, connection included
    size_t maxResponseBytes = 1 << 20;  // a longer answer is cut off and counts as failed
    // Set by a service going away: the exchange ends at once, with no answer.
    std::shared_ptr<const std::atomic<bool>> cancel;
};

struct HttpResponse {
    int status = 0;     // 0: no answer (no connection, timed out, too large, refused)
    std::string error;  // why there is no answer, for one log line
    std::string etag;   // the ETag header, when there is one
    std::string body;
    bool timedOut = false;  // no answer within the request's time limit
    double seconds = 0;     // how long the exchange took, where the client says

    bool Ok() const { return status >= 200 && status < 300; }
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // `done` gets the answer: on the caller's thread before Send returns (the desktop, where
    // services call it from their own workers), or later on the main thread (the browser).
    virtual void Send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
};

// True for an absolute http:// or https:// address with a host; nothing else is fetched.
bool IsHttpUrl(const std::string& url);
// The address without what may be secret in it (user, password, path and query): for the log.
std::string UrlForLog(const std::string& url);

// The desktop's client (libcurl). None in the browser build, which brings its own.
std::unique_ptr<HttpClient> MakeCurlHttpClient();

}  // namespace sdk
