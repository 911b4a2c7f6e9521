#pragma once
// The services that talk to the studio's servers, when an address is given (a flag, or the
// build's default): remote configuration over HTTP(S) and analytics delivered to ClickHouse.
// Without one the local services stay, as in tests, offline play and headless runs.
#include "app/Options.h"

namespace Kelvarro {

// Installs them into sdk::Services; call after the data folder is chosen.
void InstallRemoteServices(const Options& options);

}  // namespace Kelvarro
