// The refusals of every posting (codes, Arabic messages, ordered detail keys)
// and the draft's grant look-ups.

#include "domain/sale/sale_failure.h"
#include "domain/common/bidi_text.h"
#include "domain/sale/sale_draft.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

std::vector<QString> saleFailureKeys(std::initializer_list<const char*> keys) {
    std::vector<QString> out;
    for (const char* key : keys)
        out.push_back(QString::fromUtf8(key));
    return out;
}

TEST(SaleFailure, EveryCodeWithItsMessageAndDetailKeysInOrder) {
    const struct {
        SaleFailure failure;
        const char* code;
        QString message;
        std::vector<QString> keys;
    } cases[] = {
        {SaleFailure::emptyCart(), "empty_cart", QStringLiteral("لا توجد أصناف في السلة"), {}},
        {SaleFailure::noOpenShift(),
         "no_open_shift",
         QStringLiteral("لا توجد جلسة نقدية مفتوحة"),
         {}},
        {SaleFailure::dayClosed("2026-03-05"), "day_closed",
         QStringLiteral("تم إغلاق يوم العمل (") + isolate("2026-03-05") +
             QStringLiteral(") — لا يمكن الترحيل إليه"),
         saleFailureKeys({"business_date"})},
        {SaleFailure::imbalance("paid 5 exceeds total 4"), "ledger_imbalance",
         QStringLiteral("خلل في توازن القيود: paid 5 exceeds total 4"), saleFailureKeys({"what"})},
        {SaleFailure::overrideNotAuthorised("p-7"), "override_not_authorised",
         QStringLiteral("الموافقة تتطلب صلاحية مدير"), saleFailureKeys({"approved_by"})},
        {SaleFailure::creditLimitExceeded(110000, 100000), "credit_limit_exceeded",
         QStringLiteral("دين العميل سيصبح 110,000 وسقفه 100,000 — تغيّر رصيده قبل الترحيل. اضغط "
                        "إتمام البيع مرة أخرى."),
         saleFailureKeys({"balance_after", "limit"})},
        {SaleFailure::allocationMismatch(7, "prod", 10), "allocation_mismatch",
         QStringLiteral("تعذّر توزيع الكمية على الدفعات"),
         saleFailureKeys({"product_id", "requested", "allocated"})},
        {SaleFailure::noBatchToAttribute("prod"), "no_batch_to_attribute",
         QStringLiteral("لا توجد دفعة مسجلة لهذه المادة — أدخلها في قائمة شراء أو في الرصيد "
                        "الافتتاحي أولاً"),
         saleFailureKeys({"product_id"})},
        {SaleFailure::insufficientStock(3, "prod", 8), "insufficient_stock",
         QStringLiteral("الكمية غير متوفرة في المخزون"),
         saleFailureKeys({"product_id", "requested", "available"})},
        {SaleFailure::expiredBlocked(3, "prod"), "expired_blocked",
         QStringLiteral("المادة منتهية الصلاحية — لا تملك صلاحية صرفها"),
         saleFailureKeys({"product_id", "blocked_qty"})},
        {SaleFailure::expiredOverrideDisabled(),
         "expired_override_disabled",
         QStringLiteral("صرف المواد منتهية الصلاحية غير مسموح في إعدادات الصيدلية"),
         {}},
        {SaleFailure::unpriced("Amoxil 500"), "unpriced",
         QStringLiteral("«") + isolate("Amoxil 500") +
             QStringLiteral("» بلا سعر بيع — حدّد سعرها من المواد أو في رصيد افتتاحي قبل بيعها"),
         saleFailureKeys({"product"})},
        {SaleFailure::notPermitted(QStringLiteral("البيع")), "not_permitted",
         QStringLiteral("حسابك لا يملك صلاحية «البيع». اطلب من صاحب الصيدلية تفعيلها من شاشة "
                        "الصلاحيات."),
         saleFailureKeys({"permission"})},
        {SaleFailure::negativeTotal(),
         "negative_total",
         QStringLiteral("إجمالي الفاتورة لا يمكن أن يكون سالباً"),
         {}},
        {SaleFailure::creditRequiresCustomer(),
         "credit_requires_customer",
         QStringLiteral("البيع الآجل يتطلب اختيار عميل"),
         {}},
        {SaleFailure::duplicateSupplierDoc("PUR-T1-000004", "A-77"), "duplicate_supplier_doc",
         QStringLiteral("رقم القائمة «") + isolate("A-77") +
             QStringLiteral("» مُدخل مسبقاً على الفاتورة ") + isolate("PUR-T1-000004"),
         saleFailureKeys({"supplier_doc_no", "existing_doc_no"})},
        {SaleFailure::returnExceedsOriginal("Amoxil", 3, 5), "return_exceeds_original",
         QStringLiteral("الكمية المتاحة للإرجاع 3 فقط"),
         saleFailureKeys({"product_name", "requested", "remaining"})},
        {SaleFailure::refundNeedsCustomer(),
         "refund_needs_customer",
         QStringLiteral("الفاتورة بلا عميل مسجّل — الإرجاع نقدي فقط"),
         {}},
    };
    EXPECT_EQ(std::size(cases), 18u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.failure.code(), QString::fromUtf8(c.code));
        EXPECT_EQ(c.failure.message(), c.message);
        EXPECT_EQ(c.failure.details().keys(), c.keys);
        const QString text =
            QStringLiteral("SaleFailure(") + c.code + QStringLiteral("): ") + c.message;
        EXPECT_EQ(c.failure.toString(), text);
        EXPECT_EQ(QString::fromStdString(c.failure.what()), text);
    }
}

