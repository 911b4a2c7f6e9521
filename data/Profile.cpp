#include "data/Profile.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "BuildSettings.h"
#include "core/EventManager.h"
#include "data/Security.h"
#include "engine/Application.h"
#include "engine/BackgroundWriter.h"
#include "engine/DataFolderLock.h"
#include "engine/GamePause.h"
#include "engine/Log.h"

namespace Kelvarro {

std::string_view Profile::WithoutByteOrderMark(std::string_view text) {
    // The game writes none, but a text reader on the original platform skips one, so a save
    // that went through an editor still opens.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    return text;
}

std::string_view Profile::Passphase() {
    return BuildSettings::SavePassphrase;
}

std::string Profile::SavePath() {
    return engine::Application::PersistentDataPath() + SaveFile;
}

void Profile::SetFileWriter(engine::FileWriter* writer) {
    WaitForSaves();
    s_writer = writer;
}

void Profile::WaitForSaves() {
    engine::BackgroundWriter::Shared().Wait();
}

std::string Profile::UnsavedProgress() {
    return s_unsaved;
}

void Profile::Awake() {
    s_unsaved.clear();
    // Temporary files of saves that a killed game never finished; the one game on this folder
    // (see engine::DataFolderLock) is the only writer, so none of them is still being written
    // once this game's own writer is idle. Without the folder's lock another game may be
    // writing one, and they stay.
    WaitForSaves();
    if (engine::DataFolderLock::Holds(engine::Application::PersistentDataPath()))
        engine::RemoveLeftoverTemporaries(SavePath());
    Load();
}

void Profile::Initialize() {
    Load();
}

void Profile::Load() {
    WaitForSaves();  // what was last saved is what the file holds
    // A file that cannot be opened or understood keeps what is in memory (nothing at creation):
    // a missing save is the same as no save, a damaged or foreign one is moved aside below, and
    // one that could not be read is kept as it is.
    const engine::ReadResult file = engine::ReadFileLimited(SavePath(), MaxSaveFileBytes);
    if (file.status == engine::ReadStatus::Failed) {
        // The file could not be read, which says nothing about what it holds: it is no damage.
        // A record already in memory stays (the file is this game's last save of it); at start
        // the player gets a profile that is kept in memory and never written over the file.
        engine::Log::Error("Profile: cannot read " + SavePath() + " (" +
                           engine::DescribeReadError(file) + "); " +
                           (_data ? "the profile in memory is kept"
                                  : "the file is kept as it is, and this session is not saved"));
        if (!_data) _unreadSaveKept = true;
    }
    bool opened = false;
    if (file.status == engine::ReadStatus::Ok) {
        const SecurityResult plain =
            Security::Decrypt(WithoutByteOrderMark(file.content), Passphase());
        if (plain) {
            UserDataParse parsed = UserData::FromJson(plain.text);
            opened = parsed.status != UserDataParse::Status::Invalid;
            if (opened) _unreadSaveKept = false;  // read at last: saves may replace it again
            if (parsed.status == UserDataParse::Status::Ok) {
                _data = std::move(parsed.record);
                if (!parsed.repaired.empty()) ReportRepairs(parsed.RepairedList());
            } else if (parsed.status == UserDataParse::Status::Empty) {
                _data.reset();
            }
        }
    }
    const bool damaged = !opened && file.status != engine::ReadStatus::Missing &&
                         file.status != engine::ReadStatus::Failed;
    // A damaged file under a record in memory (a reload while the game runs) is written over
    // with that record at the next frame; left alone, the next start would find no save.
    if (_data && damaged) RequestSave();
    // A fresh profile is about to replace it: the file goes aside first, never lost.
    if (!_data && damaged) MoveDamagedSaveAside();

    if (!_data) {
        _data = UserData::NewRecord();
        _data->firstTime = LocalDateTime::Now().Format();
        RequestSave();
    }
    if (!_data->skins) _data->skins.emplace();
    if (_data->skins->empty()) {
        *_data->skins = {"Humanoid", "Boy", "Girl"};
        _data->currentSkin = 1;
        RequestSave();
    }
    if (_data->level <= 0) {
        _data->level = 1;
        RequestSave();
    }
    if (_data->nTablets <= 0) {
        _data->nTablets = 1;
        RequestSave();
    }
    // A fresh record kept beside an unread save is not worth a word until the player changes it.
    if (_unreadSaveKept && !_changedSinceUnread) _modifed = false;
}

void Profile::Update() {
    if (!_modifed) return;
    // The mark goes first: a save that fails is not retried until the next change.
    _modifed = false;
    Save();
}

void Profile::SaveNowIfDue() {
    Update();
    WaitForSaves();
}

// On a phone the pause may be the last thing the game sees before it is stopped, so what is due
// is saved and waited for. An advertisement drawn by the game itself pauses the play too, but
// the program runs on beneath it: the save is handed to the writer and lands on its own, without
// holding up the frame the advertisement comes up in.
void Profile::OnApplicationPause(bool paused) {
    if (!paused) return;
    Update();
    const auto* pause = engine::World::Current().FindSystem<engine::GamePause>();
    const bool onlyAnAdvertisement = pause && pause->Has(engine::PauseReason::Advertisement) &&
                                     !pause->Has(engine::PauseReason::Focus);
    if (!onlyAnAdvertisement) WaitForSaves();
}

void Profile::OnManagerQuit() {
    // A save that failed earlier (a full disk) gets one more try: there may be room now.
    if (_saveFailing->load()) RequestSave();
    SaveNowIfDue();
    if (_unreadSaveKept && _changedSinceUnread)
        s_unsaved = SavePath() +
                    " could not be read at start; this session's progress was not "
                    "saved, so that the file stays as it was";
    else if (_folderLost)
        s_unsaved = "another game took the data folder " +
                    engine::Application::PersistentDataPath() +
                    " during play; this session's latest progress was not saved";
    else if (_damagedSaveInPlace && _changedSinceUnread)
        s_unsaved = SavePath() +
                    " could not be read nor moved aside; this session's progress "
                    "was not saved";
    else if (_saveFailing->load())
        s_unsaved = "the latest progress could not be saved to " + SavePath();
}

void Profile::OnManagerDestroyed() {
    // The saves land, and the writer's thread ends with the profile that needed it.
    engine::BackgroundWriter::Shared().Stop();
}

void Profile::ReportRepairs(const std::string& members) {
    engine::Log::Warning("Profile: " + SavePath() + " held " + members +
                         " of the wrong type; repaired to the default, the rest of the "
                         "profile is kept");
    RequestSave();
}

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
}

}  // namespace

