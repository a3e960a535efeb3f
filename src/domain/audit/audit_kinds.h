#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velora {

// The kinds of the activity audit, in their declared order (the order of the
// audit page's filter chips).
enum class AuditType { reopen, price, refund, login, discount, override };

// What a login_events row records; matched against its `kind` text.
enum class LoginKind { passwordSignIn, pinUnlock, pinFailed, lock, signOut };

// The overrides granted at checkout that the audit lists as overrides;
// matched against document_overrides.kind. Batch substitutions are not
// listed, and discounts above the ceiling are discount events of their own.
enum class SaleOverrideKind { belowCost, creditLimit, negativeStock, expired };

// Which selling price changed; matched against price_changes.field, where the
// strip price is stored as "default".
enum class PriceKind { strip, box, piece };

namespace audit_type {
inline constexpr std::array<AuditType, 6> all = {AuditType::reopen,   AuditType::price,
                                                 AuditType::refund,   AuditType::login,
                                                 AuditType::discount, AuditType::override};
QString label(AuditType type);
}  // namespace audit_type

namespace login_kind {
inline constexpr std::array<LoginKind, 5> all = {LoginKind::passwordSignIn, LoginKind::pinUnlock,
                                                 LoginKind::pinFailed, LoginKind::lock,
                                                 LoginKind::signOut};
QString wire(LoginKind kind);
QString label(LoginKind kind);
// None for a text that names no kind (the reader then skips the row).
std::optional<LoginKind> fromWire(const QString& wire);
}  // namespace login_kind

namespace sale_override_kind {
inline constexpr std::array<SaleOverrideKind, 4> all = {
    SaleOverrideKind::belowCost, SaleOverrideKind::creditLimit, SaleOverrideKind::negativeStock,
    SaleOverrideKind::expired};
QString wire(SaleOverrideKind kind);
QString label(SaleOverrideKind kind);
std::optional<SaleOverrideKind> fromWire(const QString& wire);
}  // namespace sale_override_kind

namespace price_kind {
inline constexpr std::array<PriceKind, 3> all = {PriceKind::strip, PriceKind::box,
                                                 PriceKind::piece};
QString wire(PriceKind kind);
QString label(PriceKind kind);
// Shown in place of a price of this kind that is not set: the box and strip
// prices then follow the strip, the piece price the pharmacy's margin.
QString derivedText(PriceKind kind);
std::optional<PriceKind> fromWire(const QString& wire);
}  // namespace price_kind

}  // namespace velora
