#pragma once

namespace Kelvarro {
// Every key that `--trace` and `--control` lines carry beyond frame, time and realtime, in the
// order they print (docs/trace.md lists them).
void AddTraceKeys();
}  // namespace Kelvarro
