#include "data/Profile.h"

#include <algorithm>

#include "BuildSettings.h"
#include "core/EventManager.h"
#include "data/Security.h"
#include "engine/Application.h"
#include "engine/BackgroundWriter.h"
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

void Profile::Awake() {
    Load();
}

void Profile::Initialize() {
    Load();
}

void Profile::Load() {
    WaitForSaves();  // what was last saved is what the file holds
    // Any failure to read, open or understand the file keeps what is in memory (nothing at
    // creation): a missing, damaged or foreign save is the same as no save. Nothing is shown.
    const engine::ReadResult file = engine::ReadFileLimited(SavePath(), MaxSaveFileBytes);
    bool opened = false;
    if (file.status == engine::ReadStatus::Ok) {
        const SecurityResult plain =
            Security::Decrypt(WithoutByteOrderMark(file.content), Passphase());
        if (plain) {
            UserDataParse parsed = UserData::FromJson(plain.text);
            opened = parsed.status != UserDataParse::Status::Invalid;
            if (parsed.status == UserDataParse::Status::Ok)
                _data = std::move(parsed.record);
            else if (parsed.status == UserDataParse::Status::Empty)
                _data.reset();
        }
    }
    // A damaged file under a record in memory (a reload while the game runs) is written over
    // with that record at the next frame; left alone, the next start would find no save.
    if (_data && !opened && file.status != engine::ReadStatus::Missing) RequestSave();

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

// On a phone the pause may be the last thing the game sees before it is stopped.
void Profile::OnApplicationPause(bool paused) {
    if (paused) SaveNowIfDue();
}

void Profile::OnManagerQuit() {
    SaveNowIfDue();
}

void Profile::OnManagerDestroyed() {
    // The saves land, and the writer's thread ends with the profile that needed it.
    engine::BackgroundWriter::Shared().Stop();
}

void Profile::Save() {
    if (!_data) return;
    // The record as it stands now goes to the writer as text; the rest is the writer's.
    std::string json = _data->ToJson();
    engine::BackgroundWriter::Shared().Submit(
        SavePath(),
        [json = std::move(json), path = SavePath(), writer = s_writer, failing = _saveFailing] {
            const SecurityResult envelope = Security::Encrypt(json, Passphase());
            const bool saved = envelope && engine::ReplaceFileAtomically(
                                               path, envelope.text,
                                               writer ? *writer : engine::DefaultFileWriter());
            // One line when saving stops working (a read-only or full data folder), not one per
            // change: the record stays current in memory and the next change tries again.
            if (!saved && !*failing)
                engine::Log::Error("Profile: cannot write " + path +
                                   "; progress is kept in memory until a save succeeds");
            *failing = !saved;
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
