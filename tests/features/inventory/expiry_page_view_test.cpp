// The expiry page's view: the remaining days and their bar, the band cards
// and their filter, the figures over the whole list, the search, the empty
// state, and the holder's scans and return note.

#include "features/inventory/application/expiry_page_view.h"

#include "data/inventory/expiry_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "features/inventory/application/supplier_return_seam.h"

#include "support/print_to.h"
#include "support/provider_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velora {
namespace {

// Sets just what the view's figures, search and dates need. The supplier and the horizon keep
// their defaults, and the tests rely on both. As on the page, days count from 10 March 2026.
ExpiringBatch expiringBatch(const char* id, std::int64_t daysLeft, std::int64_t onHand,
                            std::int64_t cost, const char* barcodes = "") {
    ExpiringBatch b;
    b.batchId = QString::fromLatin1(id);
    b.productName = QStringLiteral("Item ") + b.batchId;
    b.barcodes = QString::fromLatin1(barcodes);
    b.batchNumber = QStringLiteral("B-") + b.batchId;
    b.expiryDate = QDate(2026, 3, 10).addDays(daysLeft);
    b.daysLeft = daysLeft;
    b.onHand = onHand;
    b.unitCostIqd = cost;
    return b;
}

// Looks a figure up by its label, so the order of the figures is free. A label that is not there
// gives "?", which fails the comparison with a readable value.
QString expiryStat(const ExpiryView& v, const char* label) {
    for (const ExpiryStat& s : v.stats) {
        if (s.label == QString::fromUtf8(label))
            return s.value;
    }
    return QStringLiteral("?");
}

// The bar is the share of a 365-day year, held between 0.03 and 1: 73 days give 73 / 365 = 0.2, 5
// days would give about 0.014 and are raised to 0.03, and 400 days stop at 1. An expired batch
// gets the smallest bar, and its sign moves into the unit's wording.
TEST(ExpiryViewTest, RemainingDaysReadWithoutTheirSignAndFillAYear) {
    struct Case {
        std::int64_t days;
        const char* text;
        const char* unit;
        qreal bar;
    };
    const Case cases[] = {{-12, "12", "يوم مضى", 0.03},
                          {0, "0", "يوم", 0.03},
                          {5, "5", "يوم", 0.03},
                          {73, "73", "يوم", 0.2},
                          {400, "400", "يوم", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        // The outer braces form the data and the inner ones its batch list; the empty second
        // argument means no band and no search.
        const ExpiryView v = expiry_view::of({{expiringBatch("a", c.days, 1, 1)}}, {});
        ASSERT_EQ(v.rows.size(), 1);
        EXPECT_EQ(v.rows[0].days, QString::fromUtf8(c.text));
        EXPECT_EQ(v.rows[0].daysUnit, QString::fromUtf8(c.unit));
        EXPECT_DOUBLE_EQ(v.rows[0].bar, c.bar);
    }
    const ExpiryView v = expiry_view::of({{expiringBatch("a", 5, 1, 1)}}, {});
    EXPECT_EQ(v.rows[0].expiry, QStringLiteral("2026-03-15"));
    // The helper sets no supplier, and the view fills the gap with a dash.
    EXPECT_EQ(v.rows[0].supplier, QStringLiteral("—"));
}

// With no first batch to take a horizon from, the third band falls back to three months. The four
// cards stay, each with a count of zero.
TEST(ExpiryViewTest, AnEmptyListUsesTheDefaultHorizonAndSaysSo) {
    const ExpiryView v = expiry_view::of({}, {});
    ASSERT_EQ(v.bands.size(), 4);
    EXPECT_EQ(v.bands[2].label, QStringLiteral("خلال 3 أشهر"));
    for (const ExpiryBandCard& card : v.bands)
        EXPECT_EQ(card.count, QStringLiteral("0"));
    // Stops the test here if there is no empty state, since the next lines read through it.
    ASSERT_TRUE(v.empty);
    EXPECT_EQ(v.empty->title, QStringLiteral("لا توجد دفعات"));
    EXPECT_EQ(v.empty->text, QStringLiteral("لا توجد دفعات بكميات في هذا المخزن"));
}

// Expected figures by hand: x is expired and worth 2 × 500 = 1,000, s is due in 10 days and worth
// 4 × 250 = 1,000, so 2,000 is at risk. w at 60 days counts neither as at risk nor as sound, which
// leaves o as the one sound batch. The 4 units ending within a month are those of s; the 2 expired
// units are left out.
TEST(ExpiryViewTest, FiguresCoverTheWholeListWhileABandFilters) {
    ExpiringBatch first = expiringBatch("x", -3, 2, 500);
    first.horizon = 180;  // the first batch's horizon names the bands
    const QList<ExpiringBatch> batches{first, expiringBatch("w", 60, 7, 100),
                                       expiringBatch("s", 10, 4, 250),
                                       expiringBatch("o", 300, 9, 10)};
    ExpiryInput input;
    input.band = ExpiryBand::soon;
    const ExpiryView v = expiry_view::of({batches}, input);
    // The filter narrows the rows to one, while the figures below still count all four batches.
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_EQ(v.rows[0].batchId, QStringLiteral("s"));
    EXPECT_EQ(expiryStat(v, "عدد الدفعات"), QStringLiteral("4"));
    EXPECT_EQ(expiryStat(v, "قيمة معرّضة للخسارة"), QStringLiteral("2,000"));
    EXPECT_EQ(expiryStat(v, "وحدات تنتهي خلال شهر"), QStringLiteral("4"));
    EXPECT_EQ(expiryStat(v, "دفعات سليمة"), QStringLiteral("1"));
    EXPECT_EQ(v.bands[2].label, QStringLiteral("خلال 6 أشهر"));
    EXPECT_EQ(v.bands[1].value, QStringLiteral("1,000 د.ع"));
    EXPECT_TRUE(v.bands[1].selected);
    EXPECT_TRUE(v.clearFilterChip);

    // The band is dropped first, so that the search alone decides the rows. The spaces around the
    // text are ignored, and of the four names only "Item s" matches.
    input.band.reset();
    input.search = QStringLiteral("  ITEM S ");  // capitals match as lower case
    const ExpiryView searched = expiry_view::of({batches}, input);
    ASSERT_EQ(searched.rows.size(), 1);
    input.search = QStringLiteral("nothing");
    // The list has batches but none match, so the text suggests changing the search or filters,
    // unlike the text for an empty list.
    EXPECT_EQ(expiry_view::of({batches}, input).empty->text,
              QStringLiteral("جرّب تعديل البحث أو إزالة الفلاتر"));
}

// Drives the holder without a page. start() must come first in a test, as it makes both the
// container and the holder.
class ExpiryHolderTest : public testing::ProviderFixture {
protected:
    bool makesContainerAtSetUp() override { return false; }

    // Posting is off unless asked for, so a test that runs a return has to pass true.
    void start(QList<ExpiringBatch> batches, bool posting = false) {
        PostingContext context;
        context.warehouseId = QStringLiteral("w1");
        const PostingGate gate = posting ? PostingGate(context) : PostingGate(NoOpenShift{});
        makeContainer({noCloudIdentity(), expiringBatchesProvider.overrideWithValue(batches),
                       postingGateProvider.overrideWith([gate](Ref&) { return gate; })});
        m_holder = std::make_unique<ExpiryPageViewHolder>(*m_container);
        // Waits for the first load, so that tests can read view() straight away.
        settleUntil([&] { return !m_holder->state().loading; });
    }
    // The holder was built on the container, so it goes before the base class tears that down.
    void TearDown() override {
        m_holder.reset();
        supplier_return_seam::install({});
        ProviderFixture::TearDown();
    }
    const ExpiryView& view() const { return m_holder->state(); }

    std::unique_ptr<ExpiryPageViewHolder> m_holder;
};

// The barcodes field can hold several codes parted by a space: a and c both carry 6221. Since a
// lies in the soon band, finding two rows after the scan also proves that the watch filter was
// dropped.
TEST_F(ExpiryHolderTest, ABandTappedTwiceShowsAllAndAScanClearsIt) {
    start({expiringBatch("a", 10, 1, 1, "6221 777"), expiringBatch("b", 60, 1, 1),
           expiringBatch("c", 70, 1, 1, "6221")});
    m_holder->tapBand(ExpiryBand::soon);
    EXPECT_EQ(view().rows.size(), 1);
    m_holder->tapBand(ExpiryBand::soon);
    EXPECT_EQ(view().rows.size(), 3);

    m_holder->tapBand(ExpiryBand::watch);
    // No settling follows, so the holder has to react to the scan at once. The scanned lot LOT9
    // belongs to none of the batches, and the two rows show that it does not narrow the search.
    m_container->read(inventoryScanProvider)
        .set(QStringLiteral("6221"), QStringLiteral("LOT9"), QStringList{QStringLiteral("p")});
    EXPECT_FALSE(m_holder->input().band);
    EXPECT_EQ(m_holder->input().search, QStringLiteral("6221"));
    EXPECT_EQ(view().rows.size(), 2);  // every batch of the products carrying it
}

TEST_F(ExpiryHolderTest, TheReturnsOutcomeLandsInTheNote) {
    start({expiringBatch("a", 10, 1, 1)}, true);
    struct Case {
        const char* name;
        supplier_return_seam::Outcome outcome;
        std::optional<ExpiryNote> note;
    };
    const Case cases[] = {
        {"dismissed", {}, std::nullopt},
        {"posted",
         {std::nullopt, QStringLiteral("تم الإرجاع")},
         ExpiryNote{QStringLiteral("تم الإرجاع"), false}},
        {"refused",
         {QStringLiteral("الكمية أكبر من المتاح"), std::nullopt},
         ExpiryNote{QStringLiteral("الكمية أكبر من المتاح"), true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcome is copied into the lambda. The coroutine reads it from there, so a run has
        // to finish before the next install() replaces the lambda; awaiting it below ensures that.
        supplier_return_seam::install([outcome = c.outcome](QObject*, ProviderContainer&,
                                                            supplier_return_seam::Request request)
                                          -> QCoro::Task<supplier_return_seam::Outcome> {
            // ASSERT_TRUE would not compile here, as it needs a plain return, which a coroutine
            // cannot have.
            EXPECT_TRUE(request.expiringOnly);
            co_return outcome;
        });
        // Clears the note of the case before, so each case starts without one.
        m_holder->hideNote();
        EXPECT_TRUE(view().returnEnabled);
        testing::await(m_holder->returnToSupplier(nullptr));
        EXPECT_FALSE(view().returning);
        EXPECT_EQ(view().note, c.note);
    }
}

TEST_F(ExpiryHolderTest, AFailedRunClearsTheReturningFlag) {
    start({expiringBatch("a", 10, 1, 1, "6221")}, true);
    bool failing = false;
    supplier_return_seam::install(
        [&](QObject*, ProviderContainer&,
            supplier_return_seam::Request) -> QCoro::Task<supplier_return_seam::Outcome> {
            if (failing)
                throw std::runtime_error("dialog failed");
            co_return supplier_return_seam::Outcome{};
        });
    failing = true;
    // The task passes the runner's exception on to whoever awaits it. The flag must still be
    // cleared on the way, or the state would go on reporting a return in progress.
    EXPECT_THROW(testing::await(m_holder->returnToSupplier(nullptr)), std::runtime_error);
    EXPECT_FALSE(view().returning);
    EXPECT_FALSE(view().note);
}

TEST_F(ExpiryHolderTest, WithoutAPostingContextTheReturnIsOff) {
    start({expiringBatch("a", 10, 1, 1)});
    bool ran = false;
    supplier_return_seam::install(
        [&ran](QObject*, ProviderContainer&,
               supplier_return_seam::Request) -> QCoro::Task<supplier_return_seam::Outcome> {
            ran = true;
            co_return supplier_return_seam::Outcome{};
        });
    EXPECT_FALSE(view().returnEnabled);
    // Called directly, past the disabled button, so the holder itself has to refuse to start the
    // runner.
    testing::await(m_holder->returnToSupplier(nullptr));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace velora
