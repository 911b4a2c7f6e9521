// Every test program refuses the player's own data folder: a test that reaches for it without
// choosing a folder of its own (a TempDataDir) fails, and writes into a scratch folder instead.
// Test programs run by hand, outside CTest, find the build's assets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Application.h"

namespace {

// Set up once main has begun, when the engine's own globals exist.
struct UserFolderGuard : ::testing::Environment {
    void SetUp() override {
        engine::Application::SetDefaultDataPathRefusal([] {
            ADD_FAILURE() << "this test reached for the player's data folder ("
                          << engine::Application::DefaultDataPath()
                          << "); give it a folder of its own with a TempDataDir";
            return (std::filesystem::temp_directory_path() /
                    ("kelvarro-refused-" + std::to_string(::getpid())))
                .string();
        });
        if (const char* assets = std::getenv("KELVARRO_ASSETS"); !assets || !*assets)
            engine::Application::SetAssetsPath(KELVARRO_BINARY_DIR "/assets");
    }
};

::testing::Environment* const guard = ::testing::AddGlobalTestEnvironment(new UserFolderGuard);

}  // namespace
