// The stock movement, stock value, shortages and expiry documents: strips
// rounded away from zero, what is left out, the warehouse in the notes, the
// catalogue's form names, the day counts and bands, and the figures.

#include "domain/catalogue/form_catalogue.h"

#include "reports_fixture.h"

#include <ctime>

namespace velora::reports_test {
namespace {

// Fixes the zone, the names that the documents print and the tablet's form name, so that expected
// rows can be written out in full. Stock comes from `stockMove`, while the last cost and the
// supplier come from purchases written by `bought`. The two are independent, and a test that needs
// both must seed both.
class StockReportsTest : public ReportsDbTest {
protected:
    void SetUp() override {
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Baghdad");
        tzset();
        ReportsDbTest::SetUp();  // today is 2026-03-10
        pharmacy();
        // "w1" is the default warehouse of the stock helpers, and its name appears in the notes of
        // the documents that take a warehouse. "s1" is the supplier `bought` uses.
        row("warehouses", {{"id", "w1"}, {"name", "المخزن الرئيسي"}});
        row("suppliers", {{"id", "s1"}, {"name", "شركة أ"}});
        // The pharmacy's own name for tablets; the movement report keeps the
        // built-in one.
        dosage_form::applyCatalogue(QList<FormEntry>{{DosageForm::tablet, QStringLiteral("حبوب")}});
    }
    void TearDown() override {
        // The form names are not part of the test's database, so they have to be dropped here or
        // later tests would read the pharmacy's name for tablets.
        dosage_form::applyCatalogue(std::nullopt);
        ReportsDbTest::TearDown();
        qputenv("TZ", m_savedTz);
        tzset();
    }
    void reorderAt(const std::string& productId, std::int64_t pieces) {
        // An update, so the product must already exist; for an unknown id no row changes and no
        // error is raised.
        sql("UPDATE products SET reorder_point_units = ? WHERE id = ?",
            {pieces, QString::fromStdString(productId)});
    }
    void bought(const std::string& id, const std::string& productId, std::int64_t unitCost) {
        // Records a purchase from s1 with its unit cost, which is where the reports find the last
        // cost and the supplier. It adds no stock: s0 is bought in the shortages test and still
        // shows 0 on hand.
        invoice({.id = id, .type = "purchase", .date = "2026-03-01", .supplierId = "s1"});
        item(id, productId, 10, 0, unitCost);
    }

