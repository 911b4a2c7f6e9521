#pragma once
// The battle scene's root. (Grows with the drawing phase and the duel.)
#include "scenes/Scene.h"

namespace Kelvarro {

class Gameplay : public Scene {};

}  // namespace Kelvarro
