#include "core/LevelAnnouncer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/ErrorBoundary.h"
#include "engine/Object.h"

namespace Kelvarro {

namespace LevelAnnouncer {

namespace {
struct Entry {
    engine::Ref<const engine::Object> owner;
    std::shared_ptr<const Listener> listener;
    // Handles are looked up in the current world: without one nothing can be said to be gone.
    bool Gone() const { return engine::ObjectTable::Current() && !owner; }
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

void DropGone() {
    auto& entries = Entries();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.Gone(); }),
        entries.end());
}
}  // namespace

void Listen(const engine::Object& owner, Listener listener) {
    if (!listener) return;
    // The battles of a long session come and go: what they left is swept here, so the list
    // holds the living only.
    DropGone();
    Entries().push_back({&owner, std::make_shared<const Listener>(std::move(listener))});
}

void Announce(const LevelNews& news) {
    DropGone();
    const std::vector<Entry> listeners = Entries();
    for (const Entry& e : listeners) {
        if (e.Gone()) continue;  // destroyed by an earlier listener of this one
        try {
            (*e.listener)(news);
        } catch (...) {
            engine::ErrorBoundary::ReportFor(e.owner.Get(), engine::Callback::Announcement);
        }
    }
}

}  // namespace LevelAnnouncer

}  // namespace Kelvarro
