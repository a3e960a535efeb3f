/*
 * Maps the audit enums to their stored wire texts and to the Arabic labels shown to people. The
 * wire switches are the one source for both directions: each fromWire searches its list of kinds
 * for the one whose wire text matches. A changed wire text therefore changes reading as well, and
 * rows stored under the old text would no longer be recognised.
 */
#include "domain/audit/audit_kinds.h"

namespace velora {

namespace {

// Tries the kinds in order and returns the first whose wire text equals the given one exactly,
// case included; an unknown or empty text gives none. The wire texts within one enum must differ,
// or the later kind could never be found.
template <class Kind, std::size_t N, class Wire>
std::optional<Kind> auditKindFromWire(const std::array<Kind, N>& all, Wire wire,
                                      const QString& text) {
    for (Kind kind : all) {
        if (wire(kind) == text)
            return kind;
    }
    return std::nullopt;
}

}  // namespace

namespace audit_type {

// The switches here have no default branch, so compilers that check enum coverage can warn when a
// new kind lacks its text. The empty string after the switch is reached only by a value outside
// the enumerators.
QString label(AuditType type) {
    switch (type) {
        case AuditType::reopen:
            return QStringLiteral("إعادة فتح يوم");
        case AuditType::price:
            return QStringLiteral("تعديل سعر");
        case AuditType::refund:
            return QStringLiteral("إلغاء فاتورة");
        case AuditType::login:
            return QStringLiteral("تسجيل الدخول");
        case AuditType::discount:
            return QStringLiteral("خصم");
        case AuditType::override:
            return QStringLiteral("تجاوز بيع");
    }
    return {};
}

}  // namespace audit_type

namespace login_kind {

QString wire(LoginKind kind) {
    switch (kind) {
        case LoginKind::passwordSignIn:
            return QStringLiteral("password_sign_in");
        case LoginKind::pinUnlock:
            return QStringLiteral("pin_unlock");
        case LoginKind::pinFailed:
            return QStringLiteral("pin_failed");
        case LoginKind::lock:
            return QStringLiteral("lock");
        case LoginKind::signOut:
            return QStringLiteral("sign_out");
    }
    return {};
}

QString label(LoginKind kind) {
    switch (kind) {
        case LoginKind::passwordSignIn:
            return QStringLiteral("تسجيل دخول كامل");
        case LoginKind::pinUnlock:
            return QStringLiteral("فتح القفل بـ PIN");
        case LoginKind::pinFailed:
            return QStringLiteral("محاولة PIN فاشلة");
        case LoginKind::lock:
            return QStringLiteral("قفل الجهاز");
        case LoginKind::signOut:
            return QStringLiteral("تسجيل خروج");
    }
    return {};
}

// For "pin_failed" the search passes over the kinds whose wire text differs and returns
// LoginKind::pinFailed. A new kind must be in `all` as well as in wire(), or it can be written but
// not read back.
std::optional<LoginKind> fromWire(const QString& text) {
    return auditKindFromWire(all, &login_kind::wire, text);
}

}  // namespace login_kind

namespace sale_override_kind {

QString wire(SaleOverrideKind kind) {
    switch (kind) {
        case SaleOverrideKind::belowCost:
            return QStringLiteral("below_cost");
        case SaleOverrideKind::creditLimit:
            return QStringLiteral("credit_limit");
        case SaleOverrideKind::negativeStock:
            return QStringLiteral("negative_stock");
        case SaleOverrideKind::expired:
            // The wire text is longer than the enumerator's name, so it cannot be derived from the
            // name.
            return QStringLiteral("expired_dispense");
    }
    return {};
}

QString label(SaleOverrideKind kind) {
    switch (kind) {
        case SaleOverrideKind::belowCost:
            return QStringLiteral("بيع بأقل من الكلفة");
        case SaleOverrideKind::creditLimit:
            return QStringLiteral("تجاوز حد الدين");
        case SaleOverrideKind::negativeStock:
            return QStringLiteral("بيع بأكثر من المخزون");
        case SaleOverrideKind::expired:
            return QStringLiteral("صرف مادة منتهية الصلاحية");
    }
    return {};
}

// Callers must handle none, which is the answer for a text that matches no override kind.
std::optional<SaleOverrideKind> fromWire(const QString& text) {
    return auditKindFromWire(all, &sale_override_kind::wire, text);
}

}  // namespace sale_override_kind

namespace price_kind {

QString wire(PriceKind kind) {
    switch (kind) {
        case PriceKind::strip:
            // The strip price is stored as "default", not "strip"; reading "strip" back through
            // fromWire gives none.
            return QStringLiteral("default");
        case PriceKind::box:
            return QStringLiteral("box");
        case PriceKind::piece:
            return QStringLiteral("piece");
    }
    return {};
}

QString label(PriceKind kind) {
    switch (kind) {
        case PriceKind::strip:
            return QStringLiteral("سعر البيع");
        case PriceKind::box:
            return QStringLiteral("سعر العلبة");
        case PriceKind::piece:
            return QStringLiteral("سعر الحبة");
    }
    return {};
}

// Names what a price is derived from: the strip and box kinds share the text that refers to the
// strip, while the piece price refers to the margin.
QString derivedText(PriceKind kind) {
    switch (kind) {
        case PriceKind::strip:
        case PriceKind::box:
            return QStringLiteral("حسب الشريط");
        case PriceKind::piece:
            return QStringLiteral("حسب الهامش");
    }
    return {};
}

// Uses the same search as the other kinds, so "default" comes back as PriceKind::strip.
std::optional<PriceKind> fromWire(const QString& text) {
    return auditKindFromWire(all, &price_kind::wire, text);
}

}  // namespace price_kind

}  // namespace velora
