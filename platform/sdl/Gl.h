#pragma once
// The one GL dialect of the game: OpenGL ES 3.0, on the desktop through Mesa and on phones.
#include <GLES3/gl3.h>
