// Built by the test Layers.AnIncludeOfALowerLayerCompiles as a file of the data layer: the base
// of core lies beneath data.
#include "core/Singleton.h"
