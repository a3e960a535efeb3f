#pragma once

// The past-day sealing suites: the owner's account on T1, a catch-up that
// answers what the test says (and may bring other terminals' rows, as a pull
// does), and rows of past days.

#include "data/shifts/day_sweep_providers.h"
#include "eod_fixture.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <qcoro/qcorotimer.h>
#include <QTimer>

#include <functional>
#include <string>

namespace velora::testing {

class DaySweepFixture : public EodFixture {
protected:
    std::vector<ProviderOverride> overrides() override {
        auto all = EodFixture::overrides();
        all.push_back(
            serverCatchUpProvider.overrideWithValue(ServerCatchUp([this] { return catchUp(); })));
        return all;
    }

    QCoro::Task<bool> catchUp() {
        ++m_catchUps;
        ++m_pulling;
        m_mostPulling = std::max(m_mostPulling, m_pulling);
        if (m_onPull)
            m_onPull();
        if (!m_pulledRows.empty()) {
            // What the pull brings from other terminals, applied as pulled data is.
            const std::vector<std::string> rows = std::exchange(m_pulledRows, {});
            auto apply = db::applyTransaction(pool(), [rows](db::Connection& c) {
                for (const auto& row : rows)
                    c.exec(row);
            });
            co_await std::move(apply);
        }
        if (m_holdPulls) {
            // Held until the test restarts the timer at 0.
            m_release.setSingleShot(true);
            m_release.start(3600000);
            co_await m_release;
        }
        --m_pulling;
        co_return m_reachable;
    }

    // A shift of `date` on `terminal` handed over by `closer`, with a sale in cash.
    void tradedDay(const char* id, const char* terminal, const char* date, const char* closedAt,
                   const char* closer = "u1", std::int64_t cash = 1000) {
        sql({shift({.id = id,
                    .terminal_id = terminal,
                    .shift_no = std::string("SHF-") + id,
                    .status = "closed",
                    .opened_by = "u1",
                    .opened_at = std::string(date) + "T06:00:00.000Z",
                    .business_date = date,
                    .closed_by = closer,
                    .closed_at = closedAt}),
             cashRow(id, terminal, date, cash)});
    }
    // The manager u2 holds `rights` besides closeDay: the automatic seal is
    // written in the last closer's name, who must hold closeDay.
    void managerClosesDays(std::vector<const char*> rights = {}) {
        rights.push_back("close_day");
        std::vector<std::string> rows;
        int n = 0;
        for (const char* right : rights) {
            rows.push_back(std::string("INSERT INTO role_permissions (id, pharmacy_id, role, "
                                       "permission, allowed, updated_at) VALUES ('rm") +
                           std::to_string(++n) + "', 'ph', 'manager', '" + right + "', 1, 'x')");
        }
        sql(rows);
    }
    void openDrawer(const char* id, const char* terminal, const char* date) {
        sql({shift({.id = id,
                    .terminal_id = terminal,
                    .shift_no = std::string("SHF-") + id,
                    .opened_by = "u1",
                    .opened_at = std::string(date) + "T06:00:00.000Z",
                    .business_date = date})});
    }
    static std::string cashRow(const char* shiftId, const char* terminal, const char* date,
                               std::int64_t amount) {
        return std::string(
                   "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, "
                   "entry_type, amount_iqd, occurred_at, business_date, created_at, "
                   "created_by) VALUES (lower(hex(randomblob(8))), 'ph', '") +
               shiftId + "', '" + terminal + "', 'sale_cash_in', " + std::to_string(amount) +
               ", '" + date + "T12:00:00.000Z', '" + date + "', 'x', 'u1')";
    }
    void secondTerminal() {
        sql(
            {"INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
             "('t2', 'ph', 'T2', 'Back', 'x', 'x')"});
    }
    // The live closures as "date:forced", oldest first.
    QStringList closures() {
        QStringList out;
        for (int i = 0;; ++i) {
            const auto v = value(
                "SELECT business_date || ':' || forced FROM day_closures WHERE "
                "reopened_at IS NULL ORDER BY business_date LIMIT 1 OFFSET " +
                std::to_string(i));
            if (!std::holds_alternative<QString>(v))
                return out;
            out << std::get<QString>(v);
        }
    }

    int m_catchUps = 0;
    int m_pulling = 0;
    int m_mostPulling = 0;
    bool m_reachable = true;
    bool m_holdPulls = false;
    QTimer m_release;
    std::function<void()> m_onPull;
    std::vector<std::string> m_pulledRows;
};

}  // namespace velora::testing
