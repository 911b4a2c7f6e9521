#pragma once
// Where the game finds its outside services. The program installs the local implementations at
// start; tests install recording doubles of the same interfaces.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace sdk {

class Services {
  public:
    template <class I>
    static I* Get() {
        std::lock_guard lock(Mutex());
        auto it = Table().find(typeid(I));
        return it == Table().end() ? nullptr : static_cast<I*>(it->second.get());
    }
    template <class I>
    static void Set(std::unique_ptr<I> service) {
        std::shared_ptr<void> held(std::move(service));
        std::lock_guard lock(Mutex());
        Table()[typeid(I)] = std::move(held);
    }
    // Drops every service (each joins its own workers as it goes).
    static void Clear() {
        std::map<std::type_index, std::shared_ptr<void>> gone;
        {
            std::lock_guard lock(Mutex());
            gone.swap(Table());
        }
    }

  private:
    static std::map<std::type_index, std::shared_ptr<void>>& Table() {
        static std::map<std::type_index, std::shared_ptr<void>> table;
        return table;
    }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
};

// Installs the desktop implementations of every service that has none yet.
void InstallLocalServices();

}  // namespace sdk
