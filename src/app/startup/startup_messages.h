#pragma once

// Moved to app/root; kept here for callers that still include the old path.
#include "app/root/startup_messages.h"