bool Profile::MoveDamagedSaveAside() {
    const std::string path = SavePath();
    std::error_code gone;
    if (std::filesystem::symlink_status(path, gone).type() ==
        std::filesystem::file_type::not_found) {
        _damagedSaveInPlace = false;  // removed meanwhile: nothing left to keep
        return true;
    }
    const std::optional<std::string> target = engine::MoveAside(path);
    const bool moved = target.has_value();
    if (moved) {
        _damagedSaveInPlace = false;
        engine::Log::Warning("Profile: " + path + " could not be read; it was moved to " + *target +
                             " and a new profile begins");
    } else if (!_damagedSaveInPlace) {
        // It stays where it is, and no save replaces it until it can be moved.
        _damagedSaveInPlace = true;
        engine::Log::Error("Profile: " + path +
                           " could not be read, nor moved aside; it is left as it is and the "
                           "new profile is kept in memory");
    }
    return moved;
}

namespace {

// One line when saving stops working (a read-only or full data folder), not one per change:
// the record stays current in memory and the next change tries again.
void NoteSaveResult(bool saved, const std::string& path, std::atomic<bool>& failing) {
    if (!saved && !failing)
        engine::Log::Error("Profile: cannot write " + path +
                           "; progress is kept in memory until a save succeeds");
    failing = !saved;
}

}  // namespace

