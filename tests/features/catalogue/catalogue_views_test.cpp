// The figures and rules behind the catalogue screens.
#include <gtest/gtest.h>

#include "domain/common/iqd.h"
#include "features/catalogue/application/catalogue_admin_view.h"
#include "features/catalogue/application/materials_view.h"
#include "features/catalogue/application/product_sheet_figures.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/picker_item.h"
#include "kit/catalogue/storage_badge.h"
#include "support/print_to.h"

namespace velora {
namespace {

// Builds an item whose stock level is worked out from qty and low, so both belong in the call:
// changing qtyOnHand afterwards would leave stockLevel stale. With the default threshold of 5, 0
// is out, 3 is low and 9 is high.
CatalogueItem item(QString id, QString name, std::int64_t qty, std::int64_t low = 5,
                   std::int64_t price = 1000, std::int64_t perStrip = 1, std::int64_t perPack = 1) {
    CatalogueItem i;
    i.id = std::move(id);
    i.name = std::move(name);
    i.qtyOnHand = qty;
    i.lowStockUnits = low;
    i.stockLevel = stock_level::of(qty, low);
    i.defaultPriceIqd = price;
    i.unitsPerStrip = perStrip;
    i.unitsPerPack = perPack;
    return i;
}

TEST(MaterialsView, StockValueRoundsAtTheStripPrice) {
    struct Case {
        std::int64_t qty, price, perStrip, value;
    };
    // The price is for a strip, so the value is qty × price / perStrip, rounded to the nearest: 7
    // × 1000 / 3 = 2333.3 gives 2333 and 8 × 1000 / 3 = 2666.7 gives 2667. A strip size of 0
    // counts as 1, and negative stock gives a negative value.
    for (const Case& c : {Case{7, 1000, 3, 2333}, Case{7, 1000, 0, 7000}, Case{8, 1000, 3, 2667},
                          Case{0, 1000, 3, 0}, Case{-4, 1000, 3, -1333}}) {
        EXPECT_EQ(stockValueOf(item("p", "A", c.qty, 5, c.price, c.perStrip, c.perStrip)), c.value)
            << c.qty << " × " << c.price << " / " << c.perStrip;
    }
}

TEST(MaterialsView, TotalsCountLowButNotOutAndWholeStrips) {
    const CatalogueList three{item("a", "A", 10), item("b", "B", 0), item("c", "C", 3)};
    const MaterialsTotals totals = totalsOf(three);
    EXPECT_EQ(totals.count, 3);
    EXPECT_EQ(totals.low, 1);
    // 10 and 3 pieces at 1000 each; the item with no stock adds nothing.
    EXPECT_EQ(totals.value, 13000);

    // 7 pieces at 3 a strip (a box of 6): 2 whole strips. A box that is not a
    // whole number of strips falls back to one level: every piece counts.
    const CatalogueList packs{item("a", "A", 7, 5, 1000, 3, 6), item("b", "B", 7, 5, 1000, 3, 7)};
    const MaterialsTotals packed = totalsOf(packs);
    EXPECT_EQ(packed.units, 2 + 7);
    // The fallback touches the units only; both items are still valued by the strip. Each value is
    // rounded before adding: 2333 + 2333 = 4666, where rounding the sum of 4666.7 would give 4667.
    EXPECT_EQ(packed.value, 2333 * 2);
}

TEST(MaterialsView, SearchRanksNamePrefixesFirstAndOtherSortsIgnoreRank) {
    CatalogueList list{item("1", "Co-Amoxiclav", 5), item("2", "Amoxil", 50),
                       item("3", "Panadol", 9), item("4", "Amoxicillin", 20)};
    MaterialsQuery query;
    query.search = QStringLiteral("  AMOX ");
    // visibleRows returns positions in the list, not ids. They are turned into ids here so that
    // the expectations can be read without counting rows.
    auto ids = [&list](const std::vector<int>& rows) {
        QStringList out;
        for (int r : rows)
            out.append(list[r].id);
        return out;
    };
    // The search is trimmed and ignores case. Amoxicillin and Amoxil start with the text and go
    // first, in name order; Co-Amoxiclav has it only further in and comes last.
    EXPECT_EQ(ids(visibleRows(list, query)), (QStringList{"4", "2", "1"}));
    query.sort = MaterialSort::qty;
    EXPECT_EQ(ids(visibleRows(list, query)), (QStringList{"2", "4", "1"}));

    // A scan filter ignores the text; the status filter narrows further.
    query.sort = MaterialSort::name;
    // The search still holds AMOX at this point, yet Panadol is let through, which is how the test
    // sees that the text is ignored during a scan.
    query.scanFilter = QSet<QString>{"3", "1"};
    EXPECT_EQ(ids(visibleRows(list, query)), (QStringList{"1", "3"}));
    query.scanFilter.reset();
    query.search.clear();
    query.status = StockLevel::high;
    // Item 1 has 5 pieces against a threshold of 5, so stock equal to the threshold is not high
    // and it drops out. The rest follow by name.
    EXPECT_EQ(ids(visibleRows(list, query)), (QStringList{"4", "2", "3"}));
}

TEST(MaterialsView, OfferedFormsFollowThePharmacyList) {
    CatalogueItem a = item("a", "A", 1);
    a.dosageForm = DosageForm::bottle;
    CatalogueItem b = item("b", "B", 1);
    b.dosageForm = DosageForm::tablet;
    CatalogueItem c = item("c", "C", 1);
    c.dosageForm = DosageForm::gel;
    // The pharmacy's list has bottle before tablet and no gel. Forms in use therefore come in that
    // order first, and one the list lacks is added at the end; tablet is used by two of the items
    // passed in but offered once.
    const FormCatalogue pharmacy(
        {FormEntry{DosageForm::bottle, {}, true}, FormEntry{DosageForm::tablet, {}, true}});
    EXPECT_EQ(offeredForms(CatalogueList{a, b, c, b}, pharmacy),
              (QList<DosageForm>{DosageForm::bottle, DosageForm::tablet, DosageForm::gel}));
}

TEST(CategoryAdmin, GridColumnsByWidthAndLayout) {
    struct Case {
        qreal width;
        bool wide;
        int columns;
        qreal tile;
    };
    // Tiles share what is left after gaps of 12 between columns: (700 - 3 × 12) / 4 = 166, and
    // (700 - 12) / 2 = 344 in the wide layout. A width of 100 still gives one column, and 5000
    // stops at eight, with 7 × 12 = 84 for gaps.
    for (const Case& c :
         {Case{700, false, 4, 166}, Case{700, true, 2, 344}, Case{712, false, 4, 169},
          Case{100, false, 1, 100}, Case{5000, false, 8, (5000 - 84) / 8.0}}) {
        const CategoryGrid g = categoryGrid(c.width, c.wide);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(g.tileWidth, c.tile) << c.width;
    }
}

TEST(CategoryAdmin, ColourTexts) {
    const QColor brand = QColor::fromRgba(0xFF0087B7);
    struct Case {
        std::optional<QString> hex;
        QColor colour;
    };
    // The # is optional, outer spaces are dropped and either letter case is read. Five digits, a
    // letter beyond F or no value at all fall back to the brand colour, so a tile has a colour to
    // draw with.
    for (const Case& c :
         {Case{QString("#7a5cd0"), QColor(0x7A, 0x5C, 0xD0)},
          Case{QString("7A5CD0"), QColor(0x7A, 0x5C, 0xD0)},
          Case{QString(" #123456 "), QColor(0x12, 0x34, 0x56)}, Case{QString("#12345"), brand},
          Case{QString("#12345G"), brand}, Case{std::nullopt, brand}}) {
        EXPECT_EQ(category_look::colourOf(c.hex), c.colour) << c.hex.value_or("none").toStdString();
    }
    // Written in capitals with two digits per channel, so a blue of 5 becomes 05.
    EXPECT_EQ(category_look::hexOf(QColor(0x12, 0xAB, 0x05)), QStringLiteral("#12AB05"));
    // Unlike colourOf, readHex gives no value for a bad text, so a caller can tell bad input from
    // a brand colour that was really chosen.
    EXPECT_FALSE(category_look::readHex(QString("#12345")));
}

// The two functions are kept apart: shownCategories applies the search, while detailCategory works
// from the full list and takes no search text. A search that finds nothing therefore leaves the
// detail where it was.
TEST(CategoryAdmin, SearchKeepsTheDetail) {
    const QList<CategorySummary> all{{"c1", "Antibiotics", 3, {}, {}, {}},
                                     {"c2", "مسكنات", 2, {}, {}, {}}};
    // The text is trimmed, ignores case and may match in the middle of a name.
    EXPECT_EQ(shownCategories(all, QStringLiteral(" BIOT ")).size(), 1);
    EXPECT_TRUE(shownCategories(all, QStringLiteral("zzz")).isEmpty());
    EXPECT_EQ(detailCategory(all, QString("c2"))->id, QStringLiteral("c2"));
    // A chosen category that left the list falls back to the first.
    EXPECT_EQ(detailCategory(all, QString("gone"))->id, QStringLiteral("c1"));
    EXPECT_FALSE(detailCategory({}, std::nullopt));
}

TEST(AliasManager, ShowsFortyOfMoreWithAliasedFirst) {
    QList<GenericAliases> all;
    for (int i = 0; i < 55; ++i) {
        GenericAliases g;
        // Two digits with a leading zero, so that sorting as text keeps the order of the numbers.
        g.generic = QStringLiteral("Generic %1").arg(i, 2, 10, QLatin1Char('0'));
        // By name, number 50 would fall behind the first 40 and be cut off. It can head the list
        // only because generics with an alias are put first.
        if (i == 50)
            g.aliases = {QStringLiteral("GS")};
        all.append(g);
    }
    const AliasListing listing = aliasListing(all, {});
    EXPECT_EQ(listing.shown.size(), 40);
    // kept counts the matches before the cut to 40, and the line below the list is made from both
    // numbers.
    EXPECT_EQ(listing.kept, 55);
    EXPECT_EQ(listing.shown.first().generic, QStringLiteral("Generic 50"));
    EXPECT_EQ(listing.moreLine(), QStringLiteral("تظهر 40 من 55 — ابحث لتجد غيرها."));
    // Found through its alias GS, in lower case, since the generic name does not contain the text.
    // One match fits the list, so there is no further line.
    const AliasListing byAlias = aliasListing(all, QStringLiteral("gs"));
    ASSERT_EQ(byAlias.shown.size(), 1);
    EXPECT_TRUE(byAlias.moreLine().isEmpty());
}

TEST(FormManager, EditsKeepEveryFormOnce) {
    QList<FormEntry> list = form_list::restored();
    ASSERT_EQ(list.size(), 22);
    EXPECT_EQ(form_list::activeCount(list), 18);
    // The first form moves down one place. The result is a new list, so it has to be assigned
    // back.
    list = form_list::moved(list, 0, 1);
    EXPECT_EQ(list[1].form, DosageForm::tablet);
    // A target outside 0 to 21 returns the list unchanged, so pressing up on the first row or down
    // on the last cannot lose an entry.
    EXPECT_EQ(form_list::moved(list, 0, -1), list);
    EXPECT_EQ(form_list::moved(list, 21, 22), list);
    // Toggling changes a form's visibility but not its place, so walking by index stays correct
    // while the list is replaced inside the loop.
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].active)
            list = form_list::toggled(list, i);
    }
    EXPECT_EQ(form_list::activeCount(list), 0);
    EXPECT_TRUE(form_list::countNote(list).startsWith(QStringLiteral("المعروضة 0 من 22.")));
    // The edits above were made on copies, so the restored list still equals the built-in one.
    EXPECT_EQ(form_list::restored(), FormCatalogue::builtIn().entries());
}

