// The damaged page's view: the figures over approved records, the rows and
// their review facts, the filters and empty states, the losses breakdown,
// and the report dialog's quantity arithmetic.

#include "features/inventory/application/damaged_page_view.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// The derived texts all carry the id, so one short id gives a record its own document number,
// product name and batch number to search for or read back. Expiry date, reviewer and self-review
// stay unset; tests that need them fill them in afterwards.
WasteRecord wasteRecord(const char* id, WasteStatus status, WasteReason reason,
                        std::int64_t quantity, std::int64_t cost) {
    WasteRecord r;
    r.id = QString::fromLatin1(id);
    r.docNo = QStringLiteral("WST-") + r.id;
    r.productName = QStringLiteral("Item ") + r.id;
    r.batchNumber = QStringLiteral("L-") + r.id;
    r.quantity = quantity;
    r.unitCostIqd = cost;
    r.reason = reason;
    r.status = status;
    r.reporterId = QStringLiteral("u1");
    r.reporterName = QStringLiteral("سارة");
    return r;
}

// Looks a figure up by its visible label, decoded as UTF-8 because the labels are Arabic. An
// absent label yields "?", which matches no expected figure, so the comparison fails with a
// readable value.
QString damagedStat(const DamagedView& v, const char* label) {
    for (const DamagedStat& s : v.stats) {
        if (s.label == QString::fromUtf8(label))
            return s.value;
    }
    return QStringLiteral("?");
}

// A box here is 3 strips of 10 tablets, so 30 pieces. The on-hand amounts in the tests below are
// picked around those two sizes.
WasteCandidate tablets(std::int64_t onHand) {
    WasteCandidate c;
    c.batchId = QStringLiteral("b1");
    c.batchNumber = QStringLiteral("A-1");
    c.pack = PackConfig(DosageForm::tablet, 3, 10);
    c.onHand = onHand;
    c.unitCostIqd = 100;
    return c;
}

TEST(DamagedViewTest, FiguresCountApprovedLossesAndEveryRecordBeforeFilters) {
    DamagedSources s;
    // Only the approved records make up the losses: 4 + 2 = 6 units, and 4 × 250 + 2 × 500 =
    // 2,000. The large pending and rejected values would show at once if they leaked into the sum.
    s.records = {wasteRecord("a", WasteStatus::approved, WasteReason::breakage, 4, 250),
                 wasteRecord("p", WasteStatus::pending, WasteReason::expired, 10, 1000),
                 wasteRecord("r", WasteStatus::rejected, WasteReason::recall, 7, 1000),
                 wasteRecord("b", WasteStatus::approved, WasteReason::expired, 2, 500)};
    DamagedInput in;
    // The filter keeps a single row, yet the record count must still be 4, which proves the
    // figures are taken before filtering.
    in.status = WasteStatus::rejected;
    const DamagedView v = damaged_view::of(s, in);
    EXPECT_EQ(damagedStat(v, "عدد السجلات"), QStringLiteral("4"));
    EXPECT_EQ(damagedStat(v, "الوحدات التالفة"), QStringLiteral("6"));
    EXPECT_EQ(damagedStat(v, "قيمة الخسارة"), QStringLiteral("2,000"));
    EXPECT_EQ(damagedStat(v, "بانتظار الموافقة"), QStringLiteral("1"));
    // Tones are read by position while values are read by label, so reordering the figures breaks
    // these lines even if every value stays right.
    EXPECT_EQ(v.stats[2].tone, Tone::warn);
    EXPECT_EQ(v.stats[3].tone, Tone::warn);
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_EQ(v.rows[0].recordId, QStringLiteral("r"));

    // A lone pending record has cost nothing yet, so the loss is 0 and its tone falls back to
    // plain.
    const DamagedView none = damaged_view::of(
        {{wasteRecord("p", WasteStatus::pending, WasteReason::expired, 1, 1)}}, {});
    EXPECT_EQ(none.stats[2].tone, Tone::plain);
    EXPECT_EQ(damagedStat(none, "قيمة الخسارة"), QStringLiteral("0"));
}

