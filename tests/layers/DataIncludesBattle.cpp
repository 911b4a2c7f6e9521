// Built by the test Layers.AnIncludeOfAHigherLayerFailsTheBuild as a file of the data layer: the
// battle lies above data, so this include must not compile.
#include "battle/Gameplay.h"
