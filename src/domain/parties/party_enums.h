#pragma once

#include <QString>

#include <optional>

namespace velora {

// The two kinds of party whose balances the party ledger keeps.
enum class PartyKind { customer, supplier };

// How a customer buys; read back from the stored text, anything unknown is a
// walk-in.
enum class CustomerKind { walkIn, chronic, wholesale };

// A supplier's grade; unrated is stored as NULL.
enum class SupplierRating { a, b, c, unrated };

// A receipt takes a customer's money into the drawer, a payment pays a
// supplier out of it.
enum class VoucherDirection { receipt, payment };

namespace party_kind {
// "customer", "supplier": party_ledger.party_kind and cash_ledger.party_kind.
QString wire(PartyKind kind);
// "عميل", "مذخر".
QString label(PartyKind kind);
// None for any other text.
std::optional<PartyKind> fromWire(const QString& wire);
}  // namespace party_kind

namespace customer_kind {
QString wire(CustomerKind kind);  // "walk_in", "chronic", "wholesale"
QString label(CustomerKind kind);
// Exact comparison; anything else, NULL included, is walkIn.
CustomerKind fromWire(const std::optional<QString>& wire);
}  // namespace customer_kind

namespace supplier_rating {
// "A", "B", "C", and the empty text for unrated (stored as NULL: see stored()).
QString wire(SupplierRating rating);
// What the rating column holds: none for unrated.
std::optional<QString> stored(SupplierRating rating);
// "A — ممتاز", "B — جيد", "C — مقبول", "بلا تقييم".
QString label(SupplierRating rating);
// Trimmed and upper-cased; NULL and anything but A, B, C read as unrated.
SupplierRating fromWire(const std::optional<QString>& wire);
}  // namespace supplier_rating

namespace voucher_direction {
// The cash_ledger entry type: "customer_payment_in", "supplier_payment_out".
QString entryType(VoucherDirection direction);
// "وصل قبض", "وصل دفع".
QString label(VoucherDirection direction);
PartyKind partyKind(VoucherDirection direction);
// A supplier is paid, a customer pays in.
VoucherDirection forParty(PartyKind kind);
// "supplier_payment_out" is a payment, every other entry type a receipt.
VoucherDirection fromEntryType(const std::optional<QString>& entryType);
}  // namespace voucher_direction

}  // namespace velora
