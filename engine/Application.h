#pragma once
// Process-wide facts the game reads: frame rate, folders, quit and pause.
#include <functional>
#include <string>

namespace engine::Application {

void SetTargetFrameRate(int fps);
int TargetFrameRate();
// The persistent data folder; created on first use.
const std::string& PersistentDataPath();
void SetPersistentDataPath(std::string path);
// The folder chosen with SetPersistentDataPath, or empty; nothing is created.
const std::string& ChosenDataPath();
// The folder PersistentDataPath() would give, without creating it.
std::string DataPathToUse();
// The player's own folder, used when none is chosen: $XDG_DATA_HOME/kelvarro when that is an
// absolute path, else ~/.local/share/kelvarro; empty without either.
std::string DefaultDataPath();
// Why `folder` cannot be the data folder (none at all, a path too long for the files the game
// keeps there) as one line for the player; empty when it can.
std::string DataPathProblem(const std::string& folder);
// Test programs refuse the player's own folder: while a refusal is set, PersistentDataPath()
// with no folder chosen calls it, every time, and uses the folder it returns instead.
void SetDefaultDataPathRefusal(std::function<std::string()> refusal);
// The folder of read-only game assets (sounds, data files).
const std::string& AssetsPath();
void SetAssetsPath(std::string path);
// Asks the running loop to stop after this frame.
void Quit();
bool QuitRequested();
void ClearQuitRequest();
bool IsHeadless();
void SetHeadless(bool headless);

// Whether the device can reach the internet, and how. The desktop counts as on a local network
// unless told otherwise (`SetInternetReachability`, for tests and offline runs).
enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};
NetworkReachability InternetReachability();
void SetInternetReachability(NetworkReachability reachability);

}  // namespace engine::Application
