// The receipts providers over a migrated database: the ledger, the lookup,
// the totals and the days follow what is posted; the search waits for the
// typing to settle and an older search never lands; the lines are read once
// and again after a return; the refund split is one read per key.

#include "features/receipts/application/receipt_providers.h"
#include "receipts_fixture.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

using returns_test::line;
using returns_test::SeededSale;

class ReceiptProvidersTest : public ReceiptsFixture {
protected:
    void SetUp() override {
        ReceiptsFixture::SetUp();
        seedTill();
    }

    // Everything follows from n: saleNo(2) is sale-2, INV-T1-000002, a subtotal of 2000, at 09:02.
    // A higher n is later on the same day, which the newest-first checks rely on. The minute has
    // one free digit, so n must stay within 1 to 9.
    SeededSale saleNo(int n, const QString& day = QStringLiteral("2026-03-10")) {
        SeededSale s;
        s.id = QStringLiteral("sale-%1").arg(n);
        s.docNo = QStringLiteral("INV-T1-%1").arg(n, 6, 10, QLatin1Char('0'));
        s.subtotal = 1000 * n;
        s.businessDate = day;
        s.occurredAt = day + QStringLiteral("T09:0%1:00.000Z").arg(n);
        return s;
    }

    // The provider is kept first, so that it stays live while its value is awaited and goes on
    // following the database afterwards. If no value comes, the result is an empty one, and the
    // caller's expectation fails on it.
    template <class P>
    auto settledValue(const P& provider) {
        keep(provider);
        settleUntil([&] { return m_container->read(provider).hasValue(); });
        return m_container->read(provider).valueOr({});
    }

    static QStringList ids(const std::vector<ReceiptRow>& rows) {
        QStringList out;
        for (const ReceiptRow& r : rows)
            out << r.id;
        return out;
    }
};

TEST_F(ReceiptProvidersTest, LedgerByIdTotalsAndDaysFollowWhatIsPosted) {
    // Dated the day before the till's day, so it belongs to the whole ledger but not to the range
    // of 10 March.
    seedSale(saleNo(1, "2026-03-09"), {line("a1", 1)});
    const auto& all = receiptsProvider(ReceiptLedgerKey{});
    const auto& ranged = receiptsProvider(ReceiptLedgerKey{"2026-03-10", "2026-03-10"});
    EXPECT_EQ(ids(settledValue(all)), QStringList{"sale-1"});
    EXPECT_TRUE(settledValue(ranged).empty());
    EXPECT_EQ(settledValue(receiptTotalsProvider), (ReceiptTotals{1, 1000, 0, 0}));
    // An unknown id is a value without a receipt, not an error; settledValue waits for hasValue
    // and would not get one from a failure.
    EXPECT_FALSE(settledValue(receiptByIdProvider(QStringLiteral("sale-2"))));
    const ReceiptDays days = settledValue(receiptDaysProvider(QStringLiteral("2026-03-10")));
    EXPECT_EQ(days.days, QSet<QString>{"2026-03-09"});
    // The earliest day offered is 89 days before 10 March 2026: 10 days back to the end of
    // February, 28 and 31 more to the end of December, and 20 to 11 December.
    EXPECT_EQ(days.min, "2025-12-11");

    // Nothing is asked for again from here on. The providers kept above must notice the new sale
    // by themselves, and each is waited for on its own because they need not finish together.
    seedSale(saleNo(2), {line("b1", 2)});
    settleUntil([&] { return m_container->read(all).valueOr({}).size() == 2; });
    EXPECT_EQ(ids(m_container->read(all).valueOr({})), (QStringList{"sale-2", "sale-1"}));
    settleUntil([&] { return !m_container->read(ranged).valueOr({}).empty(); });
    EXPECT_EQ(ids(m_container->read(ranged).valueOr({})), QStringList{"sale-2"});
    settleUntil([&] { return m_container->read(receiptTotalsProvider).valueOr({}).n == 2; });
    // The totals add up to 1000 + 2000 = 3000. The last figure was 0 while the one sale was of 9
    // March and becomes 1 with the sale of the 10th.
    EXPECT_EQ(m_container->read(receiptTotalsProvider).valueOr({}), (ReceiptTotals{2, 3000, 0, 1}));
    settleUntil([&] {
        return m_container->read(receiptByIdProvider(QStringLiteral("sale-2")))
            .valueOr({})
            .has_value();
    });
    // The sale has one line of 2 pieces, and the count is of lines.
    EXPECT_EQ(
        m_container->read(receiptByIdProvider(QStringLiteral("sale-2"))).valueOr({})->itemCount, 1);
}

