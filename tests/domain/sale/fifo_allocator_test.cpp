// Batches in FIFO order, expiry by month, and the allocation of a wanted
// quantity with expired stock kept apart.

#include "domain/sale/fifo_allocator.h"
#include "domain/sale/batch_number.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks how a wanted quantity is taken from dated batches: they are put in order, expired ones
// are taken or held back by a flag, and the outcome is slices, a shortfall and a blocked count.
// The allocation tests pass this one sale time, so expiry is judged against 10 March 2026 and the
// real clock plays no part. The later tests pin the month rule for expiry and the handling of
// batch numbers that carry the unknown marker.
const QDateTime kFifoSaleTime(QDate(2026, 3, 10), QTime(11, 0));

// Batches share a received date and cost unless a test gives its own, so ordering falls through to
// expiry and id. The quantity is passed on unchecked, which lets a test build zero and negative
// stock.
BatchAvailability fifoBatch(const char* id, std::int64_t qty, std::optional<QDate> expiry,
                            QDate received = QDate(2026, 1, 5), std::int64_t cost = 100) {
    return BatchAvailability{QString::fromLatin1(id),
                             QStringLiteral("L-") + id,
                             expiry,
                             QDateTime(received, QTime(9, 0)),
                             cost,
                             qty};
}

// Judged against kFifoSaleTime: June 2027 is still ahead, while January 2026 had ended by 10
// March.
const QDate kFifoFresh(2027, 6, 1);
const QDate kFifoExpired(2026, 1, 1);

std::vector<QString> fifoIds(const std::vector<BatchAvailability>& batches) {
    std::vector<QString> ids;
    for (const auto& b : batches)
        ids.push_back(b.batchId);
    return ids;
}

// "late" is expired yet comes last, because the received date is compared before expiry. Among the
// rest "soon" leads with June 2026, a to c tie on June 2027 and fall to the id, and "never"
// follows since no expiry sorts after a date.
TEST(FifoAllocator, OrdersByReceivedThenExpiryThenId) {
    const std::vector<BatchAvailability> batches = {
        fifoBatch("c", 1, kFifoFresh),
        fifoBatch("a", 1, kFifoFresh),
        fifoBatch("late", 1, kFifoExpired, QDate(2026, 2, 1)),
        fifoBatch("b", 1, kFifoFresh),
        fifoBatch("soon", 1, QDate(2026, 6, 1)),
        fifoBatch("never", 1, std::nullopt),
    };
    EXPECT_EQ(fifoIds(FifoAllocator::order(batches)),
              (std::vector<QString>{"soon", "a", "b", "c", "never", "late"}));
    EXPECT_EQ(batches[0].batchId, QStringLiteral("c"));  // the input stays
}

struct FifoCase {
    const char* what;
    bool allowExpired;
    std::vector<BatchAvailability> batches;
    std::int64_t wanted;
    std::vector<std::pair<QString, std::int64_t>> slices;
    std::int64_t shortfall;
    // Expired stock that could have filled the shortfall, so it is the smaller of the two: 20
    // expired and 3 short give 3.
    std::int64_t blocked;
};

TEST(FifoAllocator, AllocatesFirstInFirstOut) {
    // Received before the default date, so it stands ahead of the fresh batch and, when allowed,
    // serves all 8 by itself.
    const BatchAvailability oldExpired = fifoBatch("x", 20, kFifoExpired, QDate(2025, 6, 1));
    const BatchAvailability fresh = fifoBatch("f", 5, kFifoFresh);
    const FifoCase cases[] = {
        {"short over two batches",
         false,
         {fifoBatch("a", 4, kFifoFresh), fifoBatch("b", 3, kFifoFresh)},
         10,
         {{"a", 4}, {"b", 3}},
         3,
         0},
        {"an expired batch ahead, not allowed", false, {oldExpired, fresh}, 8, {{"f", 5}}, 3, 3},
        {"the same, allowed", true, {oldExpired, fresh}, 8, {{"x", 8}}, 0, 0},
        {"blocked only up to the shortfall",
         false,
         {fifoBatch("x", 10, kFifoExpired, QDate(2025, 6, 1)), fifoBatch("f", 20, kFifoFresh)},
         5,
         {{"f", 5}},
         0,
         0},
        {"blocked counts expired batches after the wanted quantity is served",
         false,
         {fifoBatch("f", 2, kFifoFresh), fifoBatch("x", 10, kFifoExpired, QDate(2026, 2, 1))},
         5,
         {{"f", 2}},
         3,
         3},
        {"empty and negative batches are skipped",
         false,
         {fifoBatch("z", 0, kFifoFresh), fifoBatch("n", -4, kFifoFresh),
          fifoBatch("f", 9, kFifoFresh)},
         6,
         {{"f", 6}},
         0,
         0},
        {"a batch without an expiry date never expires",
         false,
         {fifoBatch("never", 3, std::nullopt)},
         3,
         {{"never", 3}},
         0,
         0},
        {"nothing wanted", false, {fresh}, 0, {}, 0, 0},
        {"no batches", false, {}, 4, {}, 4, 0},
    };
    for (const FifoCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Allocation a =
            FifoAllocator::allocate(c.allowExpired, c.batches, c.wanted, kFifoSaleTime);
        std::vector<std::pair<QString, std::int64_t>> slices;
        for (const auto& s : a.slices)
            slices.emplace_back(s.batchId, s.qty);
        EXPECT_EQ(slices, c.slices);
        EXPECT_EQ(a.shortfall, c.shortfall);
        EXPECT_EQ(a.blockedExpired, c.blocked);
        // Wanted stock ends up either in a slice or in the shortfall: 5 allocated and 3 short make
        // the 8 wanted.
        EXPECT_EQ(a.allocatedQty() + a.shortfall, std::max<std::int64_t>(c.wanted, 0));
    }
}

