/*
 * Holds the process-wide settings: folders, frame rate, quit request, headless mode and network
 * reachability. The data folder is settled on demand: a path that was set wins, then the refusal
 * callback, then the default from the environment. Frame rate, quit flag and reachability are
 * atomic; the paths, the callback and the headless flag are not, so set them before other threads
 * read them.
 */
#include "engine/Application.h"

#include <limits.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine::Application {

namespace {
std::atomic<int> g_targetFrameRate{-1};
std::string g_dataPath;
std::string g_assetsPath;
std::atomic<bool> g_quit{false};
bool g_headless = false;
std::atomic<NetworkReachability> g_reachability{NetworkReachability::ReachableViaLocalAreaNetwork};

// While no data path is set, this supplies the folder in place of the default one.
std::function<std::string()> g_refusal;
std::string g_refusedPath;
}  // namespace

std::string DefaultDataPath() {
    // A relative XDG_DATA_HOME is not one: it would move with the folder the game starts in.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/kelvarro";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kelvarro";
    return {};
}

std::string DataPathProblem(const std::string& folder) {
    if (folder.empty())
        return "no folder for the game's data: neither HOME nor XDG_DATA_HOME (an absolute path) "
               "is set; name one with --data-dir DIR";
    // The longest name the game gives a file there: a second damaged save, stamped.
    constexpr size_t longestFile = sizeof("/save.dat.damaged-20261226-035100-100") - 1;
    // PATH_MAX counts the terminating null, hence `>=` here and the extra 1 taken off in the
    // message.
    if (folder.size() + longestFile >= PATH_MAX)
        return "the data folder's path is too long to use (" + std::to_string(folder.size()) +
               " bytes; at most " + std::to_string(PATH_MAX - 1 - longestFile) +
               "): name a shorter one with --data-dir DIR";
    // Checks each name between slashes; leading or doubled slashes give empty names, which pass.
    // After the last name `start` is one past the size, which ends the loop.
    size_t start = 0;
    while (start <= folder.size()) {
        const size_t end = std::min(folder.find('/', start), folder.size());
        if (end - start > NAME_MAX)
            return "the data folder's path has a name longer than " + std::to_string(NAME_MAX) +
                   " bytes, which no folder can have: name another one with --data-dir DIR";
        start = end + 1;
    }
    return {};
}

void SetTargetFrameRate(int fps) {
    g_targetFrameRate = fps;
}
int TargetFrameRate() {
    return g_targetFrameRate;
}

// Tries to create the folder on every call and ignores failure, which shows only when a file there
// is used. The default is stored once resolved, so from then on it counts as chosen. A folder from
// the refusal is not: the callback is asked again each time, and the string returned earlier is
// overwritten.
const std::string& PersistentDataPath() {
    if (g_dataPath.empty() && g_refusal) {
        g_refusedPath = g_refusal();
        std::error_code ec;
        std::filesystem::create_directories(g_refusedPath, ec);
        return g_refusedPath;
    }
    if (g_dataPath.empty()) g_dataPath = DefaultDataPath();
    std::error_code ec;
    std::filesystem::create_directories(g_dataPath, ec);
    return g_dataPath;
}
void SetPersistentDataPath(std::string path) {
    g_dataPath = std::move(path);
}
const std::string& ChosenDataPath() {
    return g_dataPath;
}
// Follows the same order as PersistentDataPath, but creates no folder and stores nothing.
std::string DataPathToUse() {
    if (!g_dataPath.empty()) return g_dataPath;
    if (g_refusal) return g_refusal();
    return DefaultDataPath();
}
void SetDefaultDataPathRefusal(std::function<std::string()> refusal) {
    g_refusal = std::move(refusal);
}

// The environment is consulted on first use and the answer kept; SetAssetsPath replaces it.
const std::string& AssetsPath() {
    if (g_assetsPath.empty()) {
        if (const char* env = std::getenv("KELVARRO_ASSETS"); env && *env)
            g_assetsPath = env;
        else
            g_assetsPath = "assets";
    }
    return g_assetsPath;
}
void SetAssetsPath(std::string path) {
    g_assetsPath = std::move(path);
}

// Only raises a flag, which stays up until ClearQuitRequest; whoever runs the loop has to ask
// QuitRequested.
void Quit() {
    g_quit = true;
}
bool QuitRequested() {
    return g_quit;
}
void ClearQuitRequest() {
    g_quit = false;
}
bool IsHeadless() {
    return g_headless;
}
void SetHeadless(bool headless) {
    g_headless = headless;
}
NetworkReachability InternetReachability() {
    return g_reachability;
}
void SetInternetReachability(NetworkReachability reachability) {
    g_reachability = reachability;
}

}  // namespace engine::Application
