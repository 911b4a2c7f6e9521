#include "engine/Log.h"
#include "sdk/social/Social.h"

namespace sdk {

namespace {
// Records the start-up call; there is no social network on the desktop.
class LocalSocial final : public Social {
  public:
    void Init(std::function<void()> onInitComplete, std::function<void(bool)>,
              const char*) override {
        ++_calls;
        engine::Log::Info("social: started");
        if (onInitComplete) onInitComplete();
    }
    int InitCalls() const override { return _calls; }

  private:
    int _calls = 0;
};
}  // namespace

std::unique_ptr<Social> MakeLocalSocial() {
    return std::make_unique<LocalSocial>();
}

}  // namespace sdk
