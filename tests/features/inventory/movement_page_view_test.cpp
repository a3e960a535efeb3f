// The movement page's and the invoice dialog's views without widgets: the
// chart's buckets, the ledger's rows and note, the figures, the list's nets,
// which product shows, and the dialog's wording, quantities and totals.

#include "features/inventory/application/movement_page_view.h"
#include "features/inventory/application/movement_invoice_view.h"

#include <gtest/gtest.h>

#include <ctime>

namespace velora {
namespace {

ProductMovement move(const char* id, const char* at, std::int64_t qty,
                     const char* type = "sale_out") {
    ProductMovement m;
    m.id = QString::fromLatin1(id);
    m.movementType = QString::fromLatin1(type);
    m.qtyDelta = qty;
    m.occurredAt = QDateTime::fromString(QString::fromLatin1(at), Qt::ISODateWithMs);
    return m;
}

CatalogueItem product(const char* id, const char* name, std::int64_t onHand = 0) {
    CatalogueItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromUtf8(name);
    i.qtyOnHand = onHand;
    i.unitsPerPack = 10;
    i.unitsPerStrip = 10;
    return i;
}

TEST(MovementPageView, BucketsByDayAndSundayWeek) {
    struct Case {
        const char* name;
        ChartGranularity granularity;
        QList<MovementBucket> expected;
    };
    // Tuesday 4 and Sunday 2 November 2025, and a zero-quantity movement,
    // which counts as out.
    const QList<ProductMovement> rows = {move("m3", "2025-11-04T10:00:00.000Z", 5, "purchase_in"),
                                         move("m2", "2025-11-04T09:00:00.000Z", 0),
                                         move("m1", "2025-11-02T08:00:00.000Z", -3)};
    const Case cases[] = {
        {"week", ChartGranularity::week, {{"2025-11-02", "11-02", 5, 3}}},
        {"day",
         ChartGranularity::day,
         {{"2025-11-02", "11-02", 0, 3}, {"2025-11-04", "11-04", 5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(movement_view::bucketsOf(rows, c.granularity), c.expected);
    }
    // Saturday 8 November still falls in the week of Sunday 2; Sunday 9
    // starts the next.
    const auto weeks = movement_view::bucketsOf(
        {move("a", "2025-11-09T08:00:00.000Z", 1), move("b", "2025-11-08T23:59:00.000Z", 1)},
        ChartGranularity::week);
    ASSERT_EQ(weeks.size(), 2);
    EXPECT_EQ(weeks[0].key, QStringLiteral("2025-11-02"));
    EXPECT_EQ(weeks[1].key, QStringLiteral("2025-11-09"));
}

TEST(MovementPageView, LedgerRowsNoteAndPaperParts) {
    ProductLedger ledger;
    for (int i = 0; i < ProductLedger::kRowLimit; ++i)
        ledger.rows.append(move("m", "2025-11-05T10:00:00.000Z", 1, "opening"));
    ledger.totalRows = 450;
    ProductMovement zero = move("z", "2025-11-05T09:00:00.000Z", 0, "adjustment_out");
    ProductMovement part = move("p", "2025-11-05T08:00:00.000Z", 25, "purchase_in");
    part.docNo = QStringLiteral("PUR-T1-000007");
    part.invoiceId = QStringLiteral("inv-7");
    part.partyName = QStringLiteral("مذخر الرافدين");
    part.warehouseName = QStringLiteral("الرئيسي");
    part.supplierDocNo = QStringLiteral("RF-2291");
    part.supplierDocPart = 2;
    part.supplierDocParts = 3;
    part.balanceAfter = -15;
    ledger.rows[0] = zero;
    ledger.rows[1] = part;
    const MovementDetailView d =
        movement_view::detailOf(product("p1", "Amoxil"), ledger, ChartGranularity::day);

    EXPECT_EQ(d.ledgerTitle, QStringLiteral("سجل الحركات (450)"));
    EXPECT_EQ(d.rows.size(), 300);
    EXPECT_EQ(d.note, QStringLiteral("تُعرض آخر 300 حركة من 450."));

    // A zero quantity is out, on the orange side; a zero has no sign.
    EXPECT_FALSE(d.rows[0].in);
    EXPECT_EQ(d.rows[0].qty, QStringLiteral("0"));
    EXPECT_EQ(d.rows[0].type, QStringLiteral("تعديل نقص"));

    const MovementRowView& p = d.rows[1];
    EXPECT_TRUE(p.in);
    EXPECT_EQ(p.qty, QStringLiteral("+2+5"));
    EXPECT_EQ(p.docPart, QStringLiteral("RF-2291 — الجزء 2 من 3"));
    EXPECT_EQ(p.invoiceId, QStringLiteral("inv-7"));
    EXPECT_EQ(p.balance, QStringLiteral("\u22121+5"));
    EXPECT_EQ(p.date, QStringLiteral("5/11/2025"));

    // An opening (as transfers, waste and counts) names no document.
    const MovementRowView& opening = d.rows[2];
    EXPECT_EQ(opening.docNo, QStringLiteral("—"));
    EXPECT_EQ(opening.party, QStringLiteral("—"));
    EXPECT_EQ(opening.warehouse, QStringLiteral("—"));
    EXPECT_TRUE(opening.docPart.isEmpty());
    EXPECT_FALSE(opening.invoiceId);

    // All rows listed: no note; one part alone: no part line.
    ProductLedger few;
    part.supplierDocParts = 1;
    few.rows = {part};
    few.totalRows = 1;
    const MovementDetailView shortList =
        movement_view::detailOf(product("p1", "Amoxil"), few, ChartGranularity::day);
    EXPECT_TRUE(shortList.note.isEmpty());
    EXPECT_TRUE(shortList.rows[0].docPart.isEmpty());
}

TEST(MovementPageView, FiguresWithAndWithoutMovements) {
    const CatalogueItem item = product("p1", "Amoxil", 35);
    const MovementDetailView none =
        movement_view::detailOf(item, ProductLedger::empty(), ChartGranularity::day);
    ASSERT_EQ(none.stats.size(), 4);
    EXPECT_EQ(none.stats[0].value, QStringLiteral("0"));
    EXPECT_EQ(none.stats[1].value, QStringLiteral("0"));
    // The catalogue's on hand, not a ledger balance.
    EXPECT_EQ(none.stats[2].value, QStringLiteral("3+5"));
    EXPECT_EQ(none.stats[3].value, QStringLiteral("—"));
    EXPECT_TRUE(none.buckets.isEmpty());
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.ledgerTitle, QStringLiteral("سجل الحركات (0)"));

    ProductLedger ledger;
    ledger.rows = {move("m", "2025-11-05T10:00:00.000Z", -2)};
    ledger.totalRows = 1;
    ledger.totalIn = 1200;
    ledger.totalOut = 2;
    const MovementDetailView some = movement_view::detailOf(item, ledger, ChartGranularity::day);
    EXPECT_EQ(some.stats[0].value, QStringLiteral("1,200"));
    EXPECT_EQ(some.stats[3].value, QStringLiteral("05 تشرين٢"));

    const struct {
        QDate day;
        const char* text;
    } months[] = {{QDate(2026, 1, 9), "09 كانون٢"},
                  {QDate(2026, 12, 31), "31 كانون١"},
                  {QDate(2026, 10, 1), "01 تشرين١"}};
    for (const auto& m : months)
        EXPECT_EQ(movement_view::shortDate(m.day), QString::fromUtf8(m.text));
}

// The page files a movement under the day of its stored (UTC) instant: at
// UTC+3, 01:00 local on 1 April is 31 March, in the row, the bucket and the
// last movement, while the dialog shows the invoice's local day.
TEST(MovementPageView, DatesAreTheStoredUtcDayWhileTheDialogShowsTheLocalDay) {
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Baghdad");
    tzset();
    ProductLedger ledger;
    ledger.rows = {move("m", "2025-03-31T22:00:00.000Z", -1)};
    ledger.totalRows = 1;
    const MovementDetailView d =
        movement_view::detailOf(product("p1", "Amoxil"), ledger, ChartGranularity::day);
    EXPECT_EQ(d.rows[0].date, QStringLiteral("31/3/2025"));
    ASSERT_EQ(d.buckets.size(), 1);
    EXPECT_EQ(d.buckets[0].key, QStringLiteral("2025-03-31"));
    EXPECT_EQ(d.stats[3].value, QStringLiteral("31 آذار"));

    ReceiptData data;
    data.docNo = QStringLiteral("INV-T1-000001");
    data.occurredAt = ledger.rows[0].occurredAt;
    const MovementInvoiceView v = movement_invoice_view::of(data, false, std::nullopt, false);
    EXPECT_EQ(v.date, QStringLiteral("1/4/2025"));
    qputenv("TZ", savedTz);
    tzset();
}

TEST(MovementPageView, ListNetsScanSetAndShownProduct) {
    const CatalogueList catalogue = QList<CatalogueItem>{
        product("p1", "Amoxil"), product("p2", "Brufen"), product("p3", "Cetal")};
    QMap<QString, MovementListEntry> net;
    net.insert(QStringLiteral("p2"), {0});
    net.insert(QStringLiteral("p3"), {-12});

    MovementSources sources;
    sources.catalogue = catalogue;
    sources.net = net;
    MovementInput input;
    MovementView v = movement_view::of(sources, input);
    ASSERT_EQ(v.list.size(), 3);
    EXPECT_EQ(v.list[0].key, QStringLiteral("movement-item-p1"));
    // No entry and an entry that cancels out both read "+0" in green; a net
    // below zero reads its minus sign before the digits.
    EXPECT_EQ(v.list[0].net, QStringLiteral("\u2066+0\u2069"));
    EXPECT_FALSE(v.list[0].netOut);
    EXPECT_EQ(v.list[1].net, QStringLiteral("\u2066+0\u2069"));
    EXPECT_FALSE(v.list[1].netOut);
    EXPECT_EQ(v.list[2].net, QStringLiteral("\u2066\u221212\u2069"));
    EXPECT_TRUE(v.list[2].netOut);

    // A search that narrows to others still shows the catalogue's first.
    input.search = QStringLiteral("  CET ");
    v = movement_view::of(sources, input);
    ASSERT_EQ(v.list.size(), 1);
    EXPECT_EQ(v.list[0].id, QStringLiteral("p3"));
    EXPECT_EQ(v.shownId, QStringLiteral("p1"));
    input.selectedId = QStringLiteral("p2");
    EXPECT_EQ(movement_view::of(sources, input).shownId, QStringLiteral("p2"));
    // A selection that left the catalogue falls back to the first.
    input.selectedId = QStringLiteral("gone");
    EXPECT_EQ(movement_view::of(sources, input).shownId, QStringLiteral("p1"));

    // A scan's set lists its products in catalogue order, whatever the text.
    input.scanMatch = QStringList{QStringLiteral("p3"), QStringLiteral("p1")};
    input.search = QStringLiteral("6221000");
    v = movement_view::of(sources, input);
    ASSERT_EQ(v.list.size(), 2);
    EXPECT_EQ(v.list[0].id, QStringLiteral("p1"));
    EXPECT_EQ(v.list[1].id, QStringLiteral("p3"));
    input.scanMatch = QStringList{};
    EXPECT_TRUE(movement_view::of(sources, input).list.isEmpty());

    // An empty catalogue shows nothing but its block; loading the first time.
    MovementSources empty;
    empty.loading = true;
    v = movement_view::of(empty, MovementInput{});
    EXPECT_TRUE(v.catalogueEmpty);
    EXPECT_TRUE(v.loading);
    EXPECT_FALSE(v.detail);
}

TEST(MovementInvoiceView, QuantityLabels) {
    struct Case {
        std::int64_t pieces;
        std::optional<std::int64_t> factor;
        std::optional<QString> unit;
        const char* expected;
    };
    const Case cases[] = {
        {30, 10, QStringLiteral("علبة"), "3 علبة"},
        {25, 10, QStringLiteral("علبة"), "25/10 علبة"},
        {1500, 10, std::nullopt, "1,500"},
        {30, std::nullopt, QStringLiteral("علبة"), "30"},
    };
    for (const Case& c : cases) {
        ReceiptLine line;
        line.quantity = c.pieces;
        line.unitFactor = c.factor;
        line.unitName = c.unit;
        EXPECT_EQ(movement_invoice_view::quantityOf(line), QString::fromUtf8(c.expected))
            << c.expected;
    }
}

TEST(MovementInvoiceView, WordingTotalsAndTheReturnAction) {
    ReceiptData data;
    data.docNo = QStringLiteral("INV-T1-000004");
    data.occurredAt = QDateTime(QDate(2025, 11, 5), QTime(9, 0), Qt::UTC);
    data.subtotalIqd = 6500;
    data.discountIqd = 500;
    data.totalIqd = 6000;
    ReceiptLine line;
    line.productName = QStringLiteral("Amoxil");
    line.quantity = 2;
    line.unitPriceIqd = 3250;
    line.lineTotalIqd = 6500;
    data.lines = {line};
    ReceiptRow sale;
    sale.id = QStringLiteral("inv-4");
    sale.soldPieces = 2;

    MovementInvoiceView v = movement_invoice_view::of(data, false, sale, true);
    EXPECT_EQ(v.subtitle, QStringLiteral("بيع"));
    EXPECT_EQ(v.partyLabel, QStringLiteral("اسم الزبون"));
    EXPECT_EQ(v.party, QStringLiteral("—"));
    EXPECT_EQ(v.discount, QStringLiteral("\u2066\u2212500\u2069"));
    EXPECT_EQ(v.total, QStringLiteral("\u20666,000\u2069 د.ع"));
    EXPECT_TRUE(v.canReturn);
    ASSERT_EQ(v.lines.size(), 1);
    EXPECT_EQ(v.lines[0].qty, QStringLiteral("2"));

    // No discount: two total lines; no right, no row or fully returned: no
    // action.
    data.discountIqd = 0;
    EXPECT_FALSE(movement_invoice_view::of(data, false, sale, true).discount);
    EXPECT_FALSE(movement_invoice_view::of(data, false, sale, false).canReturn);
    EXPECT_FALSE(movement_invoice_view::of(data, false, std::nullopt, true).canReturn);
    ReceiptRow returned = sale;
    returned.returnedPieces = 2;
    EXPECT_FALSE(movement_invoice_view::of(data, false, returned, true).canReturn);

    // Only a purchase reads as one; returns of either side read as a sale
    // and are never returned again.
    const struct {
        const char* type;
        const char* subtitle;
        const char* label;
    } kinds[] = {{"purchase", "شراء", "اسم المذخر"},
                 {"sale_return", "بيع", "اسم الزبون"},
                 {"purchase_return", "بيع", "اسم الزبون"}};
    for (const auto& k : kinds) {
        data.docType = QString::fromLatin1(k.type);
        ReceiptRow row = sale;
        row.docType = data.docType;
        const MovementInvoiceView kind = movement_invoice_view::of(data, false, row, true);
        EXPECT_EQ(kind.subtitle, QString::fromUtf8(k.subtitle)) << k.type;
        EXPECT_EQ(kind.partyLabel, QString::fromUtf8(k.label)) << k.type;
        EXPECT_FALSE(kind.canReturn) << k.type;
    }

    const MovementInvoiceView loading = movement_invoice_view::of(std::nullopt, true, sale, true);
    EXPECT_TRUE(loading.loading);
    EXPECT_FALSE(loading.failed);
    const MovementInvoiceView failed = movement_invoice_view::of(std::nullopt, false, sale, true);
    EXPECT_TRUE(failed.failed);
    EXPECT_FALSE(failed.canReturn);
}

}  // namespace
}  // namespace velora
