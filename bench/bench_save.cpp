// The save file's costs: one save (encrypt and write) and one load (read and decrypt) of a
// first-start record through the profile itself, against two bare key derivations, which is
// what those two must cost at least; the part of a save the main thread pays; and the raw
// wide-block cipher throughput.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Singleton.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/World.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/crypto/Rijndael256.h"

namespace {

namespace fs = std::filesystem;

// A fresh data folder and world with a first-start profile that has already written its file.
struct ProfileFixture {
    fs::path folder;
    std::unique_ptr<engine::World> world;
    Kelvarro::Profile* profile = nullptr;

    ProfileFixture() {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("kelvarro-bench-" + std::to_string(rd()));
        fs::create_directories(folder);
        engine::Application::SetPersistentDataPath(folder.string());
        Kelvarro::SingletonRegistry::ResetAll();
        world = std::make_unique<engine::World>();
        profile = Kelvarro::Profile::Instance();
        profile->Update();  // the first start's save
        Kelvarro::Profile::WaitForSaves();
    }
    ~ProfileFixture() {
        world.reset();
        Kelvarro::SingletonRegistry::ResetAll();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// A whole save, from the frame that asks for it until the file is on the disk: the main
// thread's part, then the background writer's key derivation, encryption and durable write.
void BM_ProfileSave(benchmark::State& state) {
    ProfileFixture f;
    for (auto _ : state) {
        f.profile->RequestSave();
        f.profile->Update();
        Kelvarro::Profile::WaitForSaves();
    }
    if (!fs::exists(Kelvarro::Profile::SavePath())) state.SkipWithError("no save file written");
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMillisecond);

// What a save costs the frame that asks for it: the record's text and the hand-over to the
// writer. Each iteration lets the writer finish and fall asleep first, untimed, so that every
// hand-over finds it idle, as in play (a save a level).
void BM_ProfileSaveMainThread(benchmark::State& state) {
    ProfileFixture f;
    for (auto _ : state) {
        Kelvarro::Profile::WaitForSaves();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        f.profile->RequestSave();
        const auto start = std::chrono::steady_clock::now();
        f.profile->Update();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Kelvarro::Profile::WaitForSaves();
}
BENCHMARK(BM_ProfileSaveMainThread)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

void BM_ProfileLoad(benchmark::State& state) {
    ProfileFixture f;
    for (auto _ : state) {
        f.profile->Initialize();
        benchmark::DoNotOptimize(f.profile->Data());
    }
    if (f.profile->SaveDue()) state.SkipWithError("the load did not open the file");
}
BENCHMARK(BM_ProfileLoad)->Unit(benchmark::kMillisecond);

// Save plus load, to set beside two bare derivations.
void BM_ProfileSaveAndLoad(benchmark::State& state) {
    ProfileFixture f;
    for (auto _ : state) {
        f.profile->RequestSave();
        f.profile->Update();
        f.profile->Initialize();  // waits for the writer first
    }
    if (f.profile->SaveDue()) state.SkipWithError("the load did not open the file");
}
BENCHMARK(BM_ProfileSaveAndLoad)->Unit(benchmark::kMillisecond);

void BM_TwoKeyDerivations(benchmark::State& state) {
    std::array<uint8_t, 32> salt{}, key{};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            salt[0] = static_cast<uint8_t>(i);
            engine::crypto::Pbkdf2HmacSha1("Vrel5829", salt,
                                           Kelvarro::Security::DerivationIterations, key);
            benchmark::DoNotOptimize(key);
        }
    }
}
BENCHMARK(BM_TwoKeyDerivations)->Unit(benchmark::kMillisecond);

// The two halves of a save, apart: the envelope, and the durable replace of the file.
void BM_EnvelopeEncrypt(benchmark::State& state) {
    Kelvarro::UserData record = Kelvarro::UserData::NewRecord();
    record.skins = std::vector<std::string>{"Humanoid", "Boy", "Girl"};
    record.firstTime = "12/18/2026 09:21:24";
    const std::string json = record.ToJson();
    for (auto _ : state) benchmark::DoNotOptimize(Kelvarro::Security::Encrypt(json, "Vrel5829"));
}
BENCHMARK(BM_EnvelopeEncrypt)->Unit(benchmark::kMillisecond);

void BM_AtomicReplace(benchmark::State& state) {
    ProfileFixture f;
    const std::string text(256, 'A');  // the size of a first-start save
    for (auto _ : state) engine::ReplaceFileAtomically(Kelvarro::Profile::SavePath(), text);
}
BENCHMARK(BM_AtomicReplace)->Unit(benchmark::kMillisecond);

void BM_Rijndael256Encrypt(benchmark::State& state) {
    std::array<uint8_t, 32> key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
    engine::crypto::Rijndael256 cipher(key);
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5a);
    for (auto _ : state) {
        for (size_t offset = 0; offset < data.size(); offset += 32)
            cipher.EncryptBlock(data.data() + offset, data.data() + offset);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Rijndael256Encrypt)->Arg(32)->Arg(64 * 1024);

void BM_Rijndael256Decrypt(benchmark::State& state) {
    std::array<uint8_t, 32> key{};
    engine::crypto::Rijndael256 cipher(key);
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0xa5);
    for (auto _ : state) {
        for (size_t offset = 0; offset < data.size(); offset += 32)
            cipher.DecryptBlock(data.data() + offset, data.data() + offset);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Rijndael256Decrypt)->Arg(64 * 1024);

}  // namespace
