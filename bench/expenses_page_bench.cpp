// The expenses page's view rebuilt per keystroke: 300 entries of the window
// (every tenth reversed, with its reversing row) under 200 categories, the
// search typed one letter at a time. Beside it, the bare filter of the same
// list by the same search rule. The figure that matters is the ratio, both in
// one run.
#include "domain/common/matches_search.h"
#include "features/expenses/application/expenses_view.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace velora;

// Both benchmarks read this one fixture, so their times compare over identical entries and search
// strings.
struct ExpensesBenchData {
    ExpensesSources sources;
    QStringList typed;
};

const ExpensesBenchData& expensesBenchData() {
    // Built on the first call and kept for the process; both benchmarks call this before their
    // timed loop, so the building is never counted.
    static const ExpensesBenchData data = [] {
        ExpensesBenchData d;
        d.sources.businessDate = QStringLiteral("2026-03-10");
        d.sources.posting = true;
        d.sources.mayMoveCash = true;
        for (int i = 0; i < 200; ++i) {
            ExpenseCategory c;
            c.id = QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0'));
            c.name = QStringLiteral("فئة ") + QString::number(i);
            // Every fifth category is inactive, yet entries still point at some of them: entry 5
            // is filed under the inactive k005.
            c.isActive = i % 5 != 0;
            d.sources.categories.push_back(c);
        }
        for (int i = 0; i < 300; ++i) {
            ExpenseEntry e;
            e.id = QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0'));
            e.amountIqd = 1000 * (i % 40 + 1);
            // Ten entries share a day, so 300 entries reach back 29 days, from 2026-03-10 to
            // 2026-02-09.
            e.businessDate = QDate(2026, 3, 10).addDays(-(i / 10)).toString(Qt::ISODate);
            e.occurredAt = QDateTime(QDate::fromString(e.businessDate, Qt::ISODate),
                                     QTime(8 + i % 12, i % 60));
            // Every fourth entry has no category; the others copy the category's name beside its
            // id, since the bare filter searches the entry alone.
            if (i % 4 != 0) {
                e.expenseCategoryId = d.sources.categories[i % 200].id;
                e.categoryName = d.sources.categories[i % 200].name;
            }
            if (i % 3 != 0)
                e.memo = QStringLiteral("أجرة توصيل طلبية ") + QString::number(i);
            e.createdByName = i % 2 ? QStringLiteral("سارة الكاتب") : QStringLiteral("Omar Haddad");
            // The id must be padded exactly as above to name the row before it: entry 11 reverses
            // e0010, which falls on the same day.
            if (i % 10 == 1)
                e.reversesDocId = QStringLiteral("e%1").arg(i - 1, 4, 10, QLatin1Char('0'));
            if (i % 10 == 0)
                e.reversedBy = 1;
            d.sources.entries.push_back(e);
        }
        const QString word = QStringLiteral("omar haddad");
        // Starts at one letter, so an empty search is never timed; the word gives 11 steps, from
        // "o" to "omar haddad".
        for (int n = 1; n <= word.size(); ++n)
            d.typed << word.left(n);
        return d;
    }();
    return data;
}

void ExpensesPageViewPerKeystroke(benchmark::State& state) {
    const ExpensesBenchData& d = expensesBenchData();
    ExpensesInput input;
    int k = 0;
    for (auto _ : state) {
        // Wraps to "o" after the full word, so the reported time averages over the prefixes;
        // nothing else in the input changes.
        input.search = d.typed[k++ % d.typed.size()];
        benchmark::DoNotOptimize(expenses_view::of(d.sources, input));
    }
}
BENCHMARK(ExpensesPageViewPerKeystroke);

void BareFilterPerKeystroke(benchmark::State& state) {
    const ExpensesBenchData& d = expensesBenchData();
    int k = 0;
    for (auto _ : state) {
        // Normalising is timed with each keystroke; the fifth prefix, "omar ", trims to the same
        // query as the fourth.
        const QString query = d.typed[k++ % d.typed.size()].trimmed().toLower();
        // The pointers stay valid because the static entries are never changed after they are
        // built.
        std::vector<const ExpenseEntry*> shown;
        for (const ExpenseEntry& e : d.sources.entries) {
            if (matchesSearch(query, {e.memo, e.categoryName, e.createdByName}))
                shown.push_back(&e);
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BareFilterPerKeystroke);

}  // namespace

BENCHMARK_MAIN();
