/*
 * Sends HTTP requests through the page's fetch and hands the answers back to C++ callbacks. A
 * request is filed under a number before the page starts on it. Once fetch settles, the page calls
 * kelvarro_fetch_reserve for memory to copy the answer into, then kelvarro_fetch_done, which
 * builds the response, drops the entry and runs the callback; that order is required, since the
 * second call reads the sizes the first one stored. Apart from this, a timer set by
 * StartAnalyticsFlush drives the stored poll function, and leaving the page posts the waiting
 * outbox lines.
 */
#include "platform/web/WebFetch.h"

#include <emscripten.h>

#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace platform::web {

namespace {

// One request between Send and kelvarro_fetch_done. The scratch block holds body, ETag and error
// text back to back, and the three sizes are what split it again.
struct Pending {
    std::function<void(sdk::HttpResponse)> done;
    std::vector<char> scratch;  // what the page copies the answer into
    size_t bodyBytes = 0, etagBytes = 0, errorBytes = 0;
};

// Function-local, so the map exists by the time it is first used. The exported functions below
// reach the same map.
std::map<int, Pending>& Requests() {
    static std::map<int, Pending> requests;
    return requests;
}

// Empty until StartAnalyticsFlush fills it.
std::function<void()>& Poll() {
    static std::function<void()> poll;
    return poll;
}

// clang-format off
// (The bodies are JavaScript, passed through the preprocessor: no strict equality there.)
EM_JS(void, PageFetch, (int id, const char* method, int methodLen, const char* url, int urlLen,
                        const char* headers, int headersLen, const char* body, int bodyLen,
                        int timeoutMs, int maxBytes), {
    const text = (p, n) => new TextDecoder().decode(HEAPU8.subarray(p, p + n));
    const bytes = new TextEncoder();
    const finish = (status, etag, data, error) => {
        const e = bytes.encode(etag);
        const r = bytes.encode(error);
        const at = _kelvarro_fetch_reserve(id, data.length, e.length, r.length);
        HEAPU8.set(data, at);
        HEAPU8.set(e, at + data.length);
        HEAPU8.set(r, at + data.length + e.length);
        _kelvarro_fetch_done(id, status);
    };
    const controller = new AbortController();
    let why = "no answer";
    const timer = setTimeout(() => { why = "timed out"; controller.abort(); }, timeoutMs);
    const init = { method: text(method, methodLen), headers: JSON.parse(text(headers, headersLen)),
                   signal: controller.signal, redirect: "error", cache: "no-store" };
    if (bodyLen > 0) init.body = HEAPU8.slice(body, body + bodyLen);
    (async () => {
        const answer = await fetch(text(url, urlLen), init);
        const chunks = [];
        let total = 0;
        if (answer.body) {
            const reader = answer.body.getReader();
            for (;;) {
                // Read piece by piece, so the size limit acts while the answer arrives and not
                // after all of it is in memory.
                const part = await reader.read();
                if (part.done) break;
                total += part.value.length;
                // An answer of exactly maxBytes passes. The reason goes into why before the abort,
                // because the catch below reports why for an aborted request.
                if (total > maxBytes) {
                    why = "the answer is larger than " + maxBytes + " bytes";
                    controller.abort();
                    throw new Error(why);
                }
                chunks.push(part.value);
            }
        }
        const all = new Uint8Array(total);
        let offset = 0;
        for (const c of chunks) { all.set(c, offset); offset += c.length; }
        clearTimeout(timer);
        finish(answer.status, answer.headers.get("ETag") || "", all, "");
    })().catch((e) => {
        clearTimeout(timer);
        finish(0, "", new Uint8Array(0), controller.signal.aborted ? why : String((e && e.message) || e));
    });
});

EM_JS(void, PageStartAnalyticsFlush, (const char* url, int urlLen, const char* key, int keyLen,
                                      const char* path, int pathLen), {
    const text = (p, n) => new TextDecoder().decode(HEAPU8.subarray(p, p + n));
    const target = text(url, urlLen);
    const headers = { "Content-Type": "text/plain; charset=utf-8" };
    if (keyLen > 0) headers["X-Kelvarro-Key"] = text(key, keyLen);
    const outbox = text(path, pathLen);
    setInterval(() => _kelvarro_analytics_poll(), 1000);
    if (typeof document == "undefined") return;  // under Node: no page to leave
    const flush = () => {
        let lines;
        try {
            // readFile throws when the outbox file does not exist, which here means there is
            // nothing to send.
            lines = FS.readFile(outbox, { encoding: "utf8" }).split("\n");
        } catch (e) {
            return;  // nothing waits
        }
        // A keepalive request carries at most 64 KiB: the oldest whole lines that fit.
        let body = "";
        for (const line of lines) {
            // Splitting text that ends in a newline leaves an empty last piece.
            if (!line) continue;
            // The 1 is the line's newline: with 59900 already in body, a line of 99 still fits and
            // one of 100 ends the loop. Stopping, and not skipping to a shorter line, keeps what
            // is sent an unbroken run from the oldest.
            if (body.length + line.length + 1 > 60000) break;
            body += line + "\n";
        }
        if (!body) return;
        fetch(target, { method: "POST", body: body, keepalive: true, headers: headers }).catch(() => {});
    };
    document.addEventListener("visibilitychange", () => { if (document.hidden) flush(); });
    window.addEventListener("pagehide", flush);
});
// clang-format on

class FetchHttpClient final : public sdk::HttpClient {
  public:
    // The page decodes or copies the strings before its first await, so the request and
    // headersText need not outlive this call.
    void Send(sdk::HttpRequest request, std::function<void(sdk::HttpResponse)> done) override {
        static int next = 1;
        const int id = next++;
        Requests()[id].done = std::move(done);
        nlohmann::json headers = nlohmann::json::object();
        for (auto& [name, value] : request.headers) headers[name] = value;
        const std::string headersText = headers.dump();
        PageFetch(id, request.method.data(), static_cast<int>(request.method.size()),
                  request.url.data(), static_cast<int>(request.url.size()), headersText.data(),
                  static_cast<int>(headersText.size()), request.body.data(),
                  static_cast<int>(request.body.size()),
                  static_cast<int>(request.timeoutSeconds * 1000),
                  static_cast<int>(request.maxResponseBytes));
    }
};

}  // namespace

