#include "app/WebRun.h"

#include <cstdio>

#include "app/WindowSession.h"
#include "engine/AtomicFile.h"
#include "platform/web/WebPage.h"
#include "sdk/java/DesktopJavaBridge.h"

namespace Kelvarro {

void InstallWebPlatform() {
    engine::SetReplaceListener([](const std::string&) { platform::web::RequestDataSync(); });
    sdk::java::DesktopJavaBridge::SetVibrator([](int ms) { platform::web::Vibrate(ms); });
}

int RunWeb(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>> drivers) {
    // The page's frames outlive this call: what they use lives for the rest of the page's life.
    static std::vector<std::unique_ptr<FrameDriver>> pageDrivers;
    static std::unique_ptr<WindowSession> session;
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
    platform::web::RunFrames([] {
        if (session->Frame()) return;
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
