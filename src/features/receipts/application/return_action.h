#pragma once

#include "core/providers/provider.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/sale/payment_kind.h"
#include "domain/sale/return_draft.h"
#include "domain/sale/return_draft_key.h"
#include "domain/sale/sale_failure.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace velora {

class ProviderContainer;

// What keeps the posting gate closed: every case of the gate but a context.
using ClosedGate = std::variant<SessionLoading, NoTerminal, DayClosed, NoOpenShift>;

namespace return_gate {
// The closed gate of `gate`; none when it gives a posting context.
std::optional<ClosedGate> closedOf(const PostingGate& gate);
// Why nothing can be posted now, as the receipts page says it.
QString reason(const ClosedGate& gate);
}  // namespace return_gate

struct ReturnIdle {
    bool operator==(const ReturnIdle&) const = default;
};
struct ReturnPosting {
    bool operator==(const ReturnPosting&) const = default;
};
struct ReturnPosted {
    PostedReturn posted;
    bool operator==(const ReturnPosted&) const = default;
};
// Refused: the failure's message is shown as it is.
struct ReturnFailed {
    SaleFailure failure;
    bool operator==(const ReturnFailed&) const = default;
};
// An unexpected error; nothing was written.
struct ReturnErrored {
    bool operator==(const ReturnErrored&) const = default;
};
// The posting gate is closed, and why.
struct ReturnBlocked {
    ClosedGate gate;
    bool operator==(const ReturnBlocked&) const = default;
};
using ReturnState = std::variant<ReturnIdle, ReturnPosting, ReturnPosted, ReturnFailed,
                                 ReturnErrored, ReturnBlocked>;

// What follows a posted return without being awaited: the drawer opens for a
// cash part, and the return's receipt prints when automatic receipts are on
// (the drawer then opens with it, so it is pulsed once). Tests override it.
struct ReturnAfterwards {
    std::function<void(const QString& returnId, std::int64_t cashIqd)> posted;
};
extern const Provider<ReturnAfterwards> returnAfterwardsProvider;

// What the default afterwards do for a posted return.
struct ReturnAfterwardsPlan {
    bool printReceipt = false;  // the return's own receipt, not a reprint
    bool drawerWithReceipt = false;
    bool kickDrawer = false;  // the drawer alone, without a receipt

    bool operator==(const ReturnAfterwardsPlan&) const = default;
};
ReturnAfterwardsPlan planAfterReturn(bool autoReceipt, std::int64_t cashIqd);

// Posting a customer return from the return sheet.
//
// The draft id is made when the sheet opens (reset) and kept through
// refusals and errors until a return is posted under it: a confirm repeated
// after an error raised once the return had been committed replays that
// return instead of posting a second one.
class ReturnAction : public StateHolder<ReturnState> {
    Q_OBJECT
public:
    explicit ReturnAction(ProviderContainer& container, QObject* parent = nullptr);

    // Back to idle, with a new draft id: a new sheet.
    void reset();

    // Posts the chosen pieces (sale line id → pieces; lines without a choice
    // or with none are left out) of `lines` against the sale. Answers the
    // posted return, or none when it did not post (the state says why).
    QCoro::Task<std::optional<PostedReturn>> submit(QList<ReturnableLine> lines, QString saleDocNo,
                                                    QString saleId,
                                                    QHash<QString, std::int64_t> quantities,
                                                    QString reason, PaymentKind refundKind);

    // The id the next submission posts under.
    const QString& draftId() const { return m_key.id(); }

private:
    ProviderContainer& m_container;
    ReturnDraftKey m_key;
};

// The one holder of the container; its state starts idle.
extern const StateHolderProvider<ReturnAction> returnActionProvider;

}  // namespace velora