TEST_F(ReceiptProvidersTest, SearchWaitsAndAnOlderSearchNeverLands) {
    seedSale(saleNo(1), {line("a1", 1)});
    // Other timers may already be waiting on this clock, so the searches are measured against
    // their number and not against zero.
    const int others = m_clock.pendingTimers();  // the business date's turn
    std::optional<std::vector<ReceiptRow>> blank;
    auto blankSub = m_container->listen(
        receiptSearchProvider(ReceiptSearchKey{QStringLiteral("   ")}),
        [&](const AsyncValue<std::vector<ReceiptRow>>& v) {
            if (const auto* rows = v.valueOrNull())
                blank = *rows;
        },
        ListenOptions{true});
    // The listener asks to be told the present value at once, so the empty list must be there
    // without any event being run. No timer may be started for it either.
    EXPECT_TRUE(blank && blank->empty()) << "blanks are no search: an empty list at once";
    EXPECT_EQ(m_clock.pendingTimers(), others);

    // "i" typed, then "inv" before the wait is over: the first is let go of
    // during its wait and never queries.
    int olderResults = 0;
    {
        // The subscription ends with this block, after 100 ms of the wait. With nobody listening
        // the search must drop its timer, or it would query later for text that is no longer in
        // the field.
        auto older =
            m_container->listen(receiptSearchProvider(ReceiptSearchKey{QStringLiteral("i")}),
                                [&](const AsyncValue<std::vector<ReceiptRow>>& v) {
                                    if (v.hasValue())
                                        ++olderResults;
                                });
        m_clock.advance(100);
        drainEvents();
    }
    std::optional<std::vector<ReceiptRow>> found;
    auto sub = m_container->listen(
        receiptSearchProvider(ReceiptSearchKey{QStringLiteral(" inv ")}),
        [&](const AsyncValue<std::vector<ReceiptRow>>& v) {
            if (const auto* rows = v.valueOrNull())
                found = *rows;
        },
        ListenOptions{true});
    drainEvents();
    EXPECT_EQ(m_clock.pendingTimers(), others + 1) << "only the newer search waits";
    // The wait is 250 ms counted from the newer search: 249 must still give nothing, and 1 more
    // sets the query off. The 100 ms spent by the older search do not count towards it.
    m_clock.advance(249);
    drainEvents();
    EXPECT_FALSE(found) << "nothing before the wait is over";
    m_clock.advance(1);
    settleUntil([&] { return found.has_value(); });
    ASSERT_TRUE(found);
    EXPECT_EQ(ids(*found), QStringList{"sale-1"}) << "LIKE ignores the case of Latin letters";
    EXPECT_EQ(olderResults, 0);
    // It follows the ledger as it changes.
    seedSale(saleNo(2), {line("b1", 1)});
    settleUntil([&] { return found && found->size() == 2; });
    EXPECT_EQ(found->size(), 2u);
}

TEST_F(ReceiptProvidersTest, LinesAreReadAgainAfterAReturnAndSplitsAreKeyed) {
    // A sale of 20 pieces at 500 makes 10,000. The customer paid 4,000, and the ledger row below
    // puts the other 6,000 on the account.
    SeededSale s = saleNo(1);
    s.subtotal = 10000;
    s.paid = 4000;
    s.customerId = QStringLiteral("c1");
    s.paymentMethod = QStringLiteral("mixed");
    seedSale(s, {line("i1", 20, 500)});
    sql(
        {"INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
         "doc_type, doc_id, occurred_at, business_date, created_at) VALUES ('pl', 'ph', "
         "'customer', 'c1', 6000, 'sale', 'sale-1', 'x', '2026-03-10', 'x')"});

    // The key is the sale, the refund and the way of paying together, so the three calls below are
    // three separate reads.
    const auto split = [&](std::int64_t refund, PaymentKind kind) {
        return settledValue(refundSplitProvider(RefundSplitKey{"sale-1", refund, kind}));
    };
    // A cash refund first takes down what is still owed on the sale, and only the rest is paid
    // out. Of 2,500 all goes to the account; of 8,000 the account takes 6,000 and 2,000 is handed
    // over. A credit refund puts the whole 8,000 on the account, even beyond the debt.
    EXPECT_EQ(split(2500, PaymentKind::cash), (RefundSplit{0, 2500}));
    EXPECT_EQ(split(8000, PaymentKind::cash), (RefundSplit{2000, 6000}));
    EXPECT_EQ(split(8000, PaymentKind::credit), (RefundSplit{0, 8000}));

    const QList<ReturnableLine> before = linesOf("sale-1");
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first().returnedQty, 0);
    // linesOf let go of its own subscription when it returned. This one keeps the lines live
    // across the return, so that they can be seen to change.
    keep(receiptLinesProvider(QStringLiteral("sale-1")));
    // Returns 4 of the 20 pieces of line i1 through the same action the page uses, with the lines
    // as they stood before it.
    auto task = action().submit(before, s.docNo, s.id, {{"i1", 4}}, QStringLiteral("العلبة سليمة"),
                                PaymentKind::cash);
    ASSERT_TRUE(await(std::move(task)));
    // A finished return does not mean that the lines have been read again; the old value with 0
    // returned may still be shown for a while. Hence the wait for the quantity itself.
    settleUntil([&] {
        const auto lines = m_container->read(receiptLinesProvider(QStringLiteral("sale-1")));
        return lines.hasValue() && !lines.value().isEmpty() &&
               lines.value().first().returnedQty == 4;
    });
    EXPECT_EQ(m_container->read(receiptLinesProvider(QStringLiteral("sale-1")))
                  .valueOr({})
                  .value(0)
                  .returnedQty,
              4);
}

}  // namespace
}  // namespace velora::testing
