#include "sdk/Services.h"
#include "sdk/analytics/EventAnalytics.h"
#include "sdk/social/Social.h"

namespace sdk {

void InstallLocalServices() {
    if (!Services::Get<EventAnalytics>()) Services::Set<EventAnalytics>(MakeLocalEventAnalytics());
    if (!Services::Get<Social>()) Services::Set<Social>(MakeLocalSocial());
}

}  // namespace sdk
