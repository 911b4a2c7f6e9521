#pragma once
// The player's persistent state: coins, level, plays, tablets, unlocked skins with the selected
// one, and the time of the first start, kept in one encrypted save file in the persistent data
// folder. Loaded when the component is created; after a change the whole record is written
// once, in the next per-frame step. The VIP flag lives in memory only.
//
// A save costs the main thread only the record's text: the key derivation, the encryption and
// the flush to the disk run on the background writer, in order, and a save asked for while an
// earlier one is still being written replaces any save still waiting, so the file gets the
// newest record next. Loading, pausing, quitting and going away wait for the writer; a change
// not yet saved is saved on pause and quit first.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EventType.h"
#include "core/Singleton.h"
#include "data/LocalDateTime.h"
#include "data/UserData.h"
#include "engine/AtomicFile.h"

namespace Kelvarro {

class Profile : public Singleton<Profile> {
  public:
    static constexpr const char* SaveFile = "/save.dat";
    // Save files above this size are not ours: they count as damaged and are not read further.
    static constexpr size_t MaxSaveFileBytes = 1024 * 1024;

    // The passphrase of the save file's cipher, a build setting.
    static std::string_view Passphase();
    static std::string SavePath();  // persistent data folder + SaveFile
    // The save file's text as the cipher reads it: a leading UTF-8 byte-order mark is dropped.
    static std::string_view WithoutByteOrderMark(std::string_view text);

    // The file operations of a save; tests swap in one that fails. Null: the real file system.
    // Waits for the saves under way, which use the writer they were given.
    static void SetFileWriter(engine::FileWriter* writer);
    // Returns once every save handed to the background writer is on the disk (or has failed).
    static void WaitForSaves();
    // Once the game has quit: why the newest progress is not in the save file (the last save
    // failed; or the save could not be read at start, so no save was allowed to replace it),
    // as one line, or empty when everything is saved.
    static std::string UnsavedProgress();

    bool Vip() const { return _vip; }
    void SetVip(bool value);
    int32_t CoinAmount() const;
    void SetCoinAmount(int32_t value);
    int32_t Level() const;
    void SetLevel(int32_t value);
    // One level on, after a won level, announced as LevelPregressChanged; a level already at
    // the top stays there and announces nothing.
    void AdvanceLevel();
    int32_t PlayCount() const;
    void SetPlayCount(int32_t value);
    int32_t TabletAmount() const;
    void SetTabletAmount(int32_t value);
    int32_t CurrentSkinIndex() const;
    void SetCurrentSkinIndex(int32_t value);
    std::string CurrentSkin() const;
    void SetCurrentSkin(std::string_view skin);
    // The record's own list; a caller that changes it must call RequestSave. Null without a
    // record.
    std::vector<std::string>* Skins();
    LocalDateTime FirstOpenTime() const;

    void UnlockSkin(std::string_view skin);
    void RequestSave() { _modifed = true; }
    // Loads the save file again, exactly as at creation.
    void Initialize();

    bool SaveDue() const { return _modifed; }
    const std::optional<UserData>& Data() const { return _data; }

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

  protected:
    void OnManagerQuit() override;
    void OnManagerDestroyed() override;

  private:
    void Load();
    void Save();
    void SaveNowIfDue();
    // Logs the members of the wrong type that the load repaired, and has the result saved.
    void ReportRepairs(const std::string& members);
    // save.dat that could not be read goes to save.dat.damaged (or, when that is taken,
    // save.dat.damaged-<yyyyMMdd-HHmmss>), with one log line; false when it cannot be moved.
    bool MoveDamagedSaveAside();
    void AnnounceEvent(EventType type);

    std::optional<UserData> _data;
    bool _vip = false;
    bool _modifed = false;
    // The last save failed and its log line is out. Shared with the saves on the writer, which
    // set it; they run one at a time.
    std::shared_ptr<std::atomic<bool>> _saveFailing = std::make_shared<std::atomic<bool>>(false);
    bool _damagedSaveInPlace = false;  // an unread save that could not be moved aside
    // The save could not be read at start (an I/O error, no descriptors left): it may be whole,
    // so nothing replaces it, and this session's progress stays in memory.
    bool _unreadSaveKept = false;
    bool _changedSinceUnread = false;  // a change came that the kept save does not hold
    bool _folderLost = false;          // another game took the data folder during play

    static inline std::string s_unsaved;

    static inline engine::FileWriter* s_writer = nullptr;
};

}  // namespace Kelvarro
