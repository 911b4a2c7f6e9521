#pragma once
// The in and out transitions of a popup. Every AnimateIn ends in one report of the in
// transition to the scene manager, every AnimateOut in one report of the out transition
// naming `popup`; the base reports both at once.
#include "engine/Component.h"
#include "engine/Object.h"

namespace Kelvarro {

class Popup;

class PopupAnimation : public engine::Component {
  public:
    engine::Ref<Popup> popup;  // the popup whose animation this is

    virtual void AnimateIn();
    virtual void AnimateOut();

  protected:
    void ReportIn();
    void ReportOut();
};

}  // namespace Kelvarro
