/*
 * Steps a whole game frame by frame with the autoplayer, and reads or writes its encrypted save.
 * Playing levels and running plain frames share one private step, so the frame number runs on
 * across both. Reads of files first wait for pending saves, so a test sees what the frames before
 * it wrote.
 */
#include "tests/faults/GamePlay.h"

#include <fstream>
#include <iterator>

#include "data/Profile.h"
#include "data/Security.h"
#include "engine/AtomicFile.h"
#include "engine/World.h"
#include "sdk/Services.h"
#include "services/GameServices.h"

namespace Kelvarro::Faults {

std::optional<UserData> ReadSave(const std::string& path) {
    Profile::WaitForSaves();  // what the frames so far have saved
    const engine::ReadResult file = engine::ReadFileLimited(path, Profile::MaxSaveFileBytes);
    // A failed read, decryption or parse gives the same empty result, so a caller cannot tell a
    // missing file from a damaged one.
    if (file.status != engine::ReadStatus::Ok) return std::nullopt;
    const SecurityResult plain =
        Security::Decrypt(Profile::WithoutByteOrderMark(file.content), Profile::Passphase());
    if (!plain) return std::nullopt;
    UserDataParse parsed = UserData::FromJson(plain.text);
    if (parsed.status != UserDataParse::Status::Ok) return std::nullopt;
    return std::move(parsed.record);
}

void WriteSave(const std::string& path, const UserData& record) {
    const SecurityResult envelope = Security::Encrypt(record.ToJson(), Profile::Passphase());
    if (!envelope || !engine::ReplaceFileAtomically(path, envelope.text))
        throw std::runtime_error("cannot write the save file " + path);
}

std::string FileBytes(const std::string& path) {
    Profile::WaitForSaves();
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PlayedGame::PlayedGame() : _game(std::make_unique<Game>()) {
    // The played-game count is what changes the save after every level.
    if (!_game->World().FindObjectOfType<GameServices>()) GameServices::Create();
}

PlayedGame::~PlayedGame() {
    // Reset by hand because members are destroyed only after this body: the game must end while
    // its services are still installed.
    _game.reset();
    // The next game of this process starts its own services, or the doubles a test installs.
    sdk::Services::Clear();
}

void PlayedGame::Frame() {
    ++_frame;
    _player.BeforeFrame(_game->World(), _frame);
    _game->Step();
    _player.AfterFrame(_game->World(), _frame);
}

int PlayedGame::PlayLevels(int levels, int64_t maxFrames) {
    // Counting starts here, so levels from earlier calls are left out. When `maxFrames` runs out
    // first, the result is below `levels`.
    const int start = _player.FinishedLevels();
    for (int64_t i = 0; i < maxFrames && _player.FinishedLevels() - start < levels; ++i) Frame();
    return _player.FinishedLevels() - start;
}

void PlayedGame::Frames(int64_t count) {
    for (int64_t i = 0; i < count; ++i) Frame();
}

}  // namespace Kelvarro::Faults
