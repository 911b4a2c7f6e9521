#pragma once
// Where the game finds its outside services. The program installs the local implementations at
// start; tests install recording doubles of the same interfaces.
//
// Services answer from worker threads of their own, and a worker's task may look up another
// service. So services go in the reverse of their installation order, one at a time, each
// destroyed (its workers joined) while the ones installed before it are still there; and the
// table itself is never destroyed, so no order of static destruction at exit can pull it away
// from a worker. `Game` (and so the program) clears it when a game ends.
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

namespace sdk {

class Services {
  public:
    template <class I>
    static I* Get() {
        Registry& r = Shared();
        std::lock_guard lock(r.mutex);
        for (const Entry& e : r.entries)
            if (e.type == typeid(I)) return static_cast<I*>(e.service.get());
        return nullptr;
    }
    // Installs `service` for I (none: removes it). A service it replaces is destroyed after
    // the table is unlocked, so that its workers can still look services up as they finish.
    template <class I>
    static void Set(std::unique_ptr<I> service) {
        std::shared_ptr<void> held(std::move(service));
        std::shared_ptr<void> replaced;
        {
            Registry& r = Shared();
            std::lock_guard lock(r.mutex);
            for (auto it = r.entries.begin(); it != r.entries.end(); ++it)
                if (it->type == typeid(I)) {
                    replaced = std::move(it->service);
                    r.entries.erase(it);
                    break;
                }
            if (held) r.entries.push_back({typeid(I), std::move(held)});
        }
    }
    // Stops every service, the last installed first; returns once all their workers are joined.
    static void Clear() {
        for (;;) {
            std::shared_ptr<void> last;
            {
                Registry& r = Shared();
                std::lock_guard lock(r.mutex);
                if (r.entries.empty()) return;
                last = std::move(r.entries.back().service);
                r.entries.pop_back();
            }
        }
    }

  private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> service;
    };
    struct Registry {
        std::mutex mutex;
        std::vector<Entry> entries;  // in installation order
    };
    static Registry& Shared() {
        static Registry* registry = new Registry;  // never destroyed: see above
        return *registry;
    }
};

// Installs the desktop implementations of every service that has none yet.
void InstallLocalServices();

}  // namespace sdk
