// The party enums and their stored texts, the statement's labels, the age of a
// debt in calendar days, the party reference and the representative's label.

#include "domain/parties/party_enums.h"
#include "domain/parties/party_failure.h"
#include "domain/parties/party_ref.h"
#include "domain/parties/party_summaries.h"
#include "domain/parties/rep.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace velora {
namespace {

// Pins the fixed texts and small rules about parties that stored rows and printed labels depend
// on. The enum tests go both ways, from value to stored text or label and from stored text back to
// a value, and then cover texts that match no value. The later tests build plain values in memory
// and check what is derived from them: a statement line's label, the age of a debt, a party
// reference made from a summary, and a representative's label. No fixture or state is shared, so
// the tests can run in any order.
TEST(PartyEnums, StoredTextsAndLabelsRoundTrip) {
    EXPECT_EQ(party_kind::wire(PartyKind::customer), QStringLiteral("customer"));
    EXPECT_EQ(party_kind::label(PartyKind::supplier), QStringLiteral("مذخر"));
    EXPECT_EQ(party_kind::fromWire(QStringLiteral("supplier")), PartyKind::supplier);
    // Matching is exact, so a capital letter is enough to give no value. The party kind has no
    // fallback, unlike the customer kind and the rating below, which always settle on one in the
    // cases tested here.
    EXPECT_EQ(party_kind::fromWire(QStringLiteral("Supplier")), std::nullopt);

    // Texts are held as UTF-8 bytes and turned into QString at each comparison, so the Arabic
    // labels can stay plain literals in the table.
    struct KindCase {
        CustomerKind kind;
        const char* wire;
        const char* label;
    };
    for (const KindCase& c : {KindCase{CustomerKind::walkIn, "walk_in", "عابر"},
                              KindCase{CustomerKind::chronic, "chronic", "مزمن"},
                              KindCase{CustomerKind::wholesale, "wholesale", "جملة"}}) {
        EXPECT_EQ(customer_kind::wire(c.kind), QString::fromUtf8(c.wire));
        EXPECT_EQ(customer_kind::label(c.kind), QString::fromUtf8(c.label));
        EXPECT_EQ(customer_kind::fromWire(QString::fromUtf8(c.wire)), c.kind);
    }

    struct RatingCase {
        SupplierRating rating;
        // An unrated supplier is stored as no text at all, so this is empty for that case and the
        // same value must read back as unrated.
        std::optional<QString> stored;
        const char* label;
    };
    for (const RatingCase& c : {RatingCase{SupplierRating::a, QStringLiteral("A"), "A — ممتاز"},
                                RatingCase{SupplierRating::b, QStringLiteral("B"), "B — جيد"},
                                RatingCase{SupplierRating::c, QStringLiteral("C"), "C — مقبول"},
                                RatingCase{SupplierRating::unrated, std::nullopt, "بلا تقييم"}}) {
        EXPECT_EQ(supplier_rating::stored(c.rating), c.stored);
        EXPECT_EQ(supplier_rating::label(c.rating), QString::fromUtf8(c.label));
        EXPECT_EQ(supplier_rating::fromWire(c.stored), c.rating);
    }
    // Where stored() gives nullopt, wire() gives an empty text. Qt treats null and empty strings
    // as equal, so this check accepts either.
    EXPECT_EQ(supplier_rating::wire(SupplierRating::unrated), QString());

    // Direction and party kind go together: a receipt is money in from a customer, a payment is
    // money out to a supplier. The last two checks follow that link once from each side.
    EXPECT_EQ(voucher_direction::entryType(VoucherDirection::receipt),
              QStringLiteral("customer_payment_in"));
    EXPECT_EQ(voucher_direction::entryType(VoucherDirection::payment),
              QStringLiteral("supplier_payment_out"));
    EXPECT_EQ(voucher_direction::label(VoucherDirection::receipt), QStringLiteral("وصل قبض"));
    EXPECT_EQ(voucher_direction::label(VoucherDirection::payment), QStringLiteral("وصل دفع"));
    EXPECT_EQ(voucher_direction::partyKind(VoucherDirection::payment), PartyKind::supplier);
    EXPECT_EQ(voucher_direction::forParty(PartyKind::customer), VoucherDirection::receipt);
}

// Old or foreign texts must still load, so each reader falls back to a plain value: walk-in for a
// customer, unrated for a supplier, receipt for a voucher.
TEST(PartyEnums, StoredTextsOutsideTheListsDegrade) {
    // The kind compares exactly; the rating is trimmed and upper-cased.
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("Chronic")),
          std::optional<QString>(QStringLiteral(" chronic")), std::optional<QString>(QString())})
        EXPECT_EQ(customer_kind::fromWire(text), CustomerKind::walkIn)
            << text.value_or(QStringLiteral("NULL")).toStdString();
    EXPECT_EQ(supplier_rating::fromWire(QStringLiteral("b ")), SupplierRating::b);
    EXPECT_EQ(supplier_rating::fromWire(QStringLiteral(" a")), SupplierRating::a);
    EXPECT_EQ(supplier_rating::fromWire(QStringLiteral("D")), SupplierRating::unrated);
    // The whole text has to match after trimming. A reader that looked only at the first letter
    // would turn "AB" into an A rating.
    EXPECT_EQ(supplier_rating::fromWire(QStringLiteral("AB")), SupplierRating::unrated);
    // Every entry type but a payment's reads as a receipt.
    EXPECT_EQ(voucher_direction::fromEntryType(QStringLiteral("supplier_payment_out")),
              VoucherDirection::payment);
    EXPECT_EQ(voucher_direction::fromEntryType(QStringLiteral("cash_drop")),
              VoucherDirection::receipt);
    EXPECT_EQ(voucher_direction::fromEntryType(std::nullopt), VoucherDirection::receipt);
}

