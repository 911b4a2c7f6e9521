#include "core/LevelAnnouncer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/ErrorBoundary.h"
#include "engine/Object.h"

namespace Kelvarro {

const char* ToString(LevelMoment moment) {
    switch (moment) {
        case LevelMoment::Start:
            return "start";
        case LevelMoment::Fight:
            return "fight";
        case LevelMoment::End:
            return "end";
    }
    return "start";
}

namespace LevelAnnouncer {

namespace {
struct Entry {
    const engine::Object* owner;
    std::weak_ptr<const int> life;
    std::shared_ptr<const Listener> listener;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

void DropGone() {
    auto& entries = Entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.life.expired(); }),
                  entries.end());
}
}  // namespace

void Listen(const engine::Object& owner, Listener listener) {
    if (!listener) return;
    // The battles of a long session come and go: what they left is swept here, so the list
    // holds the living only.
    DropGone();
    Entries().push_back(
        {&owner, owner.LifeToken(), std::make_shared<const Listener>(std::move(listener))});
}

void Announce(const LevelNews& news) {
    DropGone();
    const std::vector<Entry> listeners = Entries();
    for (const Entry& e : listeners) {
        if (e.life.expired()) continue;  // destroyed by an earlier listener of this one
        try {
            (*e.listener)(news);
        } catch (...) {
            engine::ErrorBoundary::ReportFor(e.owner, engine::Callback::Announcement);
        }
    }
}

size_t ListenerCount() {
    DropGone();
    return Entries().size();
}

}  // namespace LevelAnnouncer

}  // namespace Kelvarro
