#pragma once

#include <QString>

#include <optional>

namespace velora {

// How a bill is settled. A bill is cash or credit; a credit bill on which some
// cash is paid now posts as mixed. Also the kind of a return's refund.
enum class PaymentKind { cash, credit, mixed };

namespace payment_kind {
// The stored name ("cash", "credit", "mixed"), as in invoices.payment_method.
QString wire(PaymentKind kind);
// The kind with this stored name; none for any other text.
std::optional<PaymentKind> fromWire(const QString& wire);
}  // namespace payment_kind

}  // namespace velora