    QByteArray m_savedTz;
};

TEST_F(StockReportsTest, StockMovementRoundsStripsAwayFromZeroOverEveryWarehouse) {
    // 30 before the window, 29 in, 30 out, 5 adjusted away, 12 sold after it.
    productRow("m1", "Alpha", 12);
    stockBatch({.id = "ma", .product = "m1"});
    stockMove("ma", 30, "2026-02-20");
    stockMove("ma", 29, "2026-03-02");
    stockMove("ma", -30, "2026-03-05", "sale_out");
    stockMove("ma", -5, "2026-03-06", "adjustment_out");
    // The day after the report's date, so it lies outside the window and the closing balance stays
    // at 24 pieces.
    stockMove("ma", -12, "2026-03-11", "sale_out");
    // Sold below zero.
    productRow("m2", "Beta", 12);
    stockBatch({.id = "mb", .product = "m2"});
    stockMove("mb", -30, "2026-03-04", "sale_out");
    // A history that sums to 0 before the window, and no movement in it.
    productRow("m3", "Delta");
    stockBatch({.id = "md", .product = "m3"});
    stockMove("md", 5, "2026-02-01");
    stockMove("md", -5, "2026-02-02", "sale_out");
    // A transfer between warehouses, a supplier return and a customer return.
    productRow("m4", "Epsilon", 10);
    stockBatch({.id = "me", .product = "m4"});
    stockMove("me", 10, "2026-02-10");
    // The two halves of the transfer cancel, since the report adds up all warehouses: -10 + 10 = 0
    // in the adjustments column.
    stockMove("me", -10, "2026-03-03", "transfer_out", "w1");
    stockMove("me", 10, "2026-03-03", "transfer_in", "w2");
    stockMove("me", -4, "2026-03-04", "purchase_return_out");
    stockMove("me", 6, "2026-03-05", "sale_return_in");
    // Unmoved in the window, with stock from before it.
    productRow("m5", "Gamma");
    stockBatch({.id = "mg", .product = "m5"});
    stockMove("mg", 7, "2026-01-10");

    const ReportDoc summary = stockMovement(ReportDetail::summary);
    EXPECT_EQ(summary.title, QStringLiteral("حركة المواد"));
    EXPECT_EQ(summary.slug, "stock-movement");
    EXPECT_TRUE(summary.landscape);
    // A movement report covers a period, so it is not marked as a state on one date, unlike the
    // value, shortages and expiry documents.
    EXPECT_FALSE(summary.asOf);
    EXPECT_EQ(summary.note, QStringLiteral("كل المخازن · الكميات بالشريط، مقرّبة"));
    EXPECT_EQ(titles(summary.columns),
              (QStringList{"المادة", "أول المدة", "مشتريات", "مرتجع شراء", "مبيعات", "مرتجع بيع",
                           "جرد وتسويات", "آخر المدة"}));
    const ReportDoc full = stockMovement(ReportDetail::full);
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(full.note,
              QStringLiteral("كل المخازن · الكميات بالشريط، والصافي والرصيد بالحبة بلا تقريب"));
    EXPECT_EQ(titles(full.columns).mid(8),
              (QStringList{"آخر المدة", "الصافي (حبة)", "الرصيد (حبة)"}));
    // Columns after the form: opening, purchases, purchase returns, sales, sale returns,
    // adjustments, closing, then net and balance in pieces. Alpha has 12 to a strip: opening 30 /
    // 12 = 2.5 gives 3, purchases 29 / 12 = 2.4 give 2, and the 5 adjusted away give 0. It closes
    // at 30 + 29 - 30 - 5 = 24 pieces, or 2 strips. Beta's -2.5 strips become -3. Delta has
    // neither a balance nor a movement in the window and is left out.
    const QList<QStringList> rows = {
        {"Alpha", "Tablet", "3", "2", "0", "3", "0", "0", "2", "-6", "24"},
        {"Beta", "Tablet", "0", "0", "0", "3", "0", "0", "-3", "-30", "-30"},
        {"Epsilon", "Tablet", "1", "0", "0", "0", "1", "0", "1", "2", "12"},
        {"Gamma", "Tablet", "7", "0", "0", "0", "0", "0", "7", "0", "7"},
    };
    ASSERT_EQ(full.rows.size(), rows.size());
    ASSERT_EQ(summary.rows.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(texts(full.rows[i]), rows[i]) << i;
        // The summary row is the full row without the form and the two piece columns: the seven
        // strip figures are cut out and the name is put back in front.
        QStringList short_ = rows[i].mid(2, 7);
        short_.prepend(rows[i][0]);
        EXPECT_EQ(texts(summary.rows[i]), short_) << i;
    }
    // The totals add the rounded strips of the rows, so the column agrees with what is printed: 2
    // - 3 + 1 + 7 = 7 at closing, although the exact strips come to 7.7.
    EXPECT_EQ(texts(*summary.totals),
              (QStringList{"الإجمالي", "11", "2", "0", "6", "1", "0", "7"}));
    // The piece columns are exact: -6 - 30 + 2 + 0 = -34 net and 24 - 30 + 12 + 7 = 13 in balance.
    // Skipping nine cells passes the label, the form and the seven strip columns.
    EXPECT_EQ(texts(*full.totals).mid(9), (QStringList{"-34", "13"}));
    const QStringList figures{"مواد تحركت=4", "وحدات مشتراة=2", "وحدات مباعة=6",
                              "مواد برصيد سالب=1"};
    EXPECT_EQ(figureValues(summary), figures);
    EXPECT_EQ(figureValues(full), figures);
}

TEST_F(StockReportsTest, StockValueAsOfTheDateWithTheWarehouseInTheNote) {
    // Written through `row` because `productRow` sets no selling price. The batch has no price of
    // its own, so the product's 150 is used.
    row("products", {{"id", "v1"}, {"name", "Alpha"}, {"default_price_iqd", "150"}});
    stockBatch({.id = "v1a", .product = "v1", .cost = 100, .expiry = "2026-02-26"});
    stockMove("v1a", 10, "2026-02-01");
    bought("bv1", "v1", 100);
    invoice({.id = "sv1", .date = "2026-03-01"});
    // The sale sets the date last sold but leaves the stock at 10, because no movement goes with
    // it.
    item("sv1", "v1", 1, 150, 100);
    // Never sold: idle capital.
    row("products", {{"id", "v2"}, {"name", "Beta"}, {"default_price_iqd", "20"}});
    stockBatch({.id = "v2a", .product = "v2", .cost = 10, .expiry = "2027-01-01"});
    stockMove("v2a", 5, "2026-02-01");

    const ReportDoc summary = stockValue(ReportDetail::summary);
    EXPECT_EQ(summary.title, QStringLiteral("القيمة المخزنية"));
    EXPECT_EQ(summary.slug, "stock-value");
    EXPECT_TRUE(summary.asOf);
    // The document describes one date, so its range is today and its window starts and ends on the
    // same day.
    EXPECT_EQ(summary.range, ReportRange::today);
    EXPECT_EQ(summary.window, (ReportWindow{"2026-03-10", "2026-03-10"}));
    EXPECT_FALSE(summary.landscape);
    EXPECT_EQ(summary.note,
              QStringLiteral("المخزن: المخزن الرئيسي · الراكد: بلا بيع منذ 60 يوماً أو أكثر"));
    EXPECT_EQ(titles(summary.columns),
              (QStringList{"المادة", "الكمية", "بالكلفة", "بسعر البيع", "المذخر"}));
    EXPECT_EQ(texts(summary.rows[0]), (QStringList{"Alpha", "10", "1,000", "1,500", "شركة أ"}));
    // 10 x 100 + 5 x 10 = 1,050 at cost and 10 x 150 + 5 x 20 = 1,600 at selling price, which
    // leaves 550. Only Beta's 50 is idle: it was never sold, while Alpha was sold 9 days before,
    // well inside the 60.
    EXPECT_EQ(figureValues(summary), (QStringList{"رأس المال بالكلفة=1,050", "بسعر البيع=1,600",
                                                  "الربح الكامن=550", "رأس مال راكد=50"}));

    const ReportDoc full = stockValue(ReportDetail::full);
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(titles(full.columns),
              (QStringList{"المادة", "الشكل", "الكمية", "بالكلفة", "بسعر البيع", "الربح الكامن",
                           "آخر بيع", "أقرب صلاحية", "الإجراء المقترح", "المذخر"}));
    // The last sale was on 1 March, 9 days before the report. The batch expired on 26 February, so
    // the days left are -12 and the suggestion is to move it to the damaged goods. Its value still
    // counts.
    EXPECT_EQ(texts(full.rows[0]), (QStringList{"Alpha", "حبوب", "10", "1,000", "1,500", "500",
                                                "9 يوم", "-12 يوم", "إلى التالف", "شركة أ"}));
    // From 10 March 2026 to 1 January 2027 is 297 days. Beta has no purchase and no supplier on
    // its batch, so a dash stands in the last column.
    EXPECT_EQ(texts(full.rows[1]), (QStringList{"Beta", "حبوب", "5", "50", "100", "50", "لم تُبع",
                                                "297 يوم", "عرض أمام الزبون", "—"}));
    // The day counts are text in number columns.
    EXPECT_EQ(full.rows[0][6].amount, std::nullopt);
    // Only the quantities and the money are summed. The cells for form, days, suggestion and
    // supplier stay blank.
    EXPECT_EQ(texts(*full.totals),
              (QStringList{"الإجمالي", "", "15", "1,050", "1,600", "550", "", "", "", ""}));
}

TEST_F(StockReportsTest, ShortagesWithTheirLevelAndTheCostWhereItIsKnown) {
    productRow("s0", "Omega");
    productRow("s3", "Three");
    productRow("s4", "Four");
    productRow("s9", "Enough");
    // All four products share a reorder point of 12, so only their stock decides the level. Omega
    // gets no batch at all and must still be listed, with 0 on hand.
    for (const char* id : {"s0", "s3", "s4", "s9"})
        reorderAt(id, 12);
    stockBatch({.id = "b3", .product = "s3"});
    stockMove("b3", 3, "2026-03-01");
    stockBatch({.id = "b4", .product = "s4"});
    stockMove("b4", 4, "2026-03-01");
    stockBatch({.id = "b9", .product = "s9"});
    stockMove("b9", 12, "2026-03-01");
    bought("p0", "s0", 500);
    bought("p4", "s4", 200);

    const ReportDoc full = shortages(ReportDetail::full);
    EXPECT_EQ(full.title, QStringLiteral("نواقص المخزن"));
    EXPECT_EQ(full.slug, "shortages");
    EXPECT_TRUE(full.asOf);
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(full.note, QStringLiteral("المخزن: المخزن الرئيسي"));
    EXPECT_EQ(titles(full.columns),
              (QStringList{"المادة", "الشكل", "الحالة", "المتوفر", "حد الطلب", "المقترح طلبه",
                           "آخر كلفة", "الكلفة المقدّرة", "المذخر"}));
    // 3 of 12 is critical (12 is not below 12), 4 of 12 low.
    ASSERT_EQ(full.rows.size(), 3);
    // The suggested order fills the stock up to three times the reorder point: 3 x 12 - 0 = 36 for
    // Omega, 33 for Three and 32 for Four. The estimate multiplies that by the last purchase cost,
    // 36 x 500 = 18,000.
    EXPECT_EQ(texts(full.rows[0]),
              (QStringList{"Omega", "حبوب", "نافد", "0", "12", "36", "500", "18,000", "شركة أ"}));
    // Never bought, so the cost, the estimate and the supplier are dashes. The batch's own cost of
    // 0 is not used in their place.
    EXPECT_EQ(texts(full.rows[1]),
              (QStringList{"Three", "حبوب", "حرج", "3", "12", "33", "—", "—", "—"}));
    EXPECT_EQ(texts(full.rows[2]),
              (QStringList{"Four", "حبوب", "منخفض", "4", "12", "32", "200", "6,400", "شركة أ"}));
    // Three adds its 33 pieces to the suggested total of 101 but nothing to the money: 18,000 +
    // 6,400 = 24,400.
    EXPECT_EQ(texts(*full.totals),
              (QStringList{"الإجمالي", "", "", "7", "", "101", "", "24,400", ""}));
    // Both purchases came from s1, so the suppliers are counted once each, not once per product.
    EXPECT_EQ(figureValues(full), (QStringList{"مواد ناقصة=3", "غير متوفرة=1",
                                               "كلفة الطلب المقترح=24,400", "عدد المذاخر=1"}));
    const ReportDoc summary = shortages(ReportDetail::summary);
    EXPECT_FALSE(summary.landscape);
    // The summary leaves out the form, the last cost and the supplier.
    EXPECT_EQ(texts(summary.rows[1]), (QStringList{"Three", "حرج", "3", "12", "33", "—"}));
}

TEST_F(StockReportsTest, ExpiryListsTheBatchesInsideTheHorizonWithItsLabel) {
    struct Case {
        std::int64_t horizon;
        const char* watchLabel;
    };
    // A horizon that divides by 30 is worded in months, so 90 gives 3 and 60 gives 2, while 45
    // stays in days.
    const Case cases[] = {{90, "خلال 3 أشهر"}, {45, "خلال 45 يوم"}, {60, "خلال 2 أشهر"}};
    productRow("x1", "Alpha");
    productRow("x2", "Beta");
    productRow("x3", "Gamma");
    productRow("x4", "Delta");
    stockBatch({.id = "e1",
                .product = "x1",
                .cost = 100,
                .expiry = "2026-03-07",
                .number = "LOT-1",
                .supplier = "s1"});
    stockMove("e1", 2, "2026-01-01");
    stockBatch({.id = "e2", .product = "x2", .cost = 50, .expiry = "2026-04-09"});  // 30 days
    // `stockBatch` would turn an empty number into "L-e2", so the blank is set afterwards. The
    // document shows it as a dash.
    sql("UPDATE batches SET batch_number = '' WHERE id = 'e2'");
    stockMove("e2", 4, "2026-01-01");
    // The number shown stops before the middle dot, so the "·q" must not appear in the row. At 31
    // days this batch is the first one past the month band.
    stockBatch({.id = "e3",
                .product = "x3",
                .cost = 10,
                .expiry = "2026-04-10",
                .number = "غير معروف·q"});  // 31 days
    stockMove("e3", 5, "2026-01-01");
    // One day beyond the widest horizon in the table, so this batch is missing from each of the
    // three documents.
    stockBatch({.id = "e4", .product = "x4", .cost = 1000, .expiry = "2026-06-09"});  // 91 days
    stockMove("e4", 1, "2026-01-01");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizon);
        // The batches stay as they are and only the pharmacy's setting changes between passes. No
        // WHERE is needed because SetUp seeds a single pharmacy.
        sql("UPDATE pharmacies SET expiry_warning_days = ?", {c.horizon});
        const QString watch = QString::fromUtf8(c.watchLabel);
        const ReportDoc doc = expiry(ReportDetail::summary);
        EXPECT_EQ(doc.title, QStringLiteral("الصلاحيات"));
        EXPECT_EQ(doc.slug, "expiry");
        EXPECT_TRUE(doc.asOf);
        EXPECT_EQ(doc.note, QStringLiteral(
                                "المخزن: المخزن الرئيسي · التشغيلات المنتهية أو التي تنتهي خلال ") +
                                QString::number(c.horizon) + QStringLiteral(" يوماً"));
        EXPECT_EQ(titles(doc.columns),
                  (QStringList{"المادة", "الدفعة", "تاريخ الانتهاء", "المتبقي (يوم)", "الحالة",
                               "الكمية", "القيمة"}));
        // 31 days fit inside 45, 60 and 90 alike, so the same three batches are listed in each
        // pass and only the wording of the last band changes.
        ASSERT_EQ(doc.rows.size(), 3);
        EXPECT_EQ(texts(doc.rows[0]),
                  (QStringList{"Alpha", "LOT-1", "2026-03-07", "-3", "منتهي", "2", "200"}));
        EXPECT_EQ(texts(doc.rows[1]),
                  (QStringList{"Beta", "—", "2026-04-09", "30", "خلال شهر", "4", "200"}));
        EXPECT_EQ(texts(doc.rows[2]),
                  (QStringList{"Gamma", "غير معروف", "2026-04-10", "31", watch, "5", "50"}));
        // The value at risk takes the expired batch and the one within a month: 2 x 100 + 4 x 50 =
        // 400. The value of the listed batches adds Gamma's 5 x 10, giving 450.
        EXPECT_EQ(figureValues(doc),
                  (QStringList{"منتهية=1", "خلال شهر=1", watch + "=1", "قيمة معرّضة للخسارة=400",
                               "قيمة التشغيلات المدرجة=450"}));
        EXPECT_EQ(texts(*doc.totals), (QStringList{"الإجمالي", "", "", "", "", "11", "450"}));
    }
    // Runs after the loop, so the horizon is still the last one, 60. The full form adds the dosage
    // form, the unit cost and the supplier.
    const ReportDoc full = expiry(ReportDetail::full);
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(texts(full.rows[0]), (QStringList{"Alpha", "حبوب", "LOT-1", "2026-03-07", "-3",
                                                "منتهي", "2", "100", "200", "شركة أ"}));
    EXPECT_EQ(texts(full.rows[1]).last(), "—");
}

