/*
 * Checked 64-bit arithmetic for a delivery's figures. Each operation returns the exact result or
 * passes the caller's subject to one shared helper that throws SaleFailure::imbalance, so a
 * wrapped number never leaves these functions.
 */
#include "domain/purchasing/purchase_money.h"

#include "domain/sale/sale_failure.h"

namespace velora::purchase_money {

namespace {
[[noreturn]] void purchaseMoneyOutOfRange(const QString& subject) {
    throw SaleFailure::imbalance(subject + QStringLiteral(": amount out of range"));
}
}  // namespace

std::int64_t mul(std::int64_t a, std::int64_t b, const QString& subject) {
    std::int64_t out = 0;
    // The builtin returns true on overflow, and out then holds the wrapped value.
    if (__builtin_mul_overflow(a, b, &out))
        purchaseMoneyOutOfRange(subject);
    return out;
}

std::int64_t add(std::int64_t a, std::int64_t b, const QString& subject) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        purchaseMoneyOutOfRange(subject);
    return out;
}

std::int64_t sub(std::int64_t a, std::int64_t b, const QString& subject) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        purchaseMoneyOutOfRange(subject);
    return out;
}

}  // namespace velora::purchase_money
