/*
 * Computes the derived values of audit events: whole numbers from an override's JSON detail,
 * percentages of discounts and price changes, the local day and the people involved. The functions
 * in audit_event give callers one way to ask these things of the variant, by visiting the
 * alternative it holds.
 */
#include "domain/audit/audit_event.h"

#include <QJsonValue>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace velora {

namespace {

std::optional<std::int64_t> detailNumber(const QJsonObject& detail, const char* key) {
    const QJsonValue value = detail.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Keeps the value inside the range of a 64-bit integer, since llround has no defined result
    // beyond it.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return std::llround(number);
}

// numerator ÷ denominator × 1000, rounded half away from zero, ÷ 10: a
// percentage with one decimal. Whole numbers where they fit, so that 1 on 80
// is 1.3 and not a binary fraction's 1.2.
double auditPercentOf(std::int64_t numerator, std::int64_t denominator) {
    // The denominator must not be 0; both callers test for that first.
    constexpr std::int64_t kFits = std::numeric_limits<std::int64_t>::max() / 2000;
    if (std::llabs(numerator) < kFits && std::llabs(denominator) < kFits) {
        std::int64_t n = numerator * 1000;
        std::int64_t d = denominator;
        // Moves the sign to the numerator, because the rounding below adds half of a positive
        // divisor.
        if (d < 0) {
            n = -n;
            d = -d;
        }
        // Adding d to 2n before dividing by 2d rounds to the nearest. For 1 on 80, n is 1000 and
        // (2000 + 80) / 160 gives 13, so 1.3. Integer division cuts toward zero, so a negative n
        // is rounded as a positive one and negated: -1 on 80 gives -1.3.
        const std::int64_t q = n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
        return static_cast<double>(q) / 10.0;
    }
    const long double ratio =
        static_cast<long double>(numerator) / static_cast<long double>(denominator) * 1000.0L;
    return static_cast<double>(std::llround(ratio)) / 10.0;
}

}  // namespace

QString AuditEventBase::day() const {
    // Converts before taking the date: at UTC+3, an event at 22:30 UTC belongs to the next day.
    return at.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<std::int64_t> OverrideEvent::requested() const {
    return detailNumber(detail, "requested");
}
std::optional<std::int64_t> OverrideEvent::available() const {
    return detailNumber(detail, "available");
}
std::optional<std::int64_t> OverrideEvent::limitIqd() const {
    return detailNumber(detail, "limit");
}
std::optional<std::int64_t> OverrideEvent::balanceAfterIqd() const {
    return detailNumber(detail, "balance_after");
}
std::optional<std::int64_t> OverrideEvent::lossIqd() const {
    return detailNumber(detail, "loss_iqd");
}
std::optional<std::int64_t> OverrideEvent::blockedQty() const {
    return detailNumber(detail, "blocked_qty");
}
std::optional<std::int64_t> OverrideEvent::netIqd() const {
    return detailNumber(detail, "net_iqd");
}
std::optional<std::int64_t> OverrideEvent::qty() const {
    return detailNumber(detail, "qty");
}
std::optional<std::int64_t> OverrideEvent::unitCostIqd() const {
    return detailNumber(detail, "unit_cost_iqd");
}

std::optional<QString> OverrideEvent::batchNumber() const {
    const QJsonValue value = detail.value(QLatin1String("batch_number"));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

double DiscountEvent::percent() const {
    if (subtotalIqd == 0)
        return 0.0;
    return auditPercentOf(discountIqd, subtotalIqd);
}

std::optional<double> PriceEvent::percent() const {
    if (!oldPriceIqd || !newPriceIqd || *oldPriceIqd == 0)
        return std::nullopt;
    // The sign shows the direction: from 1000 to 1250 is 25.0, from 3000 to 2000 is -33.3.
    return auditPercentOf(*newPriceIqd - *oldPriceIqd, *oldPriceIqd);
}

QSet<QString> ReopenEvent::involvedIds() const {
    // Being a set, it holds one id when the same person reopened and closed the day.
    QSet<QString> ids{actorId};
    if (reclosedBy)
        ids.insert(*reclosedBy);
    return ids;
}

namespace audit_event {

const AuditEventBase& base(const AuditEvent& event) {
    // The return type is spelled out so that the alternatives agree on one type and no copy is
    // made. The reference points into the event and must not outlive it.
    return std::visit([](const auto& e) -> const AuditEventBase& { return e; }, event);
}

QString day(const AuditEvent& event) {
    return base(event).day();
}

AuditType type(const AuditEvent& event) {
    return std::visit([](const auto& e) { return e.type; }, event);
}

QSet<QString> involvedIds(const AuditEvent& event) {
    return std::visit([](const auto& e) { return e.involvedIds(); }, event);
}

bool isFailedPin(const AuditEvent& event) {
    // get_if gives null for the other alternatives, so they count as no failed PIN.
    const auto* login = std::get_if<LoginEvent>(&event);
    return login && login->kind == LoginKind::pinFailed;
}

}  // namespace audit_event

}  // namespace velora
