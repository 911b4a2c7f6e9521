#pragma once
// A switch: a button that turns `isOn` over at each click and shows it, its knob at the right
// end of the track and the track in `onColor` while on, at the left end in `offColor` while
// off. Listeners hear every change made by a click or by SetIsOn.
//
//     toggle->track = trackImage;                 // the toggle's own image
//     toggle->knob = &ui::Place(*knobObject);     // a child, anchored by the toggle
//     toggle->AddValueChangedListener([](bool on) { Preference::Instance()->SetSfxOn(on); });
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"

namespace engine {

class Image;
class RectTransform;

class Toggle : public Button {
  public:
    bool isOn = true;
    Ref<Image> track;
    Ref<RectTransform> knob;
    Color onColor{0.25f, 0.68f, 0.36f, 1};
    Color offColor{0.62f, 0.64f, 0.68f, 1};
    float knobInset = 4;  // canvas units between the knob and the end of the track

    void AddValueChangedListener(std::function<void(bool)> listener) {
        _listeners.push_back(std::move(listener));
    }
    // Shows the value; tells the listeners when it changed.
    void SetIsOn(bool value);
    // Shows the value without telling anyone: for a menu that shows what is stored.
    void SetIsOnWithoutNotify(bool value);

    // Turns the switch over, then runs the click listeners.
    void Click() override;
    void Awake() override;
    std::unique_ptr<Component> Clone() const override;

  private:
    void Show();
    std::vector<std::function<void(bool)>> _listeners;
};

}  // namespace engine