// The memo wins when something is left after trimming. Otherwise the label is the word for the
// document type, followed by the trimmed number if there is one. An empty number adds no trailing
// space, and an unknown type such as "waste" gets the general word but keeps its number, giving
// "حركة حساب W-1".
TEST(PartyLedger, StatementLabelsPreferTheMemoThenTheDocumentWord) {
    struct LabelCase {
        std::optional<QString> memo;
        std::optional<QString> docType;
        std::optional<QString> docNo;
        QString label;
    };
    const std::optional<QString> none;
    const QList<LabelCase> cases = {
        {QStringLiteral("  رصيد افتتاحي "), QStringLiteral("sale"), QStringLiteral("INV-1"),
         QStringLiteral("رصيد افتتاحي")},
        {QStringLiteral("   "), QStringLiteral("sale"), QStringLiteral(" INV-T-000001 "),
         QStringLiteral("فاتورة بيع INV-T-000001")},
        {none, QStringLiteral("sale"), none, QStringLiteral("فاتورة بيع")},
        {none, QStringLiteral("sale_return"), QStringLiteral("RET-1"),
         QStringLiteral("إرجاع RET-1")},
        {none, QStringLiteral("purchase"), QStringLiteral(""), QStringLiteral("فاتورة شراء")},
        {none, QStringLiteral("purchase_return"), none, QStringLiteral("إرجاع للمذخر")},
        {none, none, none, QStringLiteral("حركة حساب")},
        {none, QStringLiteral("waste"), QStringLiteral("W-1"), QStringLiteral("حركة حساب W-1")},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(party_ledger::statementLabel(c.memo, c.docType, c.docNo), c.label)
            << c.label.toStdString();
    EXPECT_EQ(party_ledger::voidMemo(QStringLiteral("RCV-T-000001")),
              QStringLiteral("إلغاء RCV-T-000001"));
}

TEST(CustomerSummary, DaysOwingCountsCalendarDays) {
    CustomerSummary c;
    const QDate today(2026, 3, 10);
    // With no start date there is no age at all, which callers can tell apart from a debt that
    // began today and counts 0.
    EXPECT_EQ(c.daysOwing(today), std::nullopt);
    // Late in the evening is still today; a minute after midnight one day.
    c.owingSince = QDateTime(today, QTime(23, 59));
    EXPECT_EQ(c.daysOwing(today), 0);
    EXPECT_EQ(c.daysOwing(today.addDays(1)), 1);
    // Starting one minute after midnight gives the same 40 as any other time that day would,
    // because only the two dates are subtracted.
    c.owingSince = QDateTime(today.addDays(-40), QTime(0, 1));
    EXPECT_EQ(c.daysOwing(today), 40);
    // Taken as a date in local time, whatever zone the instant was read in.
    c.owingSince = QDateTime(today, QTime(12, 0)).toUTC();
    EXPECT_EQ(c.daysOwing(today), 0);
}

// The customer's debt and the supplier's balance both land in the single balance field of the
// reference, so later code needs no case for the kind.
TEST(PartyRef, MadeFromSummariesAndCopiedWithABalance) {
    CustomerSummary customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("أحمد");
    customer.phone = QStringLiteral("0770");
    customer.debtIqd = 40000;
    const PartyRef ref = PartyRef::ofCustomer(customer);
    EXPECT_EQ(ref, (PartyRef{PartyKind::customer, QStringLiteral("c1"), QStringLiteral("أحمد"),
                             QStringLiteral("0770"), 40000}));
    // Only the balance is replaced; kind, id, name and phone stay. A negative amount is kept as it
    // is, not raised to zero.
    EXPECT_EQ(ref.withBalance(-5), (PartyRef{PartyKind::customer, QStringLiteral("c1"),
                                             QStringLiteral("أحمد"), QStringLiteral("0770"), -5}));

    SupplierSummary supplier;
    supplier.id = QStringLiteral("s1");
    supplier.name = QStringLiteral("مذخر النور");
    supplier.balanceIqd = 900;
    // No phone was set on this summary, so the reference carries nullopt and not an empty text.
    EXPECT_EQ(PartyRef::ofSupplier(supplier),
              (PartyRef{PartyKind::supplier, QStringLiteral("s1"), QStringLiteral("مذخر النور"),
                        std::nullopt, 900}));
    // The kind is part of the key, so a customer and a supplier with the same id remain two
    // parties.
    EXPECT_NE((PartyKey{PartyKind::customer, QStringLiteral("x")}),
              (PartyKey{PartyKind::supplier, QStringLiteral("x")}));
}

TEST(Rep, LabelAddsTheCompanyWhenThereIsOne) {
    Rep rep;
    rep.name = QStringLiteral("سامر");
    EXPECT_EQ(rep.label(), QStringLiteral("سامر"));
    // An empty company counts as none; otherwise the label would end in a bare dash.
    rep.company = QString();
    EXPECT_EQ(rep.label(), QStringLiteral("سامر"));
    rep.company = QStringLiteral("فارما");
    EXPECT_EQ(rep.label(), QStringLiteral("سامر — فارما"));
}

}  // namespace
}  // namespace velora
