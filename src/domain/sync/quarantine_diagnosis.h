#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace velora::sync {

// The help a held transaction's cause needs, in order of who can give it.
enum class QuarantineTier { retry, fix, support };

// Why the backend refused a held transaction. The order is the review
// screen's order of explanations.
enum class QuarantineCause {
    connection,
    closedShiftEdit,
    closedShift,
    sealedDay,
    permission,
    discountCeiling,
    missingRecord,
    drawersOpen,
    settingOff,
    duplicate,
    rule,
    unknown,
};

namespace quarantine_cause {
// "sealedDay", as the group keys and logs spell it.
QString name(QuarantineCause cause);
QuarantineTier tier(QuarantineCause cause);
// The Arabic group title.
QString label(QuarantineCause cause);
}  // namespace quarantine_cause

// What the diagnosis reads of one stored operation: its table, its op and
// the payload's `shift_id` when the payload is an object holding it as text.
struct DiagnosedOp {
    QString table;
    QString op;
    std::optional<QString> shiftId;
};

// A refusal explained: never stored, recomputed wherever it is needed.
struct QuarantineDiagnosis {
    QuarantineCause cause = QuarantineCause::unknown;
    // The sealed business date, YYYY-MM-DD (sealedDay only).
    std::optional<QString> day;
    // The missing record or the disabled setting, in Arabic.
    std::optional<QString> subject;
    // The closed cash session (closedShift only).
    std::optional<QString> shiftId;

    QuarantineTier tier() const { return quarantine_cause::tier(cause); }
    // The cause's name, and ":" + the day when there is one: sealed-day
    // refusals group per date, closed sessions all together.
    QString groupKey() const;
    // "QuarantineDiagnosis(sealedDay, 2026-03-10)", for logs.
    QString toString() const;

    bool operator==(const QuarantineDiagnosis&) const = default;
};

std::size_t qHash(const QuarantineDiagnosis& diagnosis, std::size_t seed = 0) noexcept;

// The cause of a refusal from its message, the transaction's operations and
// its code (a SQLSTATE, a REST code or an HTTP status). Absent texts read as
// empty. Never fails.
QuarantineDiagnosis diagnoseQuarantine(const std::optional<QString>& message,
                                       const std::vector<DiagnosedOp>& ops,
                                       const std::optional<QString>& sqlstate);

}  // namespace velora::sync
