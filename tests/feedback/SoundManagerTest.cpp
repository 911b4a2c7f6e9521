/*
 * Checks how SoundManager plays effects and music, using a silent audio backend and generated WAV
 * files in a temporary assets folder. SoundFixture installs both through static setters, so its
 * destructor has to put the assets path back and replace the backend. MakeManager builds the
 * manager inside the world's build phase, where a test can give it authored clips or audio sources
 * of its own. The tests then request sounds, move time on with world.Frame, and look at the
 * players, the recorded keys and the idle pool.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/Preference.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"
#include "feedback/SoundManager.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioSource;

namespace {

// Builds a mono clip at 8000 samples a second, every sample 4000, so the length is exact: 0.4 s
// gives 3200 samples. The timing tests rely on these lengths.
AudioClipPtr Tone(std::string name, float seconds) {
    std::vector<int16_t> data(static_cast<size_t>(seconds * 8000), 4000);
    return std::make_shared<AudioClip>(std::move(name), 1, 8000, std::move(data));
}

// A world with the option switches in a fresh data folder and a sounds folder of our own.
class SoundFixture : public ::testing::Test {
  protected:
    // Reading data.Path() here works because data is declared before assets; members are
    // initialised in declaration order. The Sounds folder must exist before the first AddSound
    // writes into it.
    SoundFixture() : assets(data.Path() / "assets") {
        engine::Audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
        std::filesystem::create_directories(assets / "Sounds");
        previousAssets = engine::Application::AssetsPath();
        engine::Application::SetAssetsPath(assets.string());
        AddSound("dead02", 0.6f);
        AddSound("long", 1.2f);
        AddSound("short", 0.4f);
        AddSound("theme", 1.0f);
    }
    ~SoundFixture() override {
        engine::Application::SetAssetsPath(previousAssets);
        engine::Audio::UseSilent();
    }
    // ASSERT_TRUE needs a function returning void, which a constructor is not, so the write sits
    // in a helper. A failure returns from this helper alone; the fixture's setup goes on.
    void AddSound(const std::string& key, float seconds) {
        ASSERT_TRUE(
            engine::WriteWav((assets / "Sounds" / (key + ".wav")).string(), *Tone(key, seconds)));
    }
    // Existing players are added before the manager, so they come first in GetComponents. The
    // clips are assigned before EndBuild, so that they are in place when the build finishes.
    SoundManager* MakeManager(std::vector<AudioClipPtr> authored = {}, int existingPlayers = 0) {
        world.World().BeginBuild();
        engine::GameObject* go = engine::GameObject::Create("SoundManager");
        for (int i = 0; i < existingPlayers; ++i) go->AddComponent<AudioSource>();
        auto* manager = go->AddComponent<SoundManager>();
        manager->clips = std::move(authored);
        world.World().EndBuild();
        return manager;
    }
    // Counts every AudioSource on the object, the effect and music players included, so a manager
    // with no pitched players yet gives 2.
    int Players(SoundManager* m) {
        return static_cast<int>(m->GetGameObject().GetComponents<AudioSource>().size());
    }

    // Declaration order matters: members are destroyed in reverse, so the world goes before the
    // data folder it was using.
    Testing::TempDataDir data;
    Testing::TestWorld world;
    std::filesystem::path assets;
    std::string previousAssets;
};

}  // namespace

TEST_F(SoundFixture, EffectsNeedTheSfxSwitchAndAreNotEvenLookedUpWithoutIt) {
    SoundManager* m = MakeManager();
    Preference::Instance()->SetSfxOn(false);
    m->PlaySfx("dead02");
    // A pitched request would need a player of its own, so this call checks that the switch is
    // tested before one is taken.
    m->PlaySfx("dead02", 1.3f);
    EXPECT_FALSE(m->SfxPlayer()->IsPlaying());
    EXPECT_FALSE(m->IsClipKnown("dead02"));
    EXPECT_EQ(Players(m), 2) << "no pitched player was taken";
    EXPECT_EQ(m->SfxPlayedCount(), 0);

    Preference::Instance()->SetSfxOn(true);
    m->PlaySfx("dead02");
    EXPECT_TRUE(m->SfxPlayer()->IsPlaying());
    EXPECT_TRUE(m->IsClipKnown("dead02"));
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying());
    EXPECT_EQ(m->SfxPlayedCount(), 1);
    EXPECT_EQ(m->LastSfxKey(), "dead02");
}

TEST_F(SoundFixture, AMissingKeyIsTriedAgainOnEveryRequest) {
    SoundManager* m = MakeManager();
    engine::LogCapture log;
    m->PlaySfx("later");
    EXPECT_FALSE(m->SfxPlayer()->IsPlaying());
    EXPECT_FALSE(m->IsClipKnown("later"));

    // The file exists but does not decode, unlike "later", which has no file at all. Both must
    // leave the key unknown.
    std::ofstream(assets / "Sounds" / "broken.wav") << "not a sound";
    m->PlaySfx("broken");
    EXPECT_FALSE(m->IsClipKnown("broken"));
    EXPECT_EQ(log.Entries().size(), 0u) << "failures to find or read a clip are silent";

    // The same key now has a file. Had the first failure been remembered, this request would stay
    // silent.
    AddSound("later", 0.2f);
    m->PlaySfx("later");
    EXPECT_TRUE(m->SfxPlayer()->IsPlaying());
    EXPECT_TRUE(m->IsClipKnown("later"));
}

TEST_F(SoundFixture, PitchedPlayersReturnAfterTheClipInRealTimeAndAreReusedInOrder) {
    SoundManager* m = MakeManager();
    world.Frame();
    engine::Time::SetTimeScale(0);  // returns run on real time, not game time

    m->PlaySfx("long", 1.5f);   // 1.2 s clip
    m->PlaySfx("short", 0.5f);  // 0.4 s clip
    EXPECT_EQ(Players(m), 4) << "two pitched effects at once take two new players";
    // New players are appended in request order after the effect player [0] and the music player
    // [1], so [2] is the long clip's and [3] the short one's.
    auto all = m->GetGameObject().GetComponents<AudioSource>();
    AudioSource* longPlayer = all[2];
    AudioSource* shortPlayer = all[3];
    EXPECT_FLOAT_EQ(longPlayer->Pitch(), 1.5f);
    EXPECT_FLOAT_EQ(shortPlayer->Pitch(), 0.5f);
    EXPECT_TRUE(m->IdlePitchedPlayers().empty());

    // The return waits for the clip's length at normal pitch, whatever the pitch.
    world.Frame(7, 0.05);  // 0.35 s
    EXPECT_TRUE(m->IdlePitchedPlayers().empty());
    // At pitch 0.5 the 0.4 s clip would sound for 0.8 s, so a return by 0.45 s shows that pitch is
    // left out of the wait.
    world.Frame(2, 0.05);  // 0.45 s
    ASSERT_EQ(m->IdlePitchedPlayers().size(), 1u);
    // At pitch 1.5 the long clip would be over after 0.8 s, yet its player is still out at 1.15 s,
    // short of the full 1.2 s.
    world.Frame(14, 0.05);  // 1.15 s
    ASSERT_EQ(m->IdlePitchedPlayers().size(), 1u);
    world.Frame(2, 0.05);  // 1.25 s
    ASSERT_EQ(m->IdlePitchedPlayers().size(), 2u);
    EXPECT_EQ(m->IdlePitchedPlayers()[0].Get(), shortPlayer);
    EXPECT_EQ(m->IdlePitchedPlayers()[1].Get(), longPlayer);

    // The pool is taken from the front: the short clip's player came back first, so it is the one
    // reused and given pitch 2.0.
    m->PlaySfx("dead02", 2.0f);
    EXPECT_EQ(Players(m), 4) << "the pool is reused, not grown";
    ASSERT_EQ(m->IdlePitchedPlayers().size(), 1u);
    EXPECT_EQ(m->IdlePitchedPlayers()[0].Get(), longPlayer);
    EXPECT_FLOAT_EQ(shortPlayer->Pitch(), 2.0f);
}

TEST_F(SoundFixture, MusicKeepsItsKeyAndTheCurrentKeyDoesNothing) {
    SoundManager* m = MakeManager();
    m->PlayMusic("theme", false, 0);
    EXPECT_TRUE(m->MusicPlayer()->IsPlaying());
    EXPECT_TRUE(m->MusicPlaying());
    EXPECT_TRUE(m->IsMusicPlaying("theme"));
    EXPECT_FALSE(m->IsMusicPlaying("other"));

    // One 1.1 s step passes the end of the 1.0 s theme, which was started without looping or
    // delay.
    world.Frame(1, 1.1);  // the piece has ended
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying());
    EXPECT_TRUE(m->MusicPlaying()) << "the recorded key, not what is audible";
    m->PlayMusic("theme");
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying()) << "the current key is not started again";

    m->PlayMusic("nothing-here");
    EXPECT_EQ(m->CurrentMusicKey(), "theme") << "a key without a clip changes nothing";

    // Stopping clears the recorded key, unlike a piece that runs out, so ResumeMusic has nothing
    // to go by.
    m->StopMusic();
    EXPECT_FALSE(m->MusicPlaying());
    m->ResumeMusic();
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying()) << "nothing to resume without a key";

    // With the switch off, a request does not even record its key; the stop above had already
    // cleared the old one.
    Preference::Instance()->SetMusicOn(false);
    m->PlayMusic("theme");
    EXPECT_FALSE(m->MusicPlaying());
}

// The music becomes the music player's own clip: it starts after the delay, loops, and is
// what resuming plays again.
TEST_F(SoundFixture, MusicBecomesThePlayersOwnClipLoopsAndResumes) {
    SoundManager* m = MakeManager({}, 2);
    // A different clip is put on the player first, so finding "theme" there later proves that
    // PlayMusic replaced it.
    m->MusicPlayer()->SetClip(Tone("loop", 0.5f));
    auto* silent = dynamic_cast<engine::SilentAudioBackend*>(&engine::Audio::Backend());
    ASSERT_NE(silent, nullptr);

    m->PlayMusic("theme", true, 0.3f);
    EXPECT_EQ(m->MusicPlayer()->Clip()->Name(), "theme");
    EXPECT_TRUE(silent->Sounding(m->MusicPlayer()->Voice()).empty()) << "the delay first";
    world.Frame(1, 0.4);
    EXPECT_EQ(silent->Sounding(m->MusicPlayer()->Voice()), (std::vector<std::string>{"theme"}));
    EXPECT_TRUE(m->MusicPlayer()->Loop());
    // 2.5 s is more than two lengths of the 1.0 s theme, so a single pass would have ended.
    world.Frame(1, 2.5);
    EXPECT_TRUE(m->MusicPlayer()->IsPlaying()) << "it loops";

    // Once looping is off, the current pass has at most 1.0 s left, so 1.1 s is enough to reach
    // silence wherever the loop stood.
    m->SetLoopMusic(false);
    world.Frame(1, 1.1);
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying());
    // ResumeMusic restarts a piece that has ended, where PlayMusic with the current key would do
    // nothing.
    m->ResumeMusic();
    EXPECT_EQ(silent->Sounding(m->MusicPlayer()->Voice()), (std::vector<std::string>{"theme"}));
}

// The music switch stops the music in the frame it is turned off and starts it again when it is
// turned on; the stored switch is Preference's as ever. An advertisement over the game holds the
// music back until its close.
TEST_F(SoundFixture, TheSwitchAndAnAdvertisementStopAndStartTheMusic) {
    SoundManager* m = MakeManager({}, 2);
    m->PlayMusic("theme");
    world.Frame();
    ASSERT_TRUE(m->MusicPlayer()->IsPlaying());

    Preference::Instance()->SetMusicOn(false);
    world.Frame();
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying()) << "off: silent at once";
    EXPECT_EQ(m->CurrentMusicKey(), "theme") << "the piece is kept for when it comes back";
    EXPECT_FALSE(Preference::Instance()->MusicOn());
    Preference::Instance()->SetMusicOn(true);
    world.Frame();
    EXPECT_TRUE(m->MusicPlayer()->IsPlaying()) << "on: it plays again";

    engine::GamePause& pause = engine::GamePause::Of(world.World());
    pause.Set(engine::PauseReason::Advertisement, true);
    world.Frame();
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying()) << "under the advertisement";
    EXPECT_TRUE(m->MusicHeld());
    // Each flip gets its own frame, so the manager can see both the off and the on while the
    // advertisement still holds the music.
    Preference::Instance()->SetMusicOn(false);
    world.Frame();
    Preference::Instance()->SetMusicOn(true);
    world.Frame();
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying()) << "the switch does not beat the advertisement";
    // An explicit resume must respect the hold as well, not just the switch.
    m->ResumeMusic();
    EXPECT_FALSE(m->MusicPlayer()->IsPlaying());
    pause.Set(engine::PauseReason::Advertisement, false);
    world.Frame();
    EXPECT_TRUE(m->MusicPlayer()->IsPlaying()) << "its close resumes the music";

    // A focus pause (the window behind another) leaves the music alone.
    pause.Set(engine::PauseReason::Focus, true);
    world.Frame();
    EXPECT_TRUE(m->MusicPlayer()->IsPlaying());
    pause.Set(engine::PauseReason::Focus, false);
}

TEST_F(SoundFixture, AuthoredClipsAndPlayersOnTheObject) {
    engine::LogCapture log;
    // The folder also holds a "dead02" of 0.6 s. Comparing pointers below tells this authored clip
    // from one loaded under the same key.
    AudioClipPtr mine = Tone("dead02", 0.1f);
    // The second "a" is the duplicate: "dead02" and the first "a" are registered before it, while
    // "b" comes after it and has no file to fall back on.
    SoundManager* m = MakeManager({mine, Tone("a", 0.1f), Tone("a", 0.2f), Tone("b", 0.1f)}, 1);
    // Authored clips win over the resource folder; a duplicate stops the registration there.
    EXPECT_EQ(m->GetAudioClip("dead02"), mine);
    EXPECT_TRUE(m->IsClipKnown("a"));
    EXPECT_FALSE(m->IsClipKnown("b"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "listed twice"), 1);
    // A single player already there is left out: two new ones are used.
    auto all = m->GetGameObject().GetComponents<AudioSource>();
    // The existing source stays at [0] unused, and the new pair follows in the order effects, then
    // music.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(m->SfxPlayer(), all[1]);
    EXPECT_EQ(m->MusicPlayer(), all[2]);
}

TEST_F(SoundFixture, InstanceIsTheLastCreatedWhileItLives) {
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    SoundManager* first = MakeManager();
    SoundManager* second = MakeManager();
    EXPECT_EQ(SoundManager::Instance(), second);
    second->PlaySfx("short", 1.2f);  // its player's return must not outlive it
    engine::Destroy(&second->GetGameObject());
    // 20 frames of 0.05 s make 1.0 s, well past the 0.4 s at which the destroyed manager's pitched
    // player was due back.
    world.Frame(20, 0.05);
    EXPECT_EQ(SoundManager::Instance(), nullptr) << "not handed back to the older one";
    EXPECT_NE(first, nullptr);
}
