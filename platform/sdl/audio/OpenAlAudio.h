#pragma once
// Sound through OpenAL Soft on the default playback device.
namespace platform::sdl {

// Opens the default device and installs it as the engine's audio output. Without a device it
// installs the silent output, writes one log line and returns false; the game plays on.
bool UseOpenAlAudio();

}  // namespace platform::sdl
