#pragma once

#include "domain/session/shift.h"

#include <QString>

#include <optional>

namespace velora {

// The session pill's text: "—" without an open shift, else the opening time
// in local time on the 12-hour clock ("12:05 ص", "1:07 م").
QString shiftClock(const std::optional<Shift>& shift);
// The same for a local time of day.
QString shiftClockOf(const QTime& local);

}  // namespace velora
