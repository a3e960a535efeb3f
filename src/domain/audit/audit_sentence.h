#pragma once

#include "domain/audit/audit_event.h"
#include "domain/common/iqd.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velora {

// Turns a whole number into its text: Iqd::format on screen (plain or grouped
// by the pharmacy's setting), Iqd::grouped in exported reports.
using AuditMoney = std::function<QString(std::int64_t)>;

// The event's one-line Arabic sentence. Every amount and quantity in it goes
// through `money`.
QString auditSentence(const AuditEvent& event, const AuditMoney& money = &Iqd::format);

// "+12.5%", "+10%", "-3%", "0%": one decimal only when the value has one.
QString signedPercent(double percent);

// The formatted price, or the kind's derived text when the price is not set.
QString priceOrDerived(std::optional<std::int64_t> price, PriceKind kind,
                       const AuditMoney& money = &Iqd::format);

// "2025-11-02" → "02/11".
QString dayMonth(const QString& isoDate);

// The local time on a 12-hour clock: "01:05 م", "12:30 ص".
QString clock12(const QDateTime& instant);

}  // namespace velora
