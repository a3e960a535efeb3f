#include "data/inventory/inventory_scan_providers.h"
#include "support/provider_fixture.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace velora::testing {
namespace {

class InventoryScanChannelTest : public ProviderFixture {};

TEST_F(InventoryScanChannelTest, EveryEventIsNewAndNumberedInTheContainersLife) {
    auto& scans = m_container->read(inventoryScanProvider);
    EXPECT_FALSE(scans.state());
    int heard = 0;
    auto subscription = m_container->listen(inventoryScanProvider, [&heard](auto&) { ++heard; });
    const InventoryScanEvent& first = scans.set(QStringLiteral("123"), std::nullopt, QStringList{});
    EXPECT_EQ(first.seq, 1);
    const auto held = scans.state();
    scans.set(QStringLiteral("123"), std::nullopt, QStringList{});
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(scans.state()->seq, 2);
    EXPECT_NE(scans.state(), held);
    // A new container starts from 1 again.
    makeContainer();
    EXPECT_EQ(m_container->read(inventoryScanProvider).set(QStringLiteral("x"), {}, {}).seq, 1);
}

TEST_F(InventoryScanChannelTest, HoldsAddUpAndNeverFallBelowZero) {
    struct Case {
        const char* steps;  // h: hold, r: release
        int holds;
    };
    for (const Case& c :
         {Case{"hhr", 1}, Case{"r", 0}, Case{"hrr", 0}, Case{"hh", 2}, Case{"rrhh", 2}}) {
        SCOPED_TRACE(c.steps);
        makeContainer();
        auto& holds = m_container->read(inventoryScanHoldsProvider);
        for (const char* s = c.steps; *s; ++s)
            *s == 'h' ? holds.hold() : holds.release();
        EXPECT_EQ(holds.state(), c.holds);
    }
}

// A dialog queues its hold and release on the counter it read at its setup;
// once the container is rebuilt those calls are dropped, and the new
// container's counter is untouched.
TEST_F(InventoryScanChannelTest, AHoldOrReleaseQueuedBeforeARebuildDoesNothing) {
    QPointer<InventoryScanHolds> old = &m_container->read(inventoryScanHoldsProvider);
    QMetaObject::invokeMethod(old, &InventoryScanHolds::hold, Qt::QueuedConnection);
    drainEvents();
    EXPECT_EQ(old->state(), 1);
    QMetaObject::invokeMethod(old, &InventoryScanHolds::hold, Qt::QueuedConnection);
    QMetaObject::invokeMethod(old, &InventoryScanHolds::release, Qt::QueuedConnection);
    makeContainer();
    drainEvents();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(m_container->read(inventoryScanHoldsProvider).state(), 0);
}

}  // namespace
}  // namespace velora::testing