TEST(ProductSheetFigures, GaugeAgainstTwiceTheThreshold) {
    struct Case {
        std::int64_t qty, low;
        std::optional<int> percent;
    };
    // The full gauge is twice the threshold: 10 / 20 is 50 percent and 1 / 16 = 6.25 shows as 6.
    // Anything above stays at 100, negative stock at 0, and a threshold of 0 gives no ratio since
    // there is nothing to divide by.
    for (const Case& c : {Case{10, 10, 50}, Case{25, 10, 100}, Case{0, 10, 0}, Case{-5, 10, 0},
                          Case{1, 8, 6}, Case{50, 0, std::nullopt}}) {
        const auto ratio = sheet_figures::gaugeRatio(c.qty, c.low);
        // Both sides must agree on having a value before either is read, because dereferencing an
        // empty optional is undefined.
        ASSERT_EQ(ratio.has_value(), c.percent.has_value()) << c.qty << "/" << c.low;
        if (ratio) {
            EXPECT_EQ(sheet_figures::gaugePercent(*ratio), *c.percent) << c.qty << "/" << c.low;
        }
    }
}

TEST(ProductSheetFigures, SparklinePutsTheOldestRightAndScalesFromOne) {
    // The margin is 6 on the sides and the bottom, and the highest value sits at 14. In a width of
    // 212 the points are 100 apart, from 206 back to 6; in a height of 92 the baseline is 86 and
    // the curve has 72 to rise, so 5 of 10 stands at 86 - 36 = 50.
    const auto points = sheet_figures::sparklinePoints({0, 5, 10}, 212, 92);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0], QPointF(206, 86));
    EXPECT_EQ(points[1], QPointF(106, 86 - 0.5 * 72));
    EXPECT_EQ(points[2], QPointF(6, 14));
    // All zero or negative: the scale is 1, a negative value below the baseline.
    const auto flat = sheet_figures::sparklinePoints({0, -2}, 100, 92);
    EXPECT_EQ(flat[0].y(), 86);
    EXPECT_EQ(flat[1].y(), 86 + 2 * 72);
    // One point makes no line, so the result is empty.
    EXPECT_TRUE(sheet_figures::sparklinePoints({4}, 100, 92).isEmpty());
    EXPECT_EQ(sheet_figures::sparklineGuides(92), (QList<qreal>{26, 46, 66}));

    ProductLedger ledger;
    for (int i = 0; i < 20; ++i) {
        ProductMovement m;
        m.balanceAfter = 100 - i;  // newest first
        // The whole-number division puts two movements on each day, counting back from 20 March.
        m.occurredAt = QDateTime(QDate(2026, 3, 20 - i / 2), QTime(8, 0), Qt::UTC);
        ledger.rows.append(m);
    }
    // Takes the 14 newest movements and turns them oldest first. The first is i = 13, with a
    // balance of 100 - 13 = 87 on day 20 - 13 / 2 = 14; the last is the newest, with 100.
    const auto series = sheet_figures::balanceSeries(ledger);
    ASSERT_EQ(series.size(), 14);
    EXPECT_EQ(series.first().second, 87);
    EXPECT_EQ(series.last().second, 100);
    EXPECT_EQ(sheet_figures::dayText(series.first().first), QStringLiteral("14/03/2026"));
}

