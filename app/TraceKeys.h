#pragma once

namespace Kelvarro {
// The keys every `--trace` line carries beyond frame and time.
void AddTraceKeys();
}  // namespace Kelvarro
