#pragma once
#include "scenes/SceneBase.h"

namespace Kelvarro {

// A full screen; its transitions end within the call unless a subclass overrides them.
class Scene : public SceneBase {};

}  // namespace Kelvarro