TEST(SaleFailure, DetailsHoldTheRawValues) {
    const SaleFailure stock = SaleFailure::insufficientStock(3, "prod", 8);
    EXPECT_EQ(stock.details().text("product_id"), QStringLiteral("prod"));
    EXPECT_EQ(stock.details().integer("requested"), 8);
    EXPECT_EQ(stock.details().integer("available"), 3);
    EXPECT_EQ(stock.details().integer("product_id"), std::nullopt);

    // The date stands unisolated in the details; the label, not a wire name.
    EXPECT_EQ(SaleFailure::dayClosed("2026-03-05").details().text("business_date"),
              QStringLiteral("2026-03-05"));
    EXPECT_EQ(
        SaleFailure::notPermitted(QStringLiteral("إرجاع مبيعات")).details().text("permission"),
        QStringLiteral("إرجاع مبيعات"));

    const SaleFailure credit = SaleFailure::creditLimitExceeded(1234567, 1000000);
    EXPECT_EQ(credit.details().integer("balance_after"), 1234567);
    EXPECT_EQ(credit.details().integer("limit"), 1000000);

    // Nothing left to return reads differently from some left.
    const SaleFailure none = SaleFailure::returnExceedsOriginal("Amoxil", 0, 2);
    EXPECT_EQ(none.message(), QStringLiteral("تم إرجاع هذه المادة بالكامل مسبقاً"));
    EXPECT_EQ(none.details().integer("remaining"), 0);
    EXPECT_EQ(none.details().text("product_name"), QStringLiteral("Amoxil"));

    // A failure is caught as what it is, as the state holders do.
    try {
        throw SaleFailure::emptyCart();
    } catch (const SaleFailure& failure) {
        EXPECT_EQ(failure, SaleFailure::emptyCart());
    }
}

TEST(SaleDraft, GrantsFoundByKindAndProduct) {
    SaleDraft draft;
    draft.overrides = {
        OverrideGrant{OverrideKind::belowCost, "m", "c", kDirectOverrideReason, true, "p2", {}, {}},
        OverrideGrant{
            OverrideKind::negativeStock, "c", "c", kDirectOverrideReason, false, "p1", {}, {}},
        OverrideGrant{OverrideKind::creditLimit, "m", "c", kDirectOverrideReason, true, {}, {}, {}},
    };
    EXPECT_EQ(draft.overrideFor(OverrideKind::belowCost)->productId, QStringLiteral("p2"));
    EXPECT_TRUE(draft.overrideFor(OverrideKind::belowCost, QStringLiteral("p2")));
    EXPECT_FALSE(draft.overrideFor(OverrideKind::belowCost, QStringLiteral("p1")));
    // Not recorded still lets the sale through.
    EXPECT_TRUE(draft.allowsNegativeStock("p1"));
    EXPECT_FALSE(draft.allowsNegativeStock("p2"));
    EXPECT_FALSE(draft.allowsExpired("p1"));
    EXPECT_TRUE(draft.allowsCreditOverLimit());
    EXPECT_FALSE(draft.allowsDiscountOverCeiling());
}

TEST(SaleDraft, FiguresAndWireNames) {
    SaleDraft draft;
    EXPECT_TRUE(draft.isEmpty());
    // Two boxes of 3 strips of 10 pieces.
    draft.lines = {
        SaleDraftLine{"p1", "A", 2, 9000, 500, 30, QStringLiteral("علبة")},
        SaleDraftLine{"p2", "B", 3, 1000, 250, 1, std::nullopt},
    };
    EXPECT_EQ(draft.lines[0].pieces(), 60);
    EXPECT_EQ(draft.subtotalIqd(), 21000);
    EXPECT_EQ(draft.discountIqd(), 750);

    for (PaymentKind kind : {PaymentKind::cash, PaymentKind::credit, PaymentKind::mixed})
        EXPECT_EQ(payment_kind::fromWire(payment_kind::wire(kind)), kind);
    EXPECT_EQ(payment_kind::wire(PaymentKind::mixed), QStringLiteral("mixed"));
    EXPECT_EQ(payment_kind::fromWire("Cash"), std::nullopt);

    const std::pair<OverrideKind, const char*> wires[] = {
        {OverrideKind::expiredDispense, "expired_dispense"},
        {OverrideKind::creditLimit, "credit_limit"},
        {OverrideKind::negativeStock, "negative_stock"},
        {OverrideKind::belowCost, "below_cost"},
        {OverrideKind::discountOverCeiling, "discount_over_ceiling"},
    };
    for (const auto& [kind, wire] : wires) {
        EXPECT_EQ(override_kind::wire(kind), QString::fromLatin1(wire));
        EXPECT_EQ(override_kind::fromWire(QString::fromLatin1(wire)), kind);
    }
    EXPECT_EQ(override_kind::fromWire("below-cost"), std::nullopt);
}

}  // namespace
}  // namespace velora