TEST(ProductSheetFigures, SplitNetAndMovementTexts) {
    // With nothing in and nothing out there is no total to divide by, so both shares are 0.
    EXPECT_EQ(sheet_figures::splitFractions(0, 0), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(sheet_figures::splitFractions(30, 10), (std::pair<double, double>{0.75, 0.25}));
    EXPECT_EQ(sheet_figures::netText(0, 0), QStringLiteral("+0"));
    EXPECT_EQ(sheet_figures::netText(3, 10), QStringLiteral("-7"));
    // Only amounts above zero get a plus, so 0 carries the minus sign. It is the typographic minus
    // U+2212, while netText uses a plain hyphen.
    EXPECT_EQ(sheet_figures::movementQty(0), QStringLiteral("\u22120"));
    EXPECT_EQ(sheet_figures::movementQty(12), QStringLiteral("+12"));
    ProductMovement m;
    // Half an hour before midnight in UTC, so converting to a zone ahead of it would turn the line
    // below into 06/03.
    m.occurredAt = QDateTime::fromString("2026-03-05T23:30:00.000Z", Qt::ISODateWithMs);
    m.warehouseName = QStringLiteral("المخزن");
    EXPECT_EQ(sheet_figures::movementTitle(m), QStringLiteral("المخزن"));
    EXPECT_EQ(sheet_figures::movementLine(m), QStringLiteral("05/03/2026"));
    m.docNo = QStringLiteral("S-1");
    m.partyName = QStringLiteral("أحمد");
    // The title takes the party first, then the warehouse, then a dash when there is neither. The
    // document number goes into the line beneath, after the date.
    EXPECT_EQ(sheet_figures::movementTitle(m), QStringLiteral("أحمد"));
    EXPECT_EQ(sheet_figures::movementLine(m), QStringLiteral("05/03/2026 · S-1"));
    EXPECT_EQ(sheet_figures::movementTitle(ProductMovement{}), QStringLiteral("—"));
}

TEST(PickerTiles, TextsWithAndWithoutPackAndCost) {
    PickerItem plain;
    plain.onHand = 25;
    plain.costIqd = 1500;
    EXPECT_EQ(picker_text::stockCount(plain), QStringLiteral("25"));
    // The expected amount comes from the shared formatter, so these checks do not depend on how
    // digits are grouped.
    const QString amount = Iqd::format(1500);
    EXPECT_EQ(picker_text::cardPrice(plain), amount);
    EXPECT_EQ(picker_text::rowSubtitle(plain),
              QStringLiteral("سعر الشراء ") + amount + QStringLiteral(" د.ع"));

    PickerItem packed = plain;
    packed.pack = PackConfig(DosageForm::tablet, 3, 10);
    const QString box = packed.pack->nameOf(PackLevel::box);
    EXPECT_EQ(packed.costUnit(), box);
    // 25 pieces split by ten: two whole and five loose, joined with a plus. Without a pack the
    // same stock is the bare 25.
    EXPECT_EQ(picker_text::stockCount(packed), QStringLiteral("2+5"));
    EXPECT_EQ(picker_text::cardPrice(packed), amount + QStringLiteral(" / ") + box);
    EXPECT_EQ(picker_text::rowSubtitle(packed), QStringLiteral("سعر شراء ال") + box +
                                                    QStringLiteral(" ") + amount +
                                                    QStringLiteral(" د.ع"));
    // A suggested quantity goes in front of the price in the subtitle, worded by the pack when
    // there is one and as a plain number of units when there is not, as the last case shows.
    packed.suggestedQty = 12;
    EXPECT_EQ(picker_text::cardSuggestion(packed), QStringLiteral("+12"));
    EXPECT_TRUE(picker_text::rowSubtitle(packed).startsWith(
        QStringLiteral("يُقترح ") + packed.pack->formatStock(12) + QStringLiteral(" · ")));

    PickerItem none;
    EXPECT_EQ(picker_text::cardPrice(none), QStringLiteral("—"));
    EXPECT_EQ(picker_text::rowSubtitle(none), QStringLiteral("سعر الشراء —"));
    none.suggestedQty = 4;
    EXPECT_EQ(picker_text::rowSubtitle(none), QStringLiteral("يُقترح 4 وحدة · سعر الشراء —"));
}

TEST(FormGlyphs, BuiltOnceAndCircleForFormsWithoutADrawing) {
    EXPECT_EQ(FormGlyph::bodyFor(DosageForm::gel), FormGlyph::bodyFor(DosageForm::device));
    EXPECT_TRUE(FormGlyph::bodyFor(DosageForm::gel).startsWith("<circle"));
    EXPECT_NE(FormGlyph::bodyFor(DosageForm::tablet), FormGlyph::bodyFor(DosageForm::gel));
    const QByteArray doc = FormGlyph::documentFor(DosageForm::bottle);
    EXPECT_TRUE(doc.contains("viewBox=\"0 0 64 64\""));
    // Read after the bottle document was first asked for, so it is already in the cache and a
    // second request must not add to it.
    const int before = FormGlyph::cachedDocumentCount();
    FormGlyph::documentFor(DosageForm::bottle);
    EXPECT_EQ(FormGlyph::cachedDocumentCount(), before);
    // Tinted whole: every inked pixel takes the colour.
    const QImage image = FormGlyph::pixmap(DosageForm::tablet, 256, QColor(0xC0, 0x39, 0x2B))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Faint edge pixels are skipped: at low alpha, premultiplied storage keeps too little
            // of the colour for a comparison within 3.
            if (c.alpha() > 200) {
                ++inked;
                // Premultiplied storage rounds a channel by a step or two.
                EXPECT_NEAR(c.red(), 0xC0, 3);
                EXPECT_NEAR(c.green(), 0x39, 3);
                EXPECT_NEAR(c.blue(), 0x2B, 3);
            }
        }
    }
    // Without this a blank picture would pass, since the loop would have compared nothing.
    EXPECT_GT(inked, 0);
    EXPECT_FALSE(StorageBadge::shows(StorageCondition::cool));
    EXPECT_TRUE(StorageBadge::shows(StorageCondition::frozen));
}

}  // namespace
}  // namespace velora