TEST(FifoAllocator, SlicesCarryTheBatchAndTheExpiredFlag) {
    const Allocation a =
        FifoAllocator::allocate(true,
                                {fifoBatch("x", 2, kFifoExpired, QDate(2025, 6, 1), 450),
                                 fifoBatch("f", 5, kFifoFresh, QDate(2026, 1, 5), 500)},
                                4, kFifoSaleTime);
    ASSERT_EQ(a.slices.size(), 2);
    EXPECT_EQ(a.slices[0], (AllocationSlice{"x", "L-x", kFifoExpired, 450, 2, true, false}));
    EXPECT_EQ(a.slices[1], (AllocationSlice{"f", "L-f", kFifoFresh, 500, 2, false, false}));
    // Each slice is costed at its own batch's unit cost: 900 + 1,000 = 1,900.
    EXPECT_EQ(a.costIqd(), 2 * 450 + 2 * 500);
}

TEST(BatchAvailability, DispensableThroughTheLastDayOfTheExpiryMonth) {
    const BatchAvailability march = fifoBatch("m", 1, QDate(2025, 3, 1));
    // The value is midnight at the start of the last day, yet 23:59 on that day still passes
    // below, so the check has to compare days and not times.
    EXPECT_EQ(march.lastDispensableDay(), QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    EXPECT_TRUE(march.isDispensableOn(QDateTime(QDate(2025, 3, 31), QTime(23, 59))));
    EXPECT_FALSE(march.isDispensableOn(QDateTime(QDate(2025, 4, 1), QTime(0, 0))));
    // Any day of the month names the same month; February of a leap year.
    EXPECT_EQ(fifoBatch("l", 1, QDate(2024, 2, 17)).lastDispensableDay()->date(),
              QDate(2024, 2, 29));
    EXPECT_EQ(fifoBatch("d", 1, QDate(2025, 12, 9)).lastDispensableDay()->date(),
              QDate(2025, 12, 31));

    // No expiry date: dispensable on any day, and no last day.
    const BatchAvailability never = fifoBatch("n", 1, std::nullopt);
    EXPECT_EQ(never.lastDispensableDay(), std::nullopt);
    EXPECT_TRUE(never.isDispensableOn(QDateTime(QDate(2999, 1, 1), QTime(0, 0))));
    // An optional holding a null QDate differs from an empty optional, but it too is treated as
    // having no expiry.
    const BatchAvailability invalid = fifoBatch("i", 1, QDate());
    EXPECT_TRUE(invalid.isDispensableOn(kFifoSaleTime));
}

TEST(BatchNumber, UnknownNumbersAreToldByTheirMarker) {
    EXPECT_TRUE(isUnknownBatchNumber(kUnknownBatchPrefix + QStringLiteral("0192")));
    // The Arabic word for unknown, without the marker, is an ordinary number.
    EXPECT_FALSE(isUnknownBatchNumber(QStringLiteral("غير معروف 0192")));
    EXPECT_FALSE(isUnknownBatchNumber(QStringLiteral("L-1")));
    // The text after the marker is dropped and the received date is shown in its place, without
    // zero padding.
    EXPECT_EQ(displayBatchNumber(kUnknownBatchPrefix + QStringLiteral("x"),
                                 QDateTime(QDate(2025, 3, 7), QTime(12, 0))),
              QStringLiteral("غير معروف · وارد 2025/3/7"));
}

}  // namespace
}  // namespace velora
