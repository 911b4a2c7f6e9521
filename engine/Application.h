#pragma once
// Process-wide facts the game reads: frame rate, folders, quit and pause.
#include <string>

namespace engine::Application {

void SetTargetFrameRate(int fps);
int TargetFrameRate();
// The persistent data folder; created on first use.
const std::string& PersistentDataPath();
void SetPersistentDataPath(std::string path);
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
