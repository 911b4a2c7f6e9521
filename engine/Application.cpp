#include "engine/Application.h"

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

std::function<std::string()> g_refusal;
std::string g_refusedPath;
}  // namespace

std::string DefaultDataPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/kelvarro";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kelvarro";
    return "kelvarro-data";
}

void SetTargetFrameRate(int fps) {
    g_targetFrameRate = fps;
}
int TargetFrameRate() {
    return g_targetFrameRate;
}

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
void SetDefaultDataPathRefusal(std::function<std::string()> refusal) {
    g_refusal = std::move(refusal);
}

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