void Profile::Save() {
    if (!_data) return;
    const std::string path = SavePath();
    // An unread save that could not be moved aside is never written over. No save has been
    // handed over since the load that found it, so nothing on the writer touches the file.
    if (_damagedSaveInPlace && !MoveDamagedSaveAside()) {
        _changedSinceUnread = true;
        NoteSaveResult(false, path, *_saveFailing);
        return;
    }
    // A save that could not be read is kept; the line saying so was logged at the load.
    if (_unreadSaveKept) {
        _changedSinceUnread = true;
        return;
    }
    // The folder's lock still holds (a lock file or a folder removed during play is taken
    // again); once another game has the folder, its saves are its own.
    if (!engine::DataFolderLock::RecheckFor(engine::Application::PersistentDataPath())) {
        _folderLost = true;
        return;
    }
    // The record as it stands now goes to the writer as text; the rest is the writer's.
    std::string json = _data->ToJson();
    engine::BackgroundWriter::Shared().Submit(
        path, [json = std::move(json), path, writer = s_writer, failing = _saveFailing] {
            const SecurityResult envelope = Security::Encrypt(json, Passphase());
            engine::FileWriter& files = writer ? *writer : engine::DefaultFileWriter();
            bool saved = envelope && engine::ReplaceFileAtomically(path, envelope.text, files);
            // A folder put where the save belongs would stop every save: it goes aside, as a
            // damaged save does, and the save is written.
            std::optional<std::string> target;
            if (!saved && envelope && IsFolder(path) && (target = engine::MoveAside(path))) {
                engine::Log::Warning("Profile: a folder stood at " + path + "; it was moved to " +
                                     *target + " and the profile saved in its place");
                saved = engine::ReplaceFileAtomically(path, envelope.text, files);
            }
            NoteSaveResult(saved, path, *failing);
        });
}

void Profile::AnnounceEvent(EventType type) {
    if (EventManager* bus = EventManager::Instance()) bus->Annouce(type);
}

void Profile::SetVip(bool value) {
    if (value == _vip) return;
    _vip = value;
    AnnounceEvent(EventType::VipChanged);
}

int32_t Profile::CoinAmount() const {
    return _data ? _data->nCoins : 0;
}

void Profile::SetCoinAmount(int32_t value) {
    if (!_data) return;
    _data->nCoins = value;
    AnnounceEvent(EventType::CoinAmountChanged);
    RequestSave();
}

int32_t Profile::Level() const {
    return _data ? _data->level : 1;
}

void Profile::SetLevel(int32_t value) {
    if (!_data) return;
    _data->level = std::max<int32_t>(value, 1);
    RequestSave();
}

void Profile::AdvanceLevel() {
    if (!_data || _data->level == std::numeric_limits<int32_t>::max()) return;
    SetLevel(_data->level + 1);
    AnnounceEvent(EventType::LevelPregressChanged);
}

int32_t Profile::PlayCount() const {
    return _data ? _data->playCount : 0;
}

void Profile::SetPlayCount(int32_t value) {
    if (!_data) return;
    _data->playCount = value;
    RequestSave();
}

int32_t Profile::TabletAmount() const {
    return _data ? _data->nTablets : 1;
}

void Profile::SetTabletAmount(int32_t value) {
    if (!_data) return;
    _data->nTablets = value;
    RequestSave();
}

int32_t Profile::CurrentSkinIndex() const {
    return _data ? _data->currentSkin : 0;
}

void Profile::SetCurrentSkinIndex(int32_t value) {
    if (!_data || !_data->skins) return;
    if (value < 0 || static_cast<size_t>(value) >= _data->skins->size()) return;
    _data->currentSkin = value;
    RequestSave();
}

std::string Profile::CurrentSkin() const {
    if (!_data || !_data->skins) return {};
    const int32_t index = _data->currentSkin;
    if (index < 0 || static_cast<size_t>(index) >= _data->skins->size()) return {};
    return (*_data->skins)[static_cast<size_t>(index)];
}

void Profile::SetCurrentSkin(std::string_view skin) {
    if (!_data || !_data->skins) return;
    const auto& skins = *_data->skins;
    const auto it = std::find(skins.begin(), skins.end(), skin);
    if (it == skins.end()) return;
    _data->currentSkin = static_cast<int32_t>(it - skins.begin());
    RequestSave();
}

std::vector<std::string>* Profile::Skins() {
    return _data && _data->skins ? &*_data->skins : nullptr;
}

LocalDateTime Profile::FirstOpenTime() const {
    if (_data && !_data->firstTime.empty())
        if (auto parsed = LocalDateTime::Parse(_data->firstTime)) return *parsed;
    return LocalDateTime::Now();
}

void Profile::UnlockSkin(std::string_view skin) {
    if (!_data || skin.empty()) return;
    if (!_data->skins) _data->skins.emplace();
    auto& skins = *_data->skins;
    if (std::find(skins.begin(), skins.end(), skin) != skins.end()) return;
    _data->currentSkin = static_cast<int32_t>(skins.size());
    skins.emplace_back(skin);
    RequestSave();
}

}  // namespace Kelvarro
