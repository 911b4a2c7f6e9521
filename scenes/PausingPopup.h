#pragma once
// A popup that holds the play beneath it: while it is up the game takes no pointer presses,
// and once it has popped in the play stands still (game time is held), so a duel waits for the
// player; both end as its close begins. Its own transitions and the shield's fade run on game
// time as every popup's do. The back key closes it.
#include <any>

#include "scenes/Popup.h"

namespace Kelvarro {

class PausingPopup : public Popup {
  public:
    void Init(const std::any& data) override;
    void OnBackButtonPressed() override { Close(); }
    void OnShown() override;
    void AnimateOut() override;
    // Asks the scene manager to close it, once however often it is asked.
    void Close();
    bool Closing() const { return _closing; }

    // A popup put away or destroyed never leaves the game paused.
    void OnDisable() override { Resume(); }

  private:
    void Resume();
    bool _closing = false;
};

}  // namespace Kelvarro
