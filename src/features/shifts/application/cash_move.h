#pragma once

#include "domain/session/shift_figures.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace velora {

class ProviderContainer;

// The preset reasons of a direction, in order.
QStringList cashMoveReasons(CashDirection direction);

// Books one cash move on this terminal's open shift, behind the posting
// gate: refused (ShiftFailure) without the moveCash right, without an open
// shift, on a sealed day or before the till is ready; then the repository's
// own checks. Reads the session once, when called.
QCoro::Task<> bookCashMove(ProviderContainer& container, std::int64_t amountIqd,
                           CashDirection direction, QString reason);

}  // namespace velora
