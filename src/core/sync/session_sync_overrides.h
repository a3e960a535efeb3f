#pragma once

#include "core/providers/provider_base.h"

#include <vector>

namespace velora {

// The sync engine behind the session's seam (core/session/session_sync.h):
// the session reads its three facts from `syncStateProvider` and its pull
// from `PullScheduler::pullNow`. The root screen adds these to the container
// of an open database that has a backend client; without one the seam keeps
// its defaults. The push registrar's sign-out step stays the seam's default,
// an empty step: this desktop build registers no device for notifications.
std::vector<ProviderOverride> sessionSyncOverrides();

}  // namespace velora
