/*
 * Performs one blocking HTTP exchange per call with libcurl, in builds not made with Emscripten.
 * Send runs Perform on the calling thread and then hands the response to the callback, failures
 * included. Perform sets up a fresh curl handle whose three callbacks share one Transfer on its
 * stack: they collect the body and ETag, enforce the size cap and watch the cancel flag. The
 * response's status stays 0 with an error text unless the whole transfer succeeded.
 */
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "sdk/net/HttpClient.h"

namespace sdk {

namespace {
struct Transfer {
    const std::atomic<bool>* cancel = nullptr;
    size_t limit = 0;
    bool tooLarge = false;
    std::string body;
    std::string etag;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // An answer of exactly the limit passes: with limit 10 and 8 bytes held, 2 more are kept,
    // while 3 more would make 11 and stop the transfer.
    if (t->body.size() + n > t->limit) {
        t->tooLarge = true;
        return 0;  // ends the transfer: an answer past its cap is not read on
    }
    t->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // libcurl passes one header line per call, without a terminating null, so the length must be
    // given. The status line has no colon in "HTTP/1.1 200 OK" and is skipped below.
    std::string line(data, n);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "etag") {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
                value.erase(value.begin());
            // Also strips the line's closing CR LF. Quotes stay: ETag: "abc" is stored as "abc"
            // with its quotes.
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
                value.pop_back();
            t->etag = value;
        }
    }
    // Any other count would make libcurl abort the transfer.
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;  // non-zero ends the transfer
}

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient() {
        static std::once_flag once;
        // Global set-up must come before the first handle and runs once per process, however many
        // clients are built.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    void Send(HttpRequest request, std::function<void(HttpResponse)> done) override {
        HttpResponse response = Perform(request);
        if (done) done(std::move(response));
    }

  private:
    static HttpResponse Perform(const HttpRequest& request) {
        HttpResponse response;
        if (!IsHttpUrl(request.url)) {
            response.error = "not an http or https address";
            return response;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            response.error = "cannot start a transfer";
            return response;
        }
        // libcurl holds raw pointers to this and to the request's flag and body, so both must
        // outlive curl_easy_perform.
        Transfer transfer;
        transfer.limit = request.maxResponseBytes;
        transfer.cancel = request.cancel.get();
        curl_slist* headers = nullptr;
        for (auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // At least 1, because libcurl reads 0 as no time limit: 5 seconds gives 5000, 0.0005 gives
        // 1.
        const long timeoutMs = std::max(1L, static_cast<long>(request.timeoutSeconds * 1000));
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        // Redirects are not followed: one could lead anywhere, a file:// address included.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no alarm signals
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        // Refuses early when the server declares its length; OnBody counts the bytes that really
        // arrive, after decoding.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.maxResponseBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        // Without this libcurl never calls OnProgress, and cancelling would have no effect.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
        if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // The body is not copied; the explicit size lets it contain null bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
        } else if (request.method != "GET") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        double seconds = 0;
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &seconds);
        response.seconds = seconds;
        // The list must last until the transfer ends, as libcurl does not copy it.
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        // Checked before the general failure: a stop by OnBody comes back as a plain write error.
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            response.error =
                "the answer is larger than " + std::to_string(request.maxResponseBytes) + " bytes";
            return response;
        }
        if (code != CURLE_OK) {
            response.error = curl_easy_strerror(code);
            response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
            return response;
        }
        // A 304 or 404 also arrives here, since libcurl counts any complete answer as success.
        response.status = static_cast<int>(status);
        response.etag = std::move(transfer.etag);
        response.body = std::move(transfer.body);
        return response;
    }
};
}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient() {
    return std::make_unique<CurlHttpClient>();
}

}  // namespace sdk
#endif
