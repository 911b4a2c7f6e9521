#include "app/WebRun.h"

#include <array>
#include <cstdio>
#include <optional>

#include "app/WindowSession.h"
#include "data/Profile.h"
#include "engine/AtomicFile.h"
#include "engine/GamePause.h"
#include "platform/web/WebPage.h"
#include "sdk/java/DesktopJavaBridge.h"

namespace Kelvarro {

namespace {

using engine::PauseReason;

// The page's cover (the phone held sideways) and a hidden page pause the game at once. Their end
// lets the game go one frame later: that frame's time, the whole gap of a page that was hidden,
// is then no game time, and the game goes on where it was.
class PagePause {
  public:
    explicit PagePause(WindowSession& session) : _session(session) {}

    void Told(platform::web::PageState state) {
        Hold(PauseReason::Orientation, state.sideways, &_sideways);
        Hold(PauseReason::Hidden, state.hidden, &_hidden);
    }
    // After each frame.
    void FrameDone() {
        for (auto [reason, held] : {std::pair{PauseReason::Orientation, &_sideways},
                                    std::pair{PauseReason::Hidden, &_hidden}}) {
            if (*held != Held::Ending) continue;
            *held = Held::No;
            _session.SetPause(reason, false);
        }
    }

  private:
    enum class Held { No, Yes, Ending };
    void Hold(PauseReason reason, bool on, Held* held) {
        if (on) {
            if (*held == Held::No) _session.SetPause(reason, true);
            *held = Held::Yes;
        } else if (*held == Held::Yes) {
            *held = Held::Ending;
        }
    }

    WindowSession& _session;
    Held _sideways = Held::No, _hidden = Held::No;
};

// A picture that shows progress (a level's result, coins) goes on screen only once that
// progress is in the browser's store, so that a reload or a closed tab at any moment after it
// appears keeps it: while the profile has a save due, or the page's copy of it has not yet
// reached IndexedDB, the screen keeps the picture before (the frames run on). A store that takes
// longer than a second is waited for no longer, and not again until it has caught up: the game
// never freezes on a slow disk.
class SaveGate {
  public:
    bool MayPresent(double now) {
        const Profile* profile = Profile::Instance();
        const bool due = (profile && profile->SaveDue()) || platform::web::DataSyncPending();
        if (!due) {
            _since.reset();
            _gaveUp = false;
            return true;
        }
        if (_gaveUp) return true;
        if (!_since) _since = now;
        if (now - *_since <= MaxWaitSeconds) return false;
        _gaveUp = true;
        std::fprintf(stderr, "kelvarro: the browser's store took over %.0f s to keep a save\n",
                     MaxWaitSeconds);
        return true;
    }

  private:
    static constexpr double MaxWaitSeconds = 1.0;
    std::optional<double> _since;
    bool _gaveUp = false;
};

// Where the game's picture is on the canvas, told to the page at each change.
void TellPictureArea(const platform::sdl::ScreenMapping& m) {
    static std::array<int, 6> told{};
    const std::array<int, 6> now{m.viewport.x,      m.viewport.y,    m.viewport.width,
                                 m.viewport.height, m.drawableWidth, m.drawableHeight};
    if (now == told) return;
    told = now;
    platform::web::PictureArea(now[0], now[1], now[2], now[3], now[4], now[5]);
}

}  // namespace

void InstallWebPlatform() {
    engine::SetReplaceListener([](const std::string&) { platform::web::RequestDataSync(); });
    sdk::java::DesktopJavaBridge::SetVibrator([](int ms) { platform::web::Vibrate(ms); });
}

int RunWeb(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>> drivers) {
    // The page's frames outlive this call: what they use lives for the rest of the page's life.
    static std::vector<std::unique_ptr<FrameDriver>> pageDrivers;
    static std::unique_ptr<WindowSession> session;
    static std::unique_ptr<PagePause> pause;
    static SaveGate gate;
    static engine::SteadyClock clock;
    pageDrivers = std::move(drivers);
    WindowRunOptions pageOptions = options;
    pageOptions.fullscreen = false;  // the page sizes the canvas
    session = std::make_unique<WindowSession>(pageOptions, pageDrivers);
    std::string error;
    if (int code = session->Open(false, &error)) {
        std::fprintf(stderr, "kelvarro: %s\n", error.c_str());
        return code;
    }
    session->SetDataSync(platform::web::RequestDataSync);
    session->SetPresentGate([] { return gate.MayPresent(clock.Now()); });
    pause = std::make_unique<PagePause>(*session);
    platform::web::SetPageStateListener([](platform::web::PageState s) { pause->Told(s); });
    platform::web::SetInsetsListener([](platform::web::PageInsets i) {
        session->SetSystemInsets({i.left, i.bottom, i.right, i.top});
    });
    platform::web::RunFrames([] {
        const int64_t shown = session->FrameShown();
        const bool running = session->Frame();
        pause->FrameDone();
        if (session->FrameShown() != shown) platform::web::PictureShown(session->FrameShown());
        TellPictureArea(session->Mapping());
        if (running) return;
        // Once the run is over the last picture is put on the canvas again each frame: a page
        // has no window to close, and a canvas left alone goes blank.
        static bool over = false;
        if (!over) {
            over = true;
            session->Finish();
            std::printf("kelvarro: run over after %lld frames\n",
                        static_cast<long long>(session->Frames()));
            std::fflush(stdout);
        } else {
            session->PresentAgain();
        }
    });
}

}  // namespace Kelvarro