TEST(DamagedViewTest, RowsShowTheReviewActionOrWhoActed) {
    WasteRecord pending = wasteRecord("p", WasteStatus::pending, WasteReason::expired, 3, 100);
    pending.expiryDate = QDate(2026, 5, 31);
    // Copied after the expiry date is set, so the two pending rows differ only in id and in the
    // missing reporter name.
    WasteRecord nameless = pending;
    nameless.id = QStringLiteral("n");
    nameless.reporterName.reset();
    WasteRecord rejected = wasteRecord("r", WasteStatus::rejected, WasteReason::recall, 3, 100);
    rejected.reviewerName = QStringLiteral("علي");
    WasteRecord self = wasteRecord("s", WasteStatus::approved, WasteReason::breakage, 3, 100);
    self.reviewerName = QStringLiteral("سارة");
    self.selfReviewed = true;
    // All flags start true and the same object is changed step by step below, so the order of the
    // steps matters.
    DamagedSources s{{pending, nameless, rejected, self}, true, true, true};

    DamagedView v = damaged_view::of(s, {});
    // Stops the test on a wrong count, since the lines below index into the rows.
    ASSERT_EQ(v.rows.size(), 4);
    // The expiry date is shown as month and year only, between the batch and the document number.
    EXPECT_EQ(v.rows[0].detail, QStringLiteral("دفعة L-p · 05/2026 · WST-p"));
    EXPECT_TRUE(v.rows[0].canReview);
    EXPECT_FALSE(v.rows[2].canReview);
    EXPECT_EQ(v.rows[2].reviewedBy, QStringLiteral("راجعه علي"));
    EXPECT_EQ(v.rows[2].reviewNotes, QStringList{QStringLiteral("لم تتحرّك أي وحدة")});
    // A rejected record moved no stock, so its value is not presented as a loss, unlike the
    // approved row after it.
    EXPECT_FALSE(v.rows[2].valueIsLoss);
    EXPECT_EQ(v.rows[3].reviewNotes, QStringList{QStringLiteral("اعتمده مَن سجّله")});
    EXPECT_TRUE(v.rows[3].valueIsLoss);
    EXPECT_FALSE(v.readOnly);

    // The gate closed: nobody reviews, pending rows say who recorded them.
    s.postingOpen = false;
    v = damaged_view::of(s, {});
    EXPECT_FALSE(v.reportEnabled);
    EXPECT_FALSE(v.returnEnabled);
    EXPECT_FALSE(v.rows[0].canReview);
    EXPECT_EQ(v.rows[0].reviewedBy, QStringLiteral("سجّله سارة"));
    // With no reporter name to show, the row falls back to a dash.
    EXPECT_EQ(v.rows[1].reviewedBy, QStringLiteral("—"));

    // Neither right: read only, the gate open or not.
    s.postingOpen = true;
    // The gate is reopened first, so what is refused below comes from the missing rights alone.
    s.canReport = s.canApprove = false;
    v = damaged_view::of(s, {});
    EXPECT_TRUE(v.readOnly);
    EXPECT_FALSE(v.reportEnabled);
    // Returns follow the gate and not these two rights: enabled here without either, disabled
    // above while both were held.
    EXPECT_TRUE(v.returnEnabled);
    EXPECT_FALSE(v.rows[0].canReview);
}

