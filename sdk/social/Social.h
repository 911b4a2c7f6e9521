#pragma once
// The social SDK: the game only starts it.
#include <functional>
#include <memory>

namespace sdk {

class Social {
  public:
    virtual ~Social() = default;
    // Starts the SDK; every callback may be absent.
    virtual void Init(std::function<void()> onInitComplete = nullptr,
                      std::function<void(bool)> onHideUnity = nullptr,
                      const char* authResponse = nullptr) = 0;
    virtual int InitCalls() const = 0;
};

std::unique_ptr<Social> MakeLocalSocial();

}  // namespace sdk
