// The transfers view as tables of cases: the route's rules, the draft's
// lines and footer, the scan's landing and the texts of the history.

#include "features/inventory/application/transfers_view.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

namespace tv = transfers_view;

// Gives the first n warehouses in the fixed order w1, w2, w3, and an empty list for 0. The order
// matters because the route tests expect "the first" to be w1, and w2, the terminal's own
// warehouse in sources(), is only there from n = 2.
QList<TransferWarehouseChoice> warehouses(int n) {
    const QList<TransferWarehouseChoice> all{{QStringLiteral("w1"), QStringLiteral("الرئيسي")},
                                             {QStringLiteral("w2"), QStringLiteral("الفرع")},
                                             {QStringLiteral("w3"), QStringLiteral("التبريد")}};
    return all.mid(0, n);
}

// Every id and label derives from the batch: "a" gives product p-a and batch number L-a, so
// distinct batches never share a product. The pack is set only on request, so a test that
// dereferences it must pass true.
TransferLine candidate(const QString& batch, std::int64_t available, bool pack = false,
                       std::int64_t cost = 250) {
    TransferLine l;
    l.batchId = batch;
    l.productId = QStringLiteral("p-") + batch;
    l.productName = QStringLiteral("Panadol ") + batch;
    l.batchNumber = QStringLiteral("L-") + batch;
    l.unitCostIqd = cost;
    l.available = available;
    if (pack)
        l.pack = PackConfig(DosageForm::tablet, 30, 10);
    return l;
}

// Fills the three parts of the input together: order holds the sequence of the lines, while lines
// and quantities are looked up by batch id. Pass each batch once, since a repeat would add a
// second entry to order under the same key.
TransfersInput draft(QList<std::pair<TransferLine, std::int64_t>> lines) {
    TransfersInput in;
    for (const auto& [line, quantity] : lines) {
        in.order.append(line.batchId);
        in.lines.insert(line.batchId, line);
        in.quantities.insert(line.batchId, quantity);
    }
    return in;
}

// The context is w2 whatever n is, so sources(1) describes a terminal whose own warehouse is not
// in the list. That is how the fallback to the first warehouse gets tested.
TransfersSources sources(int n, bool context = true, bool may = true) {
    TransfersSources s;
    s.warehouses = warehouses(n);
    if (context)
        s.contextWarehouse = QStringLiteral("w2");
    s.mayTransfer = may;
    return s;
}

