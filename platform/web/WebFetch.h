#pragma once
// The browser's side of the services that talk to a studio's servers: HTTP through the page's
// fetch, and the analytics outbox sent on its way when the page is hidden or closed.
#include <functional>
#include <memory>
#include <string>

#include "sdk/net/HttpClient.h"

namespace platform::web {

// Answers arrive on the main thread, between frames, once fetch settles: never inside Send.
// The time limit aborts the request; an answer past its size limit is cut off and fails.
std::unique_ptr<sdk::HttpClient> MakeFetchHttpClient();

// Calls `poll` about once a second (the browser has no sender thread). When the page is hidden
// (a switch of tab or app, or closing), POSTs the oldest lines of the outbox file at
// `outboxPath` to `url` with fetch's keepalive, which outlives the page, with `key` (when set)
// in X-Kelvarro-Key as the delivery sends it. The lines stay in the outbox: a copy that did
// arrive is sent again later, and the table keeps one row per event id.
void StartAnalyticsFlush(const std::string& url, const std::string& key,
                         const std::string& outboxPath, std::function<void()> poll);

}  // namespace platform::web
