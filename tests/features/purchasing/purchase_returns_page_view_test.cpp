// The supplier returns page's view: the figures over the returns that stand,
// the search, the rows' prompt and the button by the right, and the holder's
// scans, strips and the dialog it runs.

#include "features/purchasing/application/purchase_returns_page_view.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/inventory/inventory_scan_providers.h"

#include "returns_ground.h"
#include "support/print_to.h"
#include "support/provider_fixture.h"

#include <gtest/gtest.h>

#include <coroutine>

namespace velora {
namespace {

// Checks the returns page in two layers. The first cases build returns in memory and pass them to
// purchase_returns_page_view::of, reading back the figures, rows, empty message and button. The
// later cases run a PurchaseReturnsPageViewHolder over a seeded database, with the real dialog
// replaced by a coroutine that suspends until the test resumes it. Scans reach the holder through
// inventoryScanProvider, and start must run before any scan because it builds both the container
// and the holder. What the dialog hands back is then read from the holder's error and success
// strips.
PurchaseReturnDoc doc(const char* id, std::int64_t total, PurchaseReturnSettlement settlement,
                      bool voided = false) {
    PurchaseReturnDoc d;
    d.id = QString::fromLatin1(id);
    d.docNo = QStringLiteral("PRT-T1-") + d.id;
    d.businessDate = QStringLiteral("2026-03-10");
    d.supplierName = QStringLiteral("مذخر الرافدين");
    d.parentDocNo = QStringLiteral("PUR-T1-000001");
    d.lines = 1;
    d.units = 4;
    d.total = total;
    d.settlement = settlement;
    d.reason = QStringLiteral("منتهي الصلاحية");
    if (voided)
        d.voided = DocumentVoid{};
    return d;
}

// Takes the values in the order the view lists them, so a single list comparison checks the number
// of figures, their order and their text.
QStringList statValues(const PurchaseReturnsPageView& v) {
    QStringList out;
    for (const PurchaseReturnsStat& s : v.stats)
        out << s.value;
    return out;
}

TEST(PurchaseReturnsPageViewTest, VoidReturnsAreListedButCountedInNoFigure) {
    PurchaseReturnsSources s;
    // Two returns stand and one is void. Only the standing ones count: 2 returns, 4 + 4 = 8 units,
    // 10,000 settled as credit and 2,500 as cash. The void 90,000 is also cash, so counting it by
    // mistake would show in three figures at once.
    s.returns = {doc("1", 10000, PurchaseReturnSettlement::credit),
                 doc("2", 2500, PurchaseReturnSettlement::cash),
                 doc("3", 90000, PurchaseReturnSettlement::cash, true)};
    s.posting = s.receiveStock = true;
    const PurchaseReturnsPageView v = purchase_returns_page_view::of(s, {});
    EXPECT_EQ(statValues(v), (QStringList{"2", "8", "10,000", "2,500"}));
    ASSERT_EQ(v.rows.size(), 3);
    EXPECT_TRUE(v.rows[2].voided);
    EXPECT_FALSE(v.rows[2].numberPrompt) << "no prompt on a void return";
    EXPECT_TRUE(v.rows[0].numberPrompt);
    EXPECT_EQ(v.rows[0].parent, QStringLiteral("عن PUR-T1-000001 · 2026-03-10"));
    EXPECT_EQ(v.rows[0].items, QStringLiteral("1 دفعة · 4 وحدة"));
    EXPECT_TRUE(v.newEnabled);
}

TEST(PurchaseReturnsPageViewTest, TheSearchFiltersTheRowsButNotTheFigures) {
    PurchaseReturnsSources s;
    s.returns = {doc("1", 10000, PurchaseReturnSettlement::credit),
                 doc("2", 2500, PurchaseReturnSettlement::cash)};
    s.returns[1].supplierReturnNo = QStringLiteral("RF-77");
    struct Case {
        const char* search;
        int rows;
    };
    // The first case is an empty search, which keeps both rows. "  rf-77 " matches RF-77, so
    // blanks are trimmed and letter case is ignored. The others match the return's own number, its
    // reason and the number of its parent purchase; the last two of these are shared by both
    // returns, hence 2 rows.
    const Case cases[] = {{"", 2},      {"  rf-77 ", 1}, {"prt-t1-1", 1},
                          {"منتهي", 2}, {"pur-t1", 2},   {"nothing", 0}};
    // The figures without a search are the baseline that every case below is compared with.
    const QStringList all = statValues(purchase_returns_page_view::of(s, {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        PurchaseReturnsInput in;
        in.search = QString::fromUtf8(c.search);
        const PurchaseReturnsPageView v = purchase_returns_page_view::of(s, in);
        EXPECT_EQ(v.rows.size(), c.rows);
        EXPECT_EQ(statValues(v), all);
        if (c.rows == 0) {
            // Asserted rather than expected, because the next line dereferences the optional.
            ASSERT_TRUE(v.empty);
            EXPECT_EQ(v.empty->title, QStringLiteral("لا مستندات مطابقة"));
        }
    }
    // Having no returns at all gives another title than a search that matches none, so the two
    // empty states stay apart.
    EXPECT_EQ(purchase_returns_page_view::of({}, {}).empty->title,
              QStringLiteral("لا إرجاعات شراء"));
}

TEST(PurchaseReturnsPageViewTest, WithoutTheRightTheButtonIsOffAndNoPromptShows) {
    PurchaseReturnsSources s;
    s.returns = {doc("1", 10000, PurchaseReturnSettlement::credit)};
    // One condition is missing at a time: first posting is on without receiveStock, then
    // receiveStock without posting. The button needs both, so either gap alone turns it off.
    s.posting = true;
    const PurchaseReturnsPageView v = purchase_returns_page_view::of(s, {});
    EXPECT_FALSE(v.newEnabled);
    EXPECT_FALSE(v.rows[0].numberPrompt);
    s.receiveStock = true;
    s.posting = false;
    EXPECT_FALSE(purchase_returns_page_view::of(s, {}).newEnabled);
}

// A dialog run that waits until the test lets it finish.
struct HeldRun {
    // Empty while no run is suspended, which is what lets finish be called at any moment.
    std::coroutine_handle<> waiter;
    PurchaseReturnOutcome outcome;
    int runs = 0;
    std::optional<QString> scan;

    struct Awaiter {
        HeldRun* run;
        // Answering false makes every run suspend, so the dialog counts as open until finish is
        // called.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { run->waiter = h; }
        void await_resume() const noexcept {}
    };
    // The outcome is stored before the resume because the coroutine reads it as soon as it
    // continues. The handle is emptied first, so a second finish without a new run does nothing
    // instead of resuming a coroutine that has already ended.
    void finish(PurchaseReturnOutcome with) {
        outcome = std::move(with);
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

class PurchaseReturnsHolderTest : public testing::ProviderFixture {
protected:
    // The container waits for start, because the posting gate it is overridden with differs from
    // test to test.
    bool makesContainerAtSetUp() override { return false; }
    void start(PostingGate gate) {
        sql(testing::returnsGround());
        makeContainer(
            {noCloudIdentity(), postingGateProvider.overrideWith([gate](Ref&) { return gate; })});
        HeldRun* run = &m_run;
        m_holder = std::make_unique<PurchaseReturnsPageViewHolder>(
            *m_container,
            [run](QWidget*, ProviderContainer&, PostingContext,
                  PurchaseReturnRunOptions options) -> QCoro::Task<PurchaseReturnOutcome> {
                // These two lines run before the suspension, so a test can read the count and the
                // scan while the dialog is still open.
                ++run->runs;
                run->scan = options.scan;
                co_await HeldRun::Awaiter{run};
                co_return run->outcome;
            });
        // With a real context the wait lasts until the button turns on. Any other gate satisfies
        // the second condition at once, since the button is not expected to come on there.
        settleUntil([&] {
            return m_holder->state().newEnabled || !std::holds_alternative<PostingContext>(gate);
        });
    }
    // The order matters. A run that is still suspended is finished first, while the holder exists
    // to receive its outcome; the holder goes next, because it was built on the container; the
    // fixture is torn down last.
    void TearDown() override {
        m_run.finish({});
        m_holder.reset();
        ProviderFixture::TearDown();
    }
    void scan(const char* code) {
        m_container->read(inventoryScanProvider)
            .set(QString::fromLatin1(code), std::nullopt, std::nullopt);
    }
    static PostingContext context() {
        PostingContext c;
        c.warehouseId = QStringLiteral("w1");
        return c;
    }

    HeldRun m_run;
    std::unique_ptr<PurchaseReturnsPageViewHolder> m_holder;
};

TEST_F(PurchaseReturnsHolderTest, AScanWithoutAContextRefusesAndOpensNothing) {
    start(NoOpenShift{});
    scan("6281000000011");
    EXPECT_EQ(m_run.runs, 0);
    EXPECT_EQ(m_holder->state().error, purchase_returns_page_view::kNoContext);
}

TEST_F(PurchaseReturnsHolderTest, AScanWhileTheDialogIsOpenIsLeftToTheDialog) {
    start(context());
    scan("6281000000011");
    ASSERT_EQ(m_run.runs, 1);
    EXPECT_EQ(m_run.scan, QStringLiteral("6281000000011"));
    // Neither a second scan nor the button starts another run while the first is suspended, and
    // neither is reported as an error.
    scan("6281000000011");
    m_holder->startNew();
    EXPECT_EQ(m_run.runs, 1);
    EXPECT_FALSE(m_holder->state().error);

    // The outcome replaces both strips; a later dialog closed with nothing
    // leaves them.
    m_holder->docClosed(QStringLiteral("حُفظ"));
    m_run.finish({QStringLiteral("رُفض"), std::nullopt});
    EXPECT_EQ(m_holder->state().error, QStringLiteral("رُفض"));
    EXPECT_FALSE(m_holder->state().success);
    m_holder->startNew();
    EXPECT_EQ(m_run.runs, 2) << "the flag was cleared";
    m_run.finish({std::nullopt, QStringLiteral("صدر")});
    EXPECT_EQ(m_holder->state().success, QStringLiteral("صدر"));
    EXPECT_FALSE(m_holder->state().error);
    m_holder->startNew();
    m_run.finish({});
    EXPECT_EQ(m_holder->state().success, QStringLiteral("صدر"));
    m_holder->hideSuccess();
    EXPECT_FALSE(m_holder->state().success);
}

}  // namespace
}  // namespace velora
