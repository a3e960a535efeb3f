/*
 * Checks which rows the receipt and voucher builders produce, by searching the built document for
 * its Arabic labels or looking at fixed block positions. `sale()` and `voucher()` return a
 * consistent base, and each test changes a few fields and builds again; no database is involved.
 * Two tests change process-wide settings, the thousands grouping and the `TZ` variable, and
 * restore them for the tests that follow. The last test renders documents to pictures and checks
 * little more than their size.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "data/documents/receipt_doc.h"
#include "data/documents/voucher_doc.h"
#include "document_fixtures.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"

namespace velora {
namespace {

using testing::pairIndex;
using testing::pairOf;
using testing::textIndex;

// Built in the system's zone, so the printed stamp reads 09:05 on any machine.
const QDateTime kAt(QDate(2025, 4, 3), QTime(9, 5), QTimeZone::systemTimeZone());

// Quantity and factor have to be set before the total, since `unitCount()` is worked out from
// them. With 20 pieces at factor 10 it gives 2, so a price of 6,000 makes 12,000. With 15 pieces
// at factor 10 it gives 15, and the price counts per piece.
ReceiptLine line(QString name, std::int64_t qty, std::int64_t price,
                 std::optional<std::int64_t> factor = {}, std::optional<QString> unit = {}) {
    ReceiptLine l;
    l.productName = std::move(name);
    l.quantity = qty;
    l.unitPriceIqd = price;
    l.unitFactor = factor;
    l.unitName = std::move(unit);
    // The price is the price of the unit the line counts in, so the total
    // is what the printed "count × price" makes.
    l.lineTotalIqd = l.unitCount() * price;
    return l;
}

// The figures agree with each other: 2 boxes × 6,000 = 12,000, paid in full by one tender. A test
// that wants a discount, rounding or balance row has to break that balance itself.
ReceiptData sale() {
    ReceiptData d;
    d.pharmacyName = QStringLiteral("صيدلية النور");
    d.docNo = QStringLiteral("INV-T1-000123");
    d.occurredAt = kAt;
    d.cashierName = QStringLiteral("سارة");
    d.terminalCode = QStringLiteral("T1");
    d.lines = {line(QStringLiteral("Paracetamol 500mg"), 20, 6000, 10, QStringLiteral("علبة"))};
    d.subtotalIqd = d.totalIqd = d.paidIqd = 12000;
    d.tenders = {{QStringLiteral("نقداً"), 12000}};
    return d;
}

// A quantity that is a whole multiple of the factor prints as units × price, so 20 by 10 is 2
// boxes. One that is not, 15 by 10, prints as a fraction without a price, and its unit count falls
// back to the 15 pieces. A factor of zero must be ruled out before any division.
TEST(ReceiptLineTest, QuantityLabels) {
    struct Case {
        std::int64_t qty, price;
        std::optional<std::int64_t> factor;
        std::optional<QString> unit;
        QString label;
        std::int64_t units;
    };
    const QString box = QStringLiteral("علبة");
    const Case cases[] = {
        {20, 6000, 10, box, QStringLiteral("2 علبة × 6,000"), 2},
        {15, 6000, 10, box, QStringLiteral("15/10 علبة"), 15},
        {15, 250, {}, {}, QStringLiteral("15 × 250"), 15},
        // A factor without a unit name, or one that cannot be, counts as none.
        {20, 250, 10, {}, QStringLiteral("20 × 250"), 20},
        {20, 250, 0, box, QStringLiteral("20 × 250"), 20},
        {10000, 1500, 1000, box, QStringLiteral("10 علبة × 1,500"), 10},
    };
    for (const auto& c : cases) {
        const ReceiptLine l = line(QStringLiteral("x"), c.qty, c.price, c.factor, c.unit);
        EXPECT_EQ(l.quantityLabel(), c.label) << c.label.toStdString();
        EXPECT_EQ(l.unitCount(), c.units) << c.label.toStdString();
    }
}

TEST(ReceiptDocTest, PlainSalePrintsOnlyItsOwnRows) {
    ReceiptData d = sale();
    // This line is worth 15 × 250 = 3,750, yet the total below is still 12,000: the builder prints
    // the total it is given and does not add up the lines.
    d.lines.append(line(QStringLiteral("Zinc"), 15, 250));
    const PrintDoc doc = ReceiptDoc::build(d);
    EXPECT_EQ(doc.name, "INV-T1-000123");
    EXPECT_EQ(textIndex(doc, QStringLiteral("فاتورة بيع")), 2);  // the name, a gap, the title
    EXPECT_EQ(textIndex(doc, QStringLiteral("نسخة مكرّرة")), -1);
    // The list holds both the invoice discount label and the shorter line discount label. The
    // search compares whole labels, so neither is mistaken for the other.
    for (const char* absent : {"العميل", "عن الفاتورة", "الخصم", "التقريب", "المتبقّي", "خصم"}) {
        EXPECT_EQ(pairIndex(doc, QString::fromUtf8(absent)), -1) << absent;
    }
    EXPECT_EQ(pairOf(doc, QStringLiteral("التاريخ"))->value, "2025-04-03 09:05");
    EXPECT_EQ(pairOf(doc, QStringLiteral("عدد الأصناف"))->value, "2");
    EXPECT_EQ(pairOf(doc, QStringLiteral("عدد الوحدات"))->value, "17");  // 2 boxes + 15 pieces
    const auto total = pairOf(doc, QStringLiteral("الإجمالي"));
    EXPECT_EQ(total->value, "12,000 د.ع");
    EXPECT_EQ(total->size, PrintSize::strong);
    EXPECT_TRUE(total->bold);
    EXPECT_EQ(pairOf(doc, QStringLiteral("نقداً"))->value, "12,000");
    // Counted from the end, because the number of blocks before the barcode varies with the lines
    // and optional rows.
    EXPECT_EQ(std::get<PrintBarcode>(doc.blocks[doc.blocks.size() - 4]).data, "INV-T1-000123");
    EXPECT_EQ(std::get<PrintText>(doc.blocks.back()).text,
              "يُرجى الاحتفاظ بالفاتورة للإرجاع أو الاستبدال");
}

TEST(ReceiptDocTest, HeaderShowsOnlyWhatThePharmacyHas) {
    ReceiptData d = sale();
    d.pharmacyName.clear();
    // The address is set but empty, which must leave no row; the phone then moves up to block 1.
    d.pharmacyAddress = QString();
    d.pharmacyPhone = QStringLiteral("07701234567");
    d.licenseNo = QStringLiteral("1234");
    const PrintDoc doc = ReceiptDoc::build(d);
    EXPECT_EQ(std::get<PrintText>(doc.blocks[0]).text, "");  // the name prints even empty
    EXPECT_EQ(std::get<PrintText>(doc.blocks[1]).text, "07701234567");
    EXPECT_EQ(std::get<PrintText>(doc.blocks[2]).text, "إجازة 1234");
    EXPECT_EQ(std::get<PrintGap>(doc.blocks[3]).dots, 6);
}

TEST(ReceiptDocTest, ReturnReprintAndOptionalRows) {
    ReceiptData d = sale();
    d.docType = QStringLiteral("sale_return");
    d.isReprint = true;
    // A parent number that is set but empty still prints its row, unlike an empty address in the
    // header. Only a parent that was never set leaves the row out, as the plain sale shows.
    d.parentDocNo = QString();
    d.partyName = QStringLiteral("أحمد");
    d.note = QStringLiteral("علبة تالفة");
    ReceiptLine l = line(QStringLiteral("Amoxil"), 3, 1000);
    l.batchNumber = QStringLiteral("B12");
    l.expiryDate = QDate(2027, 3, 31);
    // Discounts are given as positive amounts and printed with a minus sign, both on the line and
    // for the whole invoice.
    l.discountIqd = 500;
    d.lines = {l};
    d.discountIqd = 500;
    const PrintDoc doc = ReceiptDoc::build(d);
    EXPECT_EQ(textIndex(doc, QStringLiteral("إشعار إرجاع")), 2);
    EXPECT_EQ(textIndex(doc, QStringLiteral("نسخة مكرّرة")), 3);
    const auto parent = pairOf(doc, QStringLiteral("عن الفاتورة"));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->value, "");
    EXPECT_TRUE(parent->bold);
    EXPECT_EQ(pairOf(doc, QStringLiteral("العميل"))->value, "أحمد");
    EXPECT_EQ(pairOf(doc, QStringLiteral("خصم"))->value, "-500");
    EXPECT_EQ(pairOf(doc, QStringLiteral("الخصم"))->value, "-500");
    // The expiry date prints as month and year, so the day is dropped.
    EXPECT_GE(textIndex(doc, QStringLiteral("تشغيلة B12 · انتهاء 03/2027")), 0);
    EXPECT_GE(textIndex(doc, QStringLiteral("علبة تالفة")), 0);
    EXPECT_EQ(pairOf(doc, QStringLiteral("المبلغ المرجَع"))->value, "12,000 د.ع");

    // The same line on a sale names the batch only.
    d.docType = QStringLiteral("sale");
    // The search needs the whole text to match, so this also proves that no expiry follows the
    // batch on a sale.
    EXPECT_GE(textIndex(ReceiptDoc::build(d), QStringLiteral("تشغيلة B12")), 0);
    // A batch of unknown number reads as such.
    d.lines[0].batchNumber = kUnknownBatchPrefix + QStringLiteral("7f3a");
    EXPECT_GE(textIndex(ReceiptDoc::build(d), QStringLiteral("تشغيلة غير معروف")), 0);
}

// The remaining amount is total minus paid: 30,000 − 10,000 gives 20,000, while an overpaid 12,000
// − 13,000 gives -1,000. A zero result prints no row. Rounding carries an explicit sign in both
// directions, and zero rounding also prints no row.
TEST(ReceiptDocTest, RoundingBalanceAndGroupingWhateverTheSetting) {
    struct Case {
        std::int64_t rounding, total, paid;
        const char* roundingText;  // null: no row
        const char* remaining;     // null: no row
    };
    const Case cases[] = {
        {-250, 12000, 12000, "-250", nullptr},
        {250, 12000, 12000, "+250", nullptr},
        {0, 12000, 13000, nullptr, "-1,000"},
        {0, 30000, 10000, nullptr, "20,000"},
    };
    // Turns grouping off for the whole process. The expected texts still contain commas, since
    // printed figures must not depend on this setting.
    Iqd::groupThousands = false;
    for (const auto& c : cases) {
        ReceiptData d = sale();
        d.roundingIqd = c.rounding;
        d.totalIqd = c.total;
        d.paidIqd = c.paid;
        const PrintDoc doc = ReceiptDoc::build(d);
        const auto r = pairOf(doc, QStringLiteral("التقريب"));
        EXPECT_EQ(r.has_value(), c.roundingText != nullptr);
        if (r) {
            EXPECT_EQ(r->value, c.roundingText);
            EXPECT_EQ(r->size, PrintSize::fine);
        }
        const auto left = pairOf(doc, QStringLiteral("المتبقّي"));
        EXPECT_EQ(left.has_value(), c.remaining != nullptr);
        if (left) {
            EXPECT_EQ(left->value, c.remaining);
        }
        EXPECT_EQ(pairOf(doc, QStringLiteral("المجموع"))->value, "12,000");
    }
    // The loop uses only `EXPECT_` checks, which do not return early, so a failed case still
    // reaches this line.
    Iqd::groupThousands = true;
}

TEST(ReceiptDocTest, StampIsTheLocalTimeOfTheZoneInForce) {
    const QByteArray saved = qgetenv("TZ");
    // 20:59 UTC is 23:59 in Baghdad, at +3, and 21:59 in Berlin, at +1 in winter.
    const QDateTime instant(QDate(2025, 12, 31), QTime(20, 59), QTimeZone::utc());
    qputenv("TZ", "Asia/Baghdad");
    // Makes the C library read the changed `TZ`; setting the variable alone may leave the earlier
    // zone in force.
    tzset();
    ReceiptData d = sale();
    d.occurredAt = instant;
    EXPECT_EQ(pairOf(ReceiptDoc::build(d), QStringLiteral("التاريخ"))->value, "2025-12-31 23:59");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    EXPECT_EQ(pairOf(ReceiptDoc::build(d), QStringLiteral("التاريخ"))->value, "2025-12-31 21:59");
    // `qgetenv` returns an empty array both for an unset and for an empty variable, so both cases
    // end up unset.
    if (saved.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
    tzset();
}

// The balances fit the amount: 70,000 − 50,000 = 20,000. Only the direction flag differs between
// the two kinds.
VoucherData voucher(bool isReceipt) {
    VoucherData v;
    v.pharmacyName = QStringLiteral("صيدلية النور");
    v.docNo = QStringLiteral("RV-T1-000042");
    v.isReceipt = isReceipt;
    v.partyName = QStringLiteral("أحمد علي");
    v.amountIqd = 50000;
    v.balanceAfterIqd = 20000;
    v.balanceBeforeIqd = 70000;
    v.occurredAt = kAt;
    v.cashierName = QStringLiteral("سارة");
    v.terminalCode = QStringLiteral("T1");
    return v;
}

TEST(VoucherDocTest, ReceiptAndPaymentVouchers) {
    const PrintDoc in = VoucherDoc::build(voucher(true));
    EXPECT_EQ(in.name, "RV-T1-000042");
    EXPECT_EQ(textIndex(in, QStringLiteral("وصل قبض")), 2);
    // The blocks run in a fixed order: title at 2, number at 3, copy mark at 4. Nothing in
    // `voucher()` asks for that mark.
    const auto& number = std::get<PrintText>(in.blocks[3]);
    EXPECT_EQ(number.text, "RV-T1-000042");
    EXPECT_TRUE(number.ltr);
    EXPECT_EQ(textIndex(in, QStringLiteral("نسخة مكرّرة")), 4);
    EXPECT_EQ(pairOf(in, QStringLiteral("استلمنا من"))->value, "أحمد علي");
    EXPECT_GE(textIndex(in, QStringLiteral("50,000")), 0);
    EXPECT_EQ(pairOf(in, QStringLiteral("الرصيد قبل"))->value, "70,000");
    EXPECT_EQ(pairOf(in, QStringLiteral("الرصيد بعد الوصل"))->value, "20,000 د.ع");
    EXPECT_EQ(std::get<PrintSignature>(in.blocks[in.blocks.size() - 3]).caption, "توقيع المستلِم");

    const PrintDoc out = VoucherDoc::build(voucher(false));
    EXPECT_EQ(textIndex(out, QStringLiteral("وصل دفع")), 2);
    // The wording for money received must be gone from a payment, not merely joined by the other
    // label.
    EXPECT_EQ(pairIndex(out, QStringLiteral("استلمنا من")), -1);
    EXPECT_EQ(pairOf(out, QStringLiteral("دفعنا إلى"))->value, "أحمد علي");
    EXPECT_EQ(std::get<PrintText>(out.blocks.back()).text,
              "هذا الوصل سند قبض نقدي — يُحفظ للمراجعة");
}

// Pictures for a person to look at: a return with merged batches and every
// optional row, on both papers, and a voucher.
TEST(ReceiptDocTest, Pictures) {
    ReceiptData d = sale();
    d.pharmacyAddress = QStringLiteral("بغداد — شارع فلسطين");
    d.pharmacyPhone = QStringLiteral("07701234567");
    d.licenseNo = QStringLiteral("5521");
    d.partyName = QStringLiteral("أحمد علي");
    d.isReprint = true;
    ReceiptLine a =
        line(QStringLiteral("Paracetamol 500mg Tab"), 20, 6000, 10, QStringLiteral("علبة"));
    // U+2068 and U+2069 isolate each batch number, so Latin text keeps its own direction inside
    // the Arabic row.
    a.batchNumber = QStringLiteral("\u2068A17\u2069، \u2068B02\u2069");
    ReceiptLine b =
        line(QStringLiteral("شراب السعال للأطفال"), 15, 400, 10, QStringLiteral("علبة"));
    b.discountIqd = 500;
    b.batchNumber = kUnknownBatchPrefix + QStringLiteral("1");
    d.lines = {a, b};
    // The figures add up for whoever looks at the picture: 12,000 + 6,000 = 18,000, then − 500 −
    // 250 = 17,250. Paying 20,000 leaves -2,750, which brings out the balance row too.
    d.subtotalIqd = 18000;
    d.discountIqd = 500;
    d.roundingIqd = -250;
    d.totalIqd = 17250;
    d.paidIqd = 20000;
    d.tenders = {{QStringLiteral("نقداً"), 20000}};
    d.note = QStringLiteral("يُصرف مع الطعام");
    const PrintDoc doc = ReceiptDoc::build(d);
    const Raster wide = DocRasteriser().renderNow(doc, PaperProfile::mm80());
    EXPECT_EQ(wide.width(), 576);
    // The height depends on the text and fonts, so only a lower bound is checked, while the width
    // is fixed by the paper.
    EXPECT_GT(wide.height(), 600);
    testing::saveShot(testing::imageOf(wide), QStringLiteral("receipt-80mm.png"));
    testing::saveShot(doc, QStringLiteral("receipt-58mm.png"), PaperProfile::mm58());
    testing::saveShot(VoucherDoc::build(voucher(true)), QStringLiteral("voucher-80mm.png"));
}

}  // namespace
}  // namespace velora