TEST_F(StockReportsTest, AnEmptyOrUnknownWarehouseGivesEmptyDocuments) {
    // No warehouse w9 was seeded, so its name is blank in the note. An empty document has no
    // totals row, but its figures are still there and read 0.
    const ReportDoc value = stockValue(ReportDetail::full, "w9");
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(value.totals);
    EXPECT_EQ(value.note, QStringLiteral("المخزن:  · الراكد: بلا بيع منذ 60 يوماً أو أكثر"));
    EXPECT_EQ(figureValues(value), (QStringList{"رأس المال بالكلفة=0", "بسعر البيع=0",
                                                "الربح الكامن=0", "رأس مال راكد=0"}));
    const ReportDoc shortList = shortages(ReportDetail::full, "w9");
    EXPECT_TRUE(shortList.isEmpty());
    EXPECT_EQ(shortList.note, QStringLiteral("المخزن: "));
    EXPECT_EQ(figureValues(shortList), (QStringList{"مواد ناقصة=0", "غير متوفرة=0",
                                                    "كلفة الطلب المقترح=0", "عدد المذاخر=0"}));
    // The horizon of no batch is 90, whatever the pharmacy's.
    sql("UPDATE pharmacies SET expiry_warning_days = 45");
    // w1 exists but holds no batch, which is the other way to get an empty document: this time the
    // note carries the warehouse's name.
    const ReportDoc batches = expiry(ReportDetail::summary, "w1");
    EXPECT_TRUE(batches.isEmpty());
    EXPECT_EQ(
        batches.note,
        QStringLiteral("المخزن: المخزن الرئيسي · التشغيلات المنتهية أو التي تنتهي خلال 90 يوماً"));
    EXPECT_EQ(figureValues(batches),
              (QStringList{"منتهية=0", "خلال شهر=0", "خلال 3 أشهر=0", "قيمة معرّضة للخسارة=0",
                           "قيمة التشغيلات المدرجة=0"}));
    // Covers all warehouses, so it is empty here only because no product was seeded.
    const ReportDoc movement = stockMovement(ReportDetail::summary);
    EXPECT_TRUE(movement.isEmpty());
    EXPECT_FALSE(movement.totals);
}

}  // namespace
}  // namespace velora::reports_test
