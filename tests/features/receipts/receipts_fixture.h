/*
 * Puts a till, its session and posted sales into the test database and waits until the providers
 * have caught up with them. seedTill has to run before the gate, the permissions or a return are
 * used; seedSale then adds documents to that till. Returns go through the action from the same
 * container, and the work that would follow one is recorded in m_afterwards instead of being done.
 * Values are awaited through live subscriptions, because a read alone does not keep a provider
 * going.
 */
#pragma once

// A till ready to take returns (pharmacy ph, terminal T1 with shift s1 open on
// 2026-03-10, cashier u1 unlocked and allowed to return sales) with posted
// sales seeded as the returns suites seed them, in one provider container.

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/sale/receipt_providers.h"
#include "data/sale/returns_fixture.h"
#include "features/receipts/application/receipt_providers.h"
#include "features/receipts/application/return_action.h"
#include "support/screen_fixture.h"

#include <QList>
#include <QString>

#include <string>
#include <vector>

namespace velora::testing {

class ReceiptsFixture : public ScreenFixture {
protected:
    ReceiptsFixture() : ScreenFixture(QStringLiteral("receipts"), returnsTillStart()) {}

    // The clock starts at 9:00 local time on the day of the shift, so that sales dated 2026-03-10
    // count as today's.
    static QDateTime returnsTillStart() { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); }

    std::vector<ProviderOverride> overrides() override {
        // Stands in for what follows a return: it writes down the document id and the cash, as in
        // "id:2000", for a test to compare. It captures this, so it must not be called once the
        // fixture is gone.
        ReturnAfterwards afterwards{[this](const QString& id, std::int64_t cash) {
            m_afterwards.push_back(id + QLatin1Char(':') + QString::number(cash));
        }};
        return {noCloudIdentity(), returnAfterwardsProvider.overrideWithValue(afterwards)};
    }

    // The till, and the session values kept live as the screens keep them.
    void seedTill(bool openShift = true) {
        await(db::applyTransaction(pool(), [openShift](db::Connection& c) {
            returns_test::seedTill(c);
            // The opening time is moved to the till's day, before the clock's start, to match the
            // documents seeded by the suites.
            c.exec("UPDATE shifts SET opened_at = '2026-03-10T06:00:00.000Z' WHERE id = 's1'");
            if (!openShift)
                c.exec("UPDATE shifts SET status = 'closed' WHERE id = 's1'");
            c.exec(
                "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) "
                "VALUES ('t1', 'ph', 'T1', 'Till', 'x', 'x')");
            c.exec(
                "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
                "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')");
            c.exec("INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')");
            c.exec("INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')");
        }));
        // These four are kept for the whole test. Without a listener they could be let go of
        // between two reads and fall back to loading.
        keep(postingGateProvider);
        keep(grantedPermissionsProvider);
        keep(currentProfileProvider);
        keep(openShiftProvider);
        settleUntil([&] {
            const PostingGate gate = m_container->read(postingGateProvider);
            // With a closed shift the gate must name exactly that reason. Any other state, such as
            // one still loading, goes on being waited for, and the right to sell has to be there
            // as well in both cases.
            const bool settled = openShift ? std::holds_alternative<PostingContext>(gate)
                                           : std::holds_alternative<NoOpenShift>(gate);
            return settled && m_container->read(canProvider(Permission::sell));
        });
    }

    // The lines are numbered from 1 in the order given. The sale goes in before its lines, and one
    // transaction holds them all, so no reader sees a sale without its lines.
    void seedSale(const returns_test::SeededSale& s, QList<returns_test::SeededLine> lines) {
        await(db::applyTransaction(pool(), [s, lines](db::Connection& c) {
            returns_test::sale(c, s);
            int n = 0;
            for (const auto& l : lines)
                returns_test::item(c, s.id, ++n, l);
        }));
    }

    // Tells which state the gate holds now, without waiting; call it after the gate has settled.
    template <class Case>
    bool gateIs() {
        return std::holds_alternative<Case>(m_container->read(postingGateProvider));
    }

    ReturnAction& action() { return m_container->read(returnActionProvider); }

    // The sale's lines as the sheet reads them.
    QList<ReturnableLine> linesOf(const QString& saleId) {
        // The subscription lasts until the end of this method, so the provider is not dropped
        // during the wait.
        const auto& member = receiptLinesProvider(saleId);
        auto sub = m_container->listen(member, [](const auto&) {});
        // Loading also ends with a failure, and then the list comes back empty. A test should
        // therefore check the size before it uses the lines.
        settleUntil([&] { return !m_container->read(receiptLinesProvider(saleId)).isLoading(); });
        return m_container->read(receiptLinesProvider(saleId)).valueOr({});
    }

    QStringList m_afterwards;
};

}  // namespace velora::testing