TEST(TransfersViewTest, TheRouteResolvesFromTheTerminalThenTheFirstOther) {
    // An empty from or to means the user has chosen nothing there; an empty wantFrom or wantTo
    // means there is no warehouse to resolve to.
    struct Case {
        int warehouses;
        std::optional<QString> from, to;
        std::optional<QString> wantFrom, wantTo;
    };
    const QString w1 = QStringLiteral("w1"), w2 = QStringLiteral("w2"), w3 = QStringLiteral("w3");
    // A choice that exists wins, and one that is not in the list ("gone") counts as no choice. The
    // source then falls back to the context's w2, and the destination to the first warehouse that
    // is not the source: from w2 or w3 that is w1.
    const Case cases[] = {
        {1, {}, {}, w1, w1},  // the context's w2 is not there: the first, twice
        {2, {}, {}, w2, w1},
        {3, {}, {}, w2, w1},
        {3, w3, {}, w3, w1},
        {3, {}, w3, w2, w3},
        {3, QStringLiteral("gone"), QStringLiteral("gone"), w2, w1},
        {0, {}, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        TransfersInput in;
        in.from = c.from;
        in.to = c.to;
        const TransfersView v = tv::of(sources(c.warehouses), in);
        EXPECT_EQ(v.fromId, c.wantFrom) << c.warehouses;
        EXPECT_EQ(v.toId, c.wantTo) << c.warehouses;
    }
    // Without a context the first warehouse is the source.
    EXPECT_EQ(tv::of(sources(3, false), {}).fromId, w1);
}

TEST(TransfersViewTest, OneWarehouseShowsBothNotesAndCannotSend) {
    // Two pieces of ten is a valid quantity, so nothing but the route can hold the send button
    // back here.
    const TransfersView v = tv::of(sources(1), draft({{candidate(QStringLiteral("a"), 10), 2}}));
    EXPECT_TRUE(v.sameNote);
    EXPECT_TRUE(v.fewNote);
    // Both ends resolve to w1, yet the error is shown on the destination only.
    EXPECT_TRUE(v.to.error);
    EXPECT_FALSE(v.from.error);
    EXPECT_EQ(v.to.name, v.from.name);
    EXPECT_FALSE(v.swapEnabled);
    ASSERT_TRUE(v.footer);
    EXPECT_FALSE(v.footer->sendEnabled);

    // The same draft with a second warehouse: only the count changes, so the notes, the error and
    // the blocked swap must all come from the route.
    const TransfersView two = tv::of(sources(2), draft({{candidate(QStringLiteral("a"), 10), 2}}));
    EXPECT_FALSE(two.sameNote || two.fewNote || two.to.error);
    EXPECT_TRUE(two.swapEnabled);
    EXPECT_TRUE(two.footer->sendEnabled);

    // With no warehouse at all the end still has a text to show, a dash, and does not react.
    const TransfersView none = tv::of(sources(0), {});
    EXPECT_FALSE(none.from.reacts);
    EXPECT_EQ(none.from.name, QStringLiteral("—"));
}

TEST(TransfersViewTest, TheSendButtonNeedsEveryCondition) {
    const TransferLine a = candidate(QStringLiteral("a"), 10);
    struct Case {
        const char* what;
        TransfersSources s;
        std::int64_t quantity;
        bool want;
    };
    // The first row sends 10 of 10, so the limit itself is allowed and 11 is the first quantity
    // refused. Each later row breaks one condition; the context and right rows use 2 pieces so
    // that the quantity cannot be the cause.
    const Case cases[] = {
        {"all hold", sources(2), 10, true},
        {"no context", sources(2, false), 2, false},
        {"no right", sources(2, true, false), 2, false},
        {"over", sources(2), 11, false},
    };
    for (const Case& c : cases) {
        const TransfersView v = tv::of(c.s, draft({{a, c.quantity}}));
        // The footer is an optional that the next line dereferences, so a missing one has to end
        // the test here.
        ASSERT_TRUE(v.footer) << c.what;
        EXPECT_EQ(v.footer->sendEnabled, c.want) << c.what;
    }
    EXPECT_FALSE(tv::of(sources(2), {}).footer);  // no lines: no footer
}

TEST(TransfersViewTest, DraftLinesShowOverTakeAllStepperAndTotals) {
    const TransferLine a = candidate(QStringLiteral("a"), 5, false, 250);
    const TransferLine b = candidate(QStringLiteral("b"), 40, true, 100);
    // Line a asks for 7 of 5 and is over; line b asks for 1 of 40 and is within. Together they
    // cover both states of a line in one view.
    const TransfersView v = tv::of(sources(2), draft({{a, 7}, {b, 1}}));
    ASSERT_EQ(v.lines.size(), 2);
    const TransferLineView& over = v.lines[0];
    EXPECT_TRUE(over.first);
    EXPECT_TRUE(over.over);
    EXPECT_EQ(over.availability, QStringLiteral("أكثر من المتوفر (5)"));
    EXPECT_TRUE(over.takeAllShown);
    EXPECT_TRUE(over.minusEnabled);
    // 7 × 250 = 1,750: the value follows the typed quantity, not the 5 that are available.
    EXPECT_EQ(over.value, QStringLiteral("1,750"));
    const TransferLineView& one = v.lines[1];
    // The minus is off at a quantity of 1, so the stepper cannot take a line to zero.
    EXPECT_FALSE(one.over || one.first || one.minusEnabled);
    // The expected text goes through the pack's own formatting, so this checks that the view uses
    // the pack and does not pin the wording of its pieces.
    EXPECT_EQ(one.availability, QStringLiteral("متوفر ") + b.pack->formatShort(40));
    EXPECT_FALSE(one.pieceName.isEmpty());
    ASSERT_TRUE(v.footer);
    EXPECT_EQ(v.footer->countLine, QStringLiteral("2 دفعة · بالكلفة"));
    // Units are 7 + 1 = 8 and the value is 1,750 + 1 × 100 = 1,850, the over line included.
    EXPECT_EQ(v.footer->unitsLine, QStringLiteral("8 وحدة · 1,850"));
    // One line over its stock blocks the whole draft, even though the other line could go.
    EXPECT_FALSE(v.footer->sendEnabled);

    // At the available, "نقل الكل" goes; a typed quantity far past 64 bits of
    // value stays a figure instead of wrapping.
    const TransfersView at = tv::of(sources(2), draft({{a, 5}}));
    EXPECT_FALSE(at.lines[0].takeAllShown);
    // 4 × 10^18 still fits a signed 64-bit quantity, but times the cost of 250 it is 10^21, beyond
    // the limit of about 9.22 × 10^18. A minus sign would betray the wrap.
    const TransfersView huge = tv::of(sources(2), draft({{a, 4'000'000'000'000'000'000}}));
    EXPECT_FALSE(huge.lines[0].value.startsWith(QLatin1Char('-')));
}

TEST(TransfersViewTest, TypedQuantitiesAndScansFollowTheirRules) {
    struct Typed {
        const char* text;
        std::int64_t quantity;
        std::optional<std::int64_t> want;
    };
    // An empty result means there is nothing to apply: the text is unreadable, does not fit 64
    // bits, or equals the current quantity, as "3" does against 3. Spaces around the number are
    // dropped, and 0 and -2 come back as typed, so the caller has to deal with values below 1.
    const Typed typed[] = {{"4", 3, 4},
                           {" 0 ", 3, 0},
                           {"-2", 3, -2},
                           {"3", 3, std::nullopt},
                           {"abc", 3, std::nullopt},
                           {"", 3, std::nullopt},
                           {"99999999999999999999", 3, std::nullopt}};
    for (const Typed& t : typed)
        EXPECT_EQ(tv::typedQuantity(QString::fromLatin1(t.text), t.quantity), t.want) << t.text;

    TransferLine a1 = candidate(QStringLiteral("a1"), 5);
    TransferLine a2 = candidate(QStringLiteral("a2"), 5);
    a1.batchNumber = QStringLiteral("X1");
    a2.batchNumber = QStringLiteral("X2");
    // A matching batch number decides between several candidates. Without a number, or with one
    // that matches none of them, several candidates give no landing.
    EXPECT_EQ(tv::landingOf({a1, a2}, QStringLiteral("X2"))->batchId, QStringLiteral("a2"));
    EXPECT_FALSE(tv::landingOf({a1, a2}, std::nullopt));
    EXPECT_FALSE(tv::landingOf({a1, a2}, QStringLiteral("X9")));
    // A lone candidate is taken even though the scanned X9 differs from its X1; the number only
    // serves to choose among several.
    EXPECT_EQ(tv::landingOf({a1}, QStringLiteral("X9"))->batchId, QStringLiteral("a1"));
    EXPECT_FALSE(tv::landingOf({}, std::nullopt));
}

TEST(TransfersViewTest, ResultsHistoryAndTheBand) {
    TransfersSources s = sources(2);
    // The list has to be set before the loop, because candidates is reached through -> and has
    // nothing to append to until then.
    s.candidates = QList<TransferLine>{};
    for (int i = 0; i < 12; ++i)
        s.candidates->append(candidate(QStringLiteral("c%1").arg(i), 3));
    TransferDoc sent;
    sent.id = QStringLiteral("t1");
    sent.docNo = QStringLiteral("TRF-T1-000001");
    sent.fromName = QStringLiteral("الرئيسي");
    sent.toName = QStringLiteral("الفرع");
    sent.status = TransferStatus::sent;
    sent.businessDate = QStringLiteral("2025-11-02");
    sent.lineCount = 2;
    sent.units = 1200;
    sent.createdByName = QStringLiteral("سارة");
    // Copied from sent after its fields are filled, so the two differ only in id, status and the
    // missing creator.
    TransferDoc posted = sent;
    posted.id = QStringLiteral("t2");
    posted.status = TransferStatus::posted;
    posted.createdByName.reset();
    s.history = {sent, posted};

    // The draft holds c1, the second candidate, so exactly that result should be marked as in the
    // draft.
    TransfersInput in = draft({{s.candidates->at(1), 1}});
    in.search = QStringLiteral(" pan ");
    const TransfersView v = tv::of(s, in);
    EXPECT_TRUE(v.resultsShown);
    // Twelve candidates go in and eight rows come out: the results are capped.
    ASSERT_EQ(v.results.size(), 8);
    EXPECT_FALSE(v.results[0].inDraft);
    EXPECT_TRUE(v.results[1].inDraft);
    EXPECT_EQ(v.results[0].available, QStringLiteral("3 متوفرة"));

    ASSERT_EQ(v.history.size(), 2);
    EXPECT_EQ(v.history[0].when, QStringLiteral("2/11/2025 · سارة"));
    // Without a creator the separator goes as well as the name.
    EXPECT_EQ(v.history[1].when, QStringLiteral("2/11/2025"));
    EXPECT_TRUE(v.history[0].inTransit);
    EXPECT_FALSE(v.history[1].inTransit);
    EXPECT_EQ(v.history[0].counts, QStringLiteral("2 أسطر · 1,200 وحدة"));
    ASSERT_EQ(v.transit.size(), 1);
    // Only the sent document counts as in transit; were the posted one added, the heading would
    // read 2,400.
    EXPECT_EQ(v.transitHeading, QStringLiteral("قيد النقل — 1,200 وحدة لم تُستلم بعد"));
    EXPECT_TRUE(v.transit[0].receivable);
    // The context is removed, then restored before the right is taken away, so each refusal has a
    // single cause.
    s.contextWarehouse.reset();
    EXPECT_FALSE(tv::of(s, {}).transit[0].receivable);
    s.contextWarehouse = QStringLiteral("w2");
    s.mayTransfer = false;
    EXPECT_FALSE(tv::of(s, {}).transit[0].receivable);

    // Day and month lose their leading zeros, and a text that is not a date comes back unchanged.
    EXPECT_EQ(tv::day(QStringLiteral("2025-11-02")), QStringLiteral("2/11/2025"));
    EXPECT_EQ(tv::day(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(tv::receiveLabel(1200), QStringLiteral("استلام 1,200 وحدة"));
}

}  // namespace
}  // namespace velora::testing
