#pragma once

#include "core/database/connection.h"
#include "domain/session/posting_gate.h"
#include "domain/staff/permission.h"

#include <QString>

#include <functional>
#include <optional>

namespace velora::gate {

// Why a guarded write was refused. Each area turns the reason into its own
// failure with its own text (see Refuse).
enum class Refusal {
    notPermitted,  // no such profile, a deactivated one, or the right is not held
    noOpenShift,   // the posting's shift is not open, or belongs to another terminal
    dayClosed,     // the posting's business date is sealed
};

// Throws the area's failure for a refusal. `permission` is the right that was
// asked for (its label is the message of most areas); `businessDate` is the
// posting's date, empty outside postings. A Refuse that returns is a bug; the
// gate then throws a plain logic error so that nothing is written anyway.
using Refuse =
    std::function<void(Refusal refusal, Permission permission, const QString& businessDate)>;

// Who may run one write. Every captured write outside core says it through one
// of the four forms below, and guardedWrite checks it inside the write's own
// transaction, on the body's connection, before the body runs.
class WriteGuard {
public:
    enum class Kind { right, posting, own, system };

    // The acting profile must exist, be active and hold `permission`.
    static WriteGuard right(QString actorId, Permission permission, Refuse refuse);
    // As right(), plus the posting gate: the context's shift is open and belongs
    // to the context's terminal, and its business date is not sealed.
    static WriteGuard posting(PostingContext context, Permission permission, Refuse refuse);
    // A person's own preferences: the actor must be an existing profile and the
    // body writes only rows of that profile.
    static WriteGuard own(QString actorId, Refuse refuse);
    // A write the system makes on no one's button (the seeder, repairs of
    // pulled rows, the automatic seal, login events): allowed, logged with its
    // reason.
    static WriteGuard system(QString reason);

    // A second right that stands in for the first (a barcode link takes
    // receiveStock or manageProducts).
    WriteGuard orRight(Permission alternative) &&;

    Kind kind() const { return m_kind; }
    const QString& actorId() const { return m_actorId; }
    Permission permission() const { return m_permission; }
    const std::optional<Permission>& alternative() const { return m_alternative; }
    const std::optional<PostingContext>& context() const { return m_context; }
    const QString& reason() const { return m_reason; }

    // Runs the checks on the transaction's connection; throws the area's
    // failure when the write is not allowed.
    void check(db::Connection& transaction) const;

private:
    WriteGuard() = default;
    [[noreturn]] void refuse(Refusal refusal) const;

    Kind m_kind = Kind::system;
    QString m_actorId;
    Permission m_permission{};
    std::optional<Permission> m_alternative;
    std::optional<PostingContext> m_context;
    QString m_reason;
    Refuse m_refuse;
};

// The posting gate's own reads, shared by every area that posts: whether the
// shift is open on this terminal, and whether the business date is sealed.
bool shiftOpenOnTerminal(db::Connection& transaction, const QString& shiftId,
                         const QString& terminalId);
bool daySealed(db::Connection& transaction, const QString& businessDate);

}  // namespace velora::gate

namespace velora::gate {

// The refusals of the posting areas (sales, returns, purchases, vouchers,
// representative bonuses): SaleFailure::notPermitted with the right's Arabic
// label, SaleFailure::noOpenShift and SaleFailure::dayClosed.
Refuse saleRefusals();

}  // namespace velora::gate