TEST(DamagedViewTest, FiltersAndSearchNarrowTheTableAndSayWhyItIsEmpty) {
    const QList<WasteRecord> records = {
        wasteRecord("a", WasteStatus::approved, WasteReason::breakage, 1, 1),
        wasteRecord("b", WasteStatus::pending, WasteReason::expired, 1, 1)};
    struct Case {
        const char* search;
        std::optional<WasteStatus> status;
        std::optional<WasteReason> reason;
        QStringList ids;
    };
    // Search text is trimmed and ignores case: " wst-B " finds document number WST-b, and "l-a"
    // finds batch L-a. Status and reason must both match, so pending with breakage finds nothing
    // although each occurs on its own.
    const Case cases[] = {
        {"", std::nullopt, std::nullopt, {"a", "b"}},
        {" wst-B ", std::nullopt, std::nullopt, {"b"}},
        {"l-a", std::nullopt, std::nullopt, {"a"}},
        {"", WasteStatus::pending, WasteReason::expired, {"b"}},
        {"", WasteStatus::pending, WasteReason::breakage, {}},
        {"", WasteStatus::rejected, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        const DamagedView v =
            damaged_view::of({records}, {QString::fromUtf8(c.search), c.status, c.reason, {}});
        QStringList ids;
        for (const DamagedRowView& r : v.rows)
            ids.append(r.recordId);
        EXPECT_EQ(ids, c.ids);
        // The empty state is present exactly when no row is left, never alongside rows.
        EXPECT_EQ(v.empty.has_value(), c.ids.isEmpty());
        if (v.empty) {
            EXPECT_EQ(v.empty->title, QStringLiteral("لا سجلات مطابقة"));
        }
    }
    // Having no records at all gets a different title from filters that match none.
    const DamagedView empty = damaged_view::of({}, {});
    ASSERT_TRUE(empty.empty);
    EXPECT_EQ(empty.empty->title, QStringLiteral("لا سجلات تالف"));
}

TEST(DamagedViewTest, TheBreakdownSortsApprovedLossesAndCountsPendingAndReturnable) {
    // Bars rank by quantity times cost, not by quantity: storage damage is 3 × 100 = 300 and ties
    // with breakage at 1 × 300. The pending and rejected records are worth 8,100 each and would
    // top the list if they were counted.
    const LossBreakdown b = damaged_view::breakdown({
        wasteRecord("1", WasteStatus::approved, WasteReason::breakage, 1, 300),
        wasteRecord("2", WasteStatus::approved, WasteReason::expired, 1, 500),
        wasteRecord("3", WasteStatus::approved, WasteReason::storageDamage, 3, 100),
        wasteRecord("4", WasteStatus::pending, WasteReason::recall, 9, 900),
        wasteRecord("5", WasteStatus::rejected, WasteReason::coldChain, 9, 900),
        wasteRecord("6", WasteStatus::approved, WasteReason::recall, 1, 100),
    });
    ASSERT_EQ(b.bars.size(), 4);
    // 500, then the two of 300 in the order they first occur, then 100.
    EXPECT_EQ(b.bars[0].reason, WasteReason::expired);
    EXPECT_EQ(b.bars[1].reason, WasteReason::breakage);
    EXPECT_EQ(b.bars[2].reason, WasteReason::storageDamage);
    EXPECT_EQ(b.bars[3].reason, WasteReason::recall);
    EXPECT_DOUBLE_EQ(b.bars[0].share, 1.0);
    // Shares are relative to the largest bar, not to the total: 300 / 500 = 0.6.
    EXPECT_DOUBLE_EQ(b.bars[1].share, 0.6);
    EXPECT_EQ(b.pending, 1);
    // Records are counted, not units, and approval is not required: the recall and cold chain
    // records 4, 5 and 6 give 3.
    EXPECT_EQ(b.returnable, 3);

    // Without an approved record there are no bars, but the pending and returnable counts still
    // work.
    const LossBreakdown none = damaged_view::breakdown(
        {wasteRecord("p", WasteStatus::pending, WasteReason::coldChain, 1, 1),
         wasteRecord("r", WasteStatus::rejected, WasteReason::recall, 1, 1)});
    EXPECT_TRUE(none.bars.isEmpty());
    EXPECT_EQ(none.pending, 1);
    EXPECT_EQ(none.returnable, 2);
}

TEST(WasteReportTest, ChoosingPrefillsTheWholeOnHandInItsLevel) {
    struct Case {
        std::int64_t onHand;
        PackLevel level;
        const char* text;
    };
    // 25 does not divide into strips of 10, so it is prefilled as pieces. 30 becomes 3 strips,
    // even though it is also exactly one box.
    const Case cases[] = {{25, PackLevel::piece, "25"}, {30, PackLevel::strip, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onHand);
        waste_report::Entry e;
        waste_report::choose(e, tablets(c.onHand));
        EXPECT_EQ(e.level, c.level);
        EXPECT_EQ(e.quantityText, QString::fromLatin1(c.text));
        EXPECT_EQ(waste_report::pieces(e), c.onHand);
        EXPECT_TRUE(waste_report::valid(e));
    }
    WasteCandidate loose = tablets(7);
    // Without a pack there is nothing to convert by, so one unit at strip level counts as one
    // piece and 7 stays 7.
    loose.pack.reset();
    waste_report::Entry e;
    waste_report::choose(e, loose);
    EXPECT_EQ(e.level, PackLevel::strip);
    EXPECT_EQ(e.quantityText, QStringLiteral("7"));
    EXPECT_EQ(waste_report::pieces(e), 7);
}

TEST(WasteReportTest, SwitchingLevelsKeepsThePieces) {
    struct Case {
        const char* text;
        PackLevel from;
        PackLevel to;
        const char* shown;
    };
    // The new level gets whole units, rounded down but at least 1: 25 pieces show as 2 strips, 5
    // pieces as 1. Unreadable text also becomes 1.
    const Case cases[] = {{"3", PackLevel::strip, PackLevel::piece, "30"},
                          {"5", PackLevel::piece, PackLevel::strip, "1"},
                          {"25", PackLevel::piece, PackLevel::strip, "2"},
                          {"x", PackLevel::piece, PackLevel::strip, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        waste_report::Entry e;
        waste_report::choose(e, tablets(60));
        // Overwrites the prefill directly, so the switch starts from the level and text of the
        // case.
        e.level = c.from;
        e.quantityText = QString::fromLatin1(c.text);
        waste_report::switchTo(e, c.to);
        EXPECT_EQ(e.level, c.to);
        EXPECT_EQ(e.quantityText, QString::fromLatin1(c.shown));
    }
    // A unit switch offers only levels of which one unit is on hand.
    EXPECT_EQ(waste_report::levelsFor(tablets(25)),
              (QList<PackLevel>{PackLevel::strip, PackLevel::piece}));
    EXPECT_EQ(waste_report::levelsFor(tablets(30)),
              (QList<PackLevel>{PackLevel::box, PackLevel::strip, PackLevel::piece}));
}

TEST(WasteReportTest, TheQuantityDecidesValidityTheFieldMarkAndTheStripNote) {
    // A field can be invalid without being marked: empty text blocks the report but shows no
    // error, while 0, -3, 26 and "abc" do both. Taking up to 5 pieces uses the loose ones; the
    // sixth has to come out of a full strip.
    struct Case {
        const char* text;
        bool valid;
        bool marked;
        bool opensAStrip;
    };
    // 25 tablets on hand in strips of 10: 5 loose pieces.
    const Case cases[] = {{"4", true, false, false},   {"6", true, false, true},
                          {" 25 ", true, false, true}, {"26", false, true, false},
                          {"0", false, true, false},   {"abc", false, true, false},
                          {"-3", false, true, false},  {"", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        waste_report::Entry e;
        waste_report::choose(e, tablets(25));
        // The case texts are meant as pieces. At strip level "4" would mean 40 and exceed the 25
        // on hand.
        ASSERT_EQ(e.level, PackLevel::piece);
        e.quantityText = QString::fromLatin1(c.text);
        EXPECT_EQ(waste_report::valid(e), c.valid);
        EXPECT_EQ(waste_report::quantityInvalid(e), c.marked);
        // The note is checked only together with validity, so this test does not fix what it says
        // for invalid text.
        EXPECT_EQ(waste_report::valid(e) && waste_report::opensAStrip(e), c.opensAStrip);
    }
    // An entry with no batch chosen is not valid.
    waste_report::Entry unchosen;
    EXPECT_FALSE(waste_report::valid(unchosen));
}

TEST(WasteReportTest, AScannedBatchLandsOnlyOnASingleExactMatch) {
    WasteCandidate a = tablets(5);
    WasteCandidate b = tablets(5);
    b.batchId = QStringLiteral("b2");
    // A-1 is the beginning of A-10, so matching by prefix would confuse the two batches.
    b.batchNumber = QStringLiteral("A-10");
    EXPECT_EQ(waste_report::landing({a, b}, QStringLiteral("A-10"))->batchId, QStringLiteral("b2"));
    // Unlike the page search, the match is case sensitive.
    EXPECT_FALSE(waste_report::landing({a, b}, QStringLiteral("a-10")));
    // Both batches now carry the number A-1, and an ambiguous scan must choose neither.
    b.batchNumber = a.batchNumber;
    EXPECT_FALSE(waste_report::landing({a, b}, QStringLiteral("A-1")));
}

}  // namespace
}  // namespace velora
