#pragma once
// A throw-away data folder and a bounded wait for answers from service worker threads.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/Application.h"

namespace sdktest {

class TempDataDir {
  public:
    TempDataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvarro-sdk-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        _path = made ? made : pattern;
        _previous = engine::Application::ChosenDataPath();
        engine::Application::SetPersistentDataPath(_path);
    }
    ~TempDataDir() {
        engine::Application::SetPersistentDataPath(_previous);
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    const std::string& Path() const { return _path; }
    std::string operator/(const std::string& rel) const { return _path + "/" + rel; }

  private:
    std::string _path, _previous;
};

// Waits until `done` holds, for at most a few seconds; false if it never did.
inline bool WaitUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace sdktest