std::unique_ptr<sdk::HttpClient> MakeFetchHttpClient() {
    return std::make_unique<FetchHttpClient>();
}

void StartAnalyticsFlush(const std::string& url, const std::string& key,
                         const std::string& outboxPath, std::function<void()> poll) {
    // Stored before the page's timer starts. Call this once: a further call would replace the
    // function but add a second timer and second listeners.
    Poll() = std::move(poll);
    PageStartAnalyticsFlush(url.data(), static_cast<int>(url.size()), key.data(),
                            static_cast<int>(key.size()), outboxPath.data(),
                            static_cast<int>(outboxPath.size()));
}

}  // namespace platform::web

using platform::web::Requests;

extern "C" EMSCRIPTEN_KEEPALIVE char* kelvarro_fetch_reserve(int id, int body, int etag,
                                                             int error) {
    auto& p = Requests()[id];
    p.bodyBytes = static_cast<size_t>(body);
    p.etagBytes = static_cast<size_t>(etag);
    p.errorBytes = static_cast<size_t>(error);
    // For a body of 10 bytes, an ETag of 4 and no error, the ETag starts at 10, the error at 14,
    // and the block is 15 long. The extra byte keeps the block from being empty when all three
    // sizes are 0.
    p.scratch.assign(p.bodyBytes + p.etagBytes + p.errorBytes + 1, 0);
    return p.scratch.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kelvarro_fetch_done(int id, int status) {
    auto it = Requests().find(id);
    if (it == Requests().end()) return;
    // Taken out of the map before the callback runs, so the callback may send a new request, and a
    // repeated call for this id finds nothing. Moving the vector keeps its bytes.
    platform::web::Pending p = std::move(it->second);
    Requests().erase(it);
    sdk::HttpResponse response;
    // Status 0 comes with an error text and an empty body: the fetch failed, timed out or went
    // past the size limit.
    response.status = status;
    const char* at = p.scratch.data();
    // Lengths are given explicitly, so zero bytes inside a body survive.
    response.body.assign(at, p.bodyBytes);
    response.etag.assign(at + p.bodyBytes, p.etagBytes);
    response.error.assign(at + p.bodyBytes + p.etagBytes, p.errorBytes);
    if (p.done) p.done(std::move(response));
}

extern "C" EMSCRIPTEN_KEEPALIVE void kelvarro_analytics_poll() {
    if (platform::web::Poll()) platform::web::Poll()();
}
