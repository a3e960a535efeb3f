#pragma once

#include "core/providers/state_holder.h"
#include "domain/session/shift_figures.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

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

// What the cash move dialog shows of its sources and its booking.
struct CashMoveState {
    std::int64_t balanceIqd = 0;  // the drawer now; 0 while it is read
    // The shift, the person, the terminal and the pharmacy are known, and
    // the person may move cash.
    bool ready = false;
    bool busy = false;
    std::optional<QString> error;  // the last refusal
    bool booked = false;           // the dialog closes

    friend bool operator==(const CashMoveState&, const CashMoveState&) = default;
};

// The cash move dialog's state: the drawer, whether a move can be booked,
// and the booking.
class CashMoveViewHolder : public StateHolder<CashMoveState> {
    Q_OBJECT
public:
    explicit CashMoveViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void book(std::int64_t amountIqd, CashDirection direction, const QString& reason);

private:
    void refresh();

    ProviderContainer& m_container;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_booked = false;
};

}  // namespace velora
