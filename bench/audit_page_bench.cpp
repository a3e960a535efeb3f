// The audit page's view for a month of 50,000 events (every kind, failed-PIN
// bursts and price sittings among them, over four tills and six people),
// once as the page opens (logins hidden) and once with every kind shown and
// a person chosen. Beside them, the bare groupRows of the same list, which
// the view cannot do without. The figure that matters is the ratio, all in
// one run.
#include "domain/audit/audit_row.h"
#include "features/audit/application/audit_page_view.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace velora;

// Everything here runs in memory: a fixed list of 50,000 events is built once, and three
// benchmarks then read that same list without changing it. The template fills the fields shared by
// the event types, and the switch in monthOfEvents adds what each kind needs. Each benchmark
// fetches the list before its timed loop, so building it is not measured. People and tills follow
// from the event's number, which makes every run see the same data.
template <class Event>
Event made(int i, const QDateTime& at) {
    Event e;
    e.id = QStringLiteral("e%1").arg(i, 6, 10, QLatin1Char('0'));
    e.at = at;
    e.actorId = QStringLiteral("u%1").arg(i % 6);
    e.who = QStringLiteral("الموظف ") + QString::number(i % 6);
    e.terminalId = QStringLiteral("t%1").arg(i % 4);
    e.till = QStringLiteral("الكاونتر ") + QString::number(i % 4);
    return e;
}

// Newest first: one event every 52 seconds back from the end of the month.
const AuditPageSources& monthOfEvents() {
    // Built by the first benchmark to ask and shared by the rest, so the view and its baseline
    // work on identical events.
    static const AuditPageSources sources = [] {
        AuditPageSources s;
        s.now = QDateTime(QDate(2026, 3, 30), QTime(18, 0));
        std::vector<AuditEvent> events;
        events.reserve(50000);
        for (int i = 0; i < 50000; ++i) {
            // The last event lies 52 * 49,999 = 2,599,948 seconds back, a little over 30 days.
            const QDateTime at = s.now.addSecs(-52LL * i);
            // Each ten events hold three logins, two price changes, a refund, a discount, two
            // overrides and a reopening, so the whole list has 15,000 logins and 5,000 reopenings.
            switch (i % 10) {
                case 0:
                case 1:
                case 2: {
                    auto e = made<LoginEvent>(i, at);
                    e.kind = i % 10 == 2 ? LoginKind::pinFailed : LoginKind::pinUnlock;
                    events.emplace_back(e);
                    break;
                }
                case 3:
                case 4: {
                    auto e = made<PriceEvent>(i, at);
                    e.product = QStringLiteral("Augmentin 1g");
                    // % and * bind equally from the left, so this is (i % 7) * 250. As i ends in 3
                    // or 4 here, the new price is 1,750 or 2,000, while the old one runs from
                    // 1,000 to 2,500: i = 13 falls from 2,500 to 1,750, i = 23 rises from 1,500 to
                    // 1,750, and i = 3 stays at 1,750.
                    e.oldPriceIqd = 1000 + i % 7 * 250;
                    e.newPriceIqd = 1000 + i % 5 * 250;
                    events.emplace_back(e);
                    break;
                }
                case 5: {
                    auto e = made<RefundEvent>(i, at);
                    e.returnDocNo = QStringLiteral("R-%1").arg(i);
                    e.invoiceDocNo = QStringLiteral("S-%1").arg(i);
                    e.invoiceTotalIqd = 20000;
                    e.amountIqd = i % 2 ? 20000 : 5000;
                    // One step past the actor, so the person refunding is not the one who sold: i
                    // = 5 has u5 refunding a sale of u0.
                    e.cashierId = QStringLiteral("u%1").arg((i + 1) % 6);
                    e.cashier = QStringLiteral("الكاشير");
                    e.soldAt = at.addSecs(-3600);
                    events.emplace_back(e);
                    break;
                }
                case 6: {
                    auto e = made<DiscountEvent>(i, at);
                    e.docNo = QStringLiteral("S-%1").arg(i);
                    e.subtotalIqd = 40000;
                    e.discountIqd = 5000;
                    e.approvedBy = QStringLiteral("u0");
                    e.approver = QStringLiteral("المالك");
                    events.emplace_back(e);
                    break;
                }
                case 7:
                case 8: {
                    auto e = made<OverrideEvent>(i, at);
                    e.kind = SaleOverrideKind::belowCost;
                    e.docNo = QStringLiteral("S-%1").arg(i);
                    e.productName = QStringLiteral("Panadol");
                    e.approvedBy = QStringLiteral("u0");
                    e.approver = QStringLiteral("المالك");
                    e.detail = {{"loss_iqd", 500}, {"net_iqd", 2500}};
                    events.emplace_back(e);
                    break;
                }
                default: {
                    auto e = made<ReopenEvent>(i, at);
                    // The template gave every event a till, and a reopening here is to have none,
                    // so both fields are cleared again.
                    e.terminalId.reset();
                    e.till.reset();
                    e.businessDate = at.date().toString(Qt::ISODate);
                    e.reason = QStringLiteral("فاتورة نُسيت");
                    events.emplace_back(e);
                    break;
                }
            }
        }
        s.events = std::move(events);
        return s;
    }();
    return sources;
}

void AuditPageViewAsOpened(benchmark::State& state) {
    const AuditPageSources& s = monthOfEvents();
    const AuditPageChoices choices;
    for (auto _ : state)
        benchmark::DoNotOptimize(audit_page_view::of(s, choices));
    // Counts the events handed in, not the rows shown, so the rates of all three benchmarks share
    // one unit.
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(AuditPageViewAsOpened)->Unit(benchmark::kMillisecond);

void AuditPageViewEveryKindOnePerson(benchmark::State& state) {
    const AuditPageSources& s = monthOfEvents();
    AuditPageChoices choices;
    choices.shown = {audit_type::all.begin(), audit_type::all.end()};
    // u1 is the actor where i % 6 is 1, which is 8,334 events. Those numbers are all odd, so they
    // include unlocks, prices, refunds, overrides and reopenings but no discounts or failed PINs.
    choices.person = QStringLiteral("u1");
    for (auto _ : state)
        benchmark::DoNotOptimize(audit_page_view::of(s, choices));
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(AuditPageViewEveryKindOnePerson)->Unit(benchmark::kMillisecond);

void BareGroupRows(benchmark::State& state) {
    const AuditPageSources& s = monthOfEvents();
    for (auto _ : state)
        benchmark::DoNotOptimize(groupRows(*s.events));
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BareGroupRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
