// The materials page over 50,000 products: narrowing (search, scan) and
// ordering the list, and painting a frame of the lazy list while scrolling.
// Each runs beside a bare baseline over the same data (a plain substring
// scan, a plain sort of integers, a bare list view with Qt's default
// delegate), so the figure that matters is the ratio of the two.
// "longest_ms" is the longest single step seen: UI-thread work of one event.
//
// The whole page over a database of the same size: opening it on a warm
// database (the live catalogue kept by the session, and read anew by a
// session that has not read it), then a keystroke of the search, a change of
// order, a scan and a scroll step of the page, each up to its next painted
// frame. Their baselines: the names into a bare list view (from memory, and
// from a bare statement), and the same steps on that bare list.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include "bench_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/catalogue/materials_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "features/catalogue/application/materials_view.h"
#include "features/catalogue/presentation/materials_delegate.h"
#include "features/catalogue/presentation/materials_model.h"
#include "features/catalogue/presentation/materials_page.h"
#include "features/catalogue/presentation/materials_sliver.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/page/page_table.h"
#include "kit/theme/app_theme.h"

namespace {

using namespace velora;

constexpr int kProducts = 50000;

const CatalogueList& catalogue() {
    static const CatalogueList list = [] {
        static const char* stems[] = {"Amoxil", "Augmentin", "Panadol", "Brufen", "Zinnat",
                                      "Flagyl", "Ventolin",  "Otrivin", "Nexium", "Lipitor"};
        QList<CatalogueItem> items;
        items.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            CatalogueItem it;
            it.id = QStringLiteral("p%1").arg(i);
            it.name = QStringLiteral("%1 %2").arg(QLatin1String(stems[i % 10])).arg(i);
            it.genericName = QStringLiteral("Generic %1").arg(i % 997);
            it.strength = QStringLiteral("%1 mg").arg(50 * (1 + i % 20));
            it.qtyOnHand = (i * 37) % 400 - 20;
            it.lowStockUnits = 10;
            it.stockLevel = stock_level::of(it.qtyOnHand, it.lowStockUnits);
            it.defaultPriceIqd = 250 * (1 + i % 80);
            it.unitsPerStrip = 1 + i % 10;
            it.unitsPerPack = it.unitsPerStrip * (1 + i % 3);
            items.append(it);
        }
        return CatalogueList(items);
    }();
    return list;
}

void report(benchmark::State& state, qint64 longest) {
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

void BM_BareSubstringScan(benchmark::State& state) {
    const auto& list = catalogue();
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        std::vector<int> out;
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].name.contains(QLatin1String("amox"), Qt::CaseInsensitive))
                out.push_back(i);
        }
        benchmark::DoNotOptimize(out);
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_BareSubstringScan)->Unit(benchmark::kMillisecond);

void BM_MaterialsSearch(benchmark::State& state) {
    MaterialsQuery query;
    query.search = QStringLiteral("amox");
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(visibleRows(catalogue(), query));
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsSearch)->Unit(benchmark::kMillisecond);

void BM_MaterialsScan(benchmark::State& state) {
    MaterialsQuery query;
    query.search = QStringLiteral("6291100012345");
    query.scanFilter = QSet<QString>{QStringLiteral("p4242")};
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(visibleRows(catalogue(), query));
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsScan)->Unit(benchmark::kMillisecond);

void BM_BareIntegerSort(benchmark::State& state) {
    const auto& list = catalogue();
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        std::vector<std::int64_t> keys;
        keys.reserve(static_cast<std::size_t>(list.size()));
        for (const auto& it : list)
            keys.push_back(it.qtyOnHand);
        std::stable_sort(keys.begin(), keys.end(), std::greater<>());
        benchmark::DoNotOptimize(keys);
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_BareIntegerSort)->Unit(benchmark::kMillisecond);

void BM_MaterialsSort(benchmark::State& state) {
    MaterialsQuery query;
    query.sort = static_cast<MaterialSort>(state.range(0));
    qint64 longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(visibleRows(catalogue(), query));
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsSort)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void scrollAndPaint(benchmark::State& state, QAbstractItemView& view) {
    QScrollBar* bar = view.verticalScrollBar();
    qint64 longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        int next = bar->value() + 3 * 74;
        if (next > bar->maximum())
            next = 0;
        timer.start();
        bar->setValue(next);
        view.viewport()->repaint();
        longest = std::max(longest, timer.nsecsElapsed());
    }
    report(state, longest);
}

void BM_BareListViewScroll(benchmark::State& state) {
    static QStringListModel* model = [] {
        QStringList names;
        for (const auto& it : catalogue())
            names.append(it.name);
        return new QStringListModel(names);
    }();
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(model);
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, view);
}
BENCHMARK(BM_BareListViewScroll)->Unit(benchmark::kMicrosecond);

void BM_MaterialsListScroll(benchmark::State& state) {
    auto* model = new MaterialsModel;
    QElapsedTimer t;
    t.start();
    model->setContent(catalogue(), visibleRows(catalogue(), {}));
    state.counters["fill_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6;
    PageTableLook look;
    look.columns = MaterialsDelegate::columns();
    look.clickable = true;
    PosLayoutScope scope;
    auto* table = new PageTable(look, model);
    table->view()->setItemDelegate(new MaterialsDelegate(table));
    scope.setChild(table);
    scope.resize(1280, 800);
    scope.show();
    QCoreApplication::processEvents();
    scrollAndPaint(state, *table->view());
    delete model;
}
BENCHMARK(BM_MaterialsListScroll)->Unit(benchmark::kMicrosecond);

using velora::bench::run;

// Waits for `done`; a wait of a minute means the set-up is broken, and the
// run stops rather than time a page that never filled. Returns the longest
// single turn of the event loop meanwhile (the longest stall of the UI
// thread, at least 5 ms whenever events kept coming).
template <class Pred>
qint64 settle(Pred done, const char* what) {
    QElapsedTimer t;
    t.start();
    QElapsedTimer turn;
    qint64 longest = 0;
    while (!done()) {
        if (t.hasExpired(60000)) {
            fprintf(stderr, "gave up waiting for %s\n", what);
            std::exit(1);
        }
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed());
    }
    return longest;
}

// A manager at a till, 50,000 products with a batch and two movements each
// in the last thirty days, a barcode on every tenth.
const char* const kShop[] = {
    "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
    "VALUES ('ph', 'صيدلية', '00:00', '2026-01-01', '2026-01-01')",
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, updated_at) "
    "VALUES ('u1', 'ph', 'مدير', 'manager', 1, 'x', 'x')",
    "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
    "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
    "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, updated_at) "
    "VALUES ('w1', 'ph', 'المخزن', 'main', 1, 'x', 'x')",
    "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
    "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
    "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
    "VALUES ('rp1', 'ph', 'manager', 'manage_products', 1, 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
    "INSERT INTO products (id, pharmacy_id, name, generic_name, dosage_form, default_price_iqd, "
    "low_stock_units, units_per_pack, units_per_strip, created_at, updated_at) "
    "SELECT printf('p%06d', i), 'ph', printf('%s %05d', CASE i % 5 WHEN 0 THEN 'Amoxil' "
    "WHEN 1 THEN 'Panadol' WHEN 2 THEN 'بروفين' WHEN 3 THEN 'Zinnat' ELSE 'فيتامين' END, "
    "(i * 7919) % 50000), printf('Generic %d', i % 2000), CASE i % 3 WHEN 0 THEN 'tablet' "
    "WHEN 1 THEN 'capsule' ELSE 'bottle' END, 250 * (1 + i % 80), 10, 30, 10, "
    "'2026-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
    "SELECT printf('c%06d', i), 'ph', printf('p%06d', i * 10), printf('%013d', i * 7), 'x' "
    "FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "created_at, updated_at) SELECT printf('b%06d', i), 'ph', printf('p%06d', i), 'L', "
    "date('now', '+' || (i % 700) || ' days'), 'x', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT printf('m%07d', i), 'ph', 'w1', printf('b%06d', (i - 1) % 50000 + 1), "
    "printf('p%06d', (i - 1) % 50000 + 1), CASE WHEN i > 50000 THEN 'sale_out' ELSE "
    "'purchase_in' END, CASE WHEN i > 50000 THEN -(i % 7) ELSE 40 + i % 300 END, "
    "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (i % 20) || ' days'), 'x', 'x' FROM n",
};

struct Shop {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<ProviderContainer> container;
    std::vector<ProviderSubscription> keep;

    Shop() {
        QElapsedTimer phase;
        phase.start();
        auto mark = [&phase](const char* what) {
            fprintf(stderr, "%s: %lld ms\n", what, static_cast<long long>(phase.restart()));
        };
        const QString path = dir.filePath(QStringLiteral("materials.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        mark("migrations");
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kShop)
                c.exec(sql);
        }));
        mark("seed");
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        container = signIn(keep);
        keep.push_back(container->listen(catalogueProvider, [](const auto&) {}));
        settle(
            [&] {
                return container->read(catalogueProvider).valueOr(CatalogueList{}).size() ==
                       kProducts;
            },
            "the live catalogue");
        mark("live catalogue");
    }

    // A session over the open database: the person, the rights and the
    // pharmacy loaded, the catalogue not yet read.
    std::unique_ptr<ProviderContainer> signIn(std::vector<ProviderSubscription>& held) const {
        auto c = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>())});
        auto none = [](const auto&) {};
        held.push_back(c->listen(currentProfileProvider, none));
        held.push_back(c->listen(grantedPermissionsProvider, none));
        held.push_back(c->listen(pharmacyProvider, none));
        held.push_back(c->listen(activeWarehouseIdProvider, none));
        settle(
            [&] {
                return c->read(canProvider(Permission::manageProducts)) &&
                       c->read(pharmacyProvider).hasValue() &&
                       c->read(activeWarehouseIdProvider).hasValue();
            },
            "the session");
        return c;
    }

    CatalogueList items() const { return container->read(catalogueProvider).valueOr({}); }
};

Shop& shop() {
    static Shop s;
    return s;
}

// Shows the page in a desktop-sized scope and waits for its first frame with
// every row; the time is the whole open.
// `longest` is the longest stretch of UI-thread work on the way: building
// and showing the page, a turn of the event loop, or the first frame.
struct OpenPage {
    PosLayoutScope scope;
    MaterialsPage* page;
    qint64 longest = 0;
    explicit OpenPage(ProviderContainer& container) {
        QElapsedTimer t;
        t.start();
        page = new MaterialsPage(container);
        scope.setChild(page);
        scope.resize(1366, 860);
        scope.show();
        longest = t.nsecsElapsed();
        longest = std::max(longest, settle([&] { return page->model()->rowCount() == kProducts; },
                                           "the page's rows"));
        t.start();
        scope.repaint();
        longest = std::max(longest, t.nsecsElapsed());
    }
};

// A bare list view over the page's names, 1366 by 860, the baseline of the
// page's open and of its steps.
struct BareList {
    QStringListModel model;
    QListView view;
    explicit BareList(const QStringList& names) : model(names) {
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(1366, 860);
        view.show();
        QCoreApplication::processEvents();
        view.repaint();
    }
};

QStringList namesOf(const CatalogueList& items, const std::vector<int>& rows) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(rows.size()));
    for (int i : rows)
        names.append(items[i].name);
    return names;
}

std::vector<int> allRows(const CatalogueList& items) {
    std::vector<int> rows(static_cast<std::size_t>(items.size()));
    for (int i = 0; i < items.size(); ++i)
        rows[static_cast<std::size_t>(i)] = i;
    return rows;
}

// Baseline of the open on a warm database: the names already in memory into
// a bare list view, up to its first frame.
void BM_BareOpenList(benchmark::State& state) {
    const CatalogueList items = shop().items();
    const QStringList names = namesOf(items, allRows(items));
    for (auto _ : state) {
        BareList list(names);
        benchmark::DoNotOptimize(list.model.rowCount());
    }
}
BENCHMARK(BM_BareOpenList)->Unit(benchmark::kMillisecond);

// The session keeps the live catalogue, as it does while the app runs.
void BM_MaterialsPageOpen(benchmark::State& state) {
    auto& container = *shop().container;
    qint64 longest = 0;
    for (auto _ : state) {
        OpenPage open(container);
        longest = std::max(longest, open.longest);
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsPageOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// Baseline of the open that reads the catalogue: a bare statement over the
// product names, sorted in memory, into a bare list view.
void BM_BareReadAndOpenList(benchmark::State& state) {
    auto& c = *shop().bare;
    for (auto _ : state) {
        QStringList names;
        names.reserve(kProducts);
        db::Statement s = c.prepare("SELECT name FROM products WHERE is_active = 1");
        while (s.step())
            names.append(s.columnText(0));
        std::sort(names.begin(), names.end());
        BareList list(names);
        benchmark::DoNotOptimize(list.model.rowCount());
    }
}
BENCHMARK(BM_BareReadAndOpenList)->Unit(benchmark::kMillisecond);

// A session that has not read the catalogue yet: the page's own listener
// reads it (the whole read of the live catalogue) before its first frame.
void BM_MaterialsPageOpenReadingTheCatalogue(benchmark::State& state) {
    Shop& s = shop();
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ProviderSubscription> held;
        auto session = s.signIn(held);
        state.ResumeTiming();
        {
            OpenPage open(*session);
            longest = std::max(longest, open.longest);
        }
        state.PauseTiming();
        held.clear();
        session.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, longest);
}
BENCHMARK(BM_MaterialsPageOpenReadingTheCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);

// Steps, each up to its painted frame; "longest_ms" is the longest one, the
// longest stall of the UI thread in the run.
template <class Step>
void timedSteps(benchmark::State& state, Step step, QWidget& frame) {
    qint64 longest = 0;
    QElapsedTimer t;
    int i = 0;
    for (auto _ : state) {
        t.start();
        step(i++);
        QCoreApplication::processEvents();
        frame.repaint();
        longest = std::max(longest, t.nsecsElapsed());
    }
    report(state, longest);
}

// One step on the open page.
template <class Step>
void pageSteps(benchmark::State& state, Step step) {
    OpenPage open(*shop().container);
    timedSteps(
        state, [&](int i) { step(*open.page, i); }, open.scope);
}

// One step on the bare list: new names for the view.
template <class Names>
void bareSteps(benchmark::State& state, Names names) {
    const CatalogueList items = shop().items();
    BareList list(namesOf(items, allRows(items)));
    timedSteps(
        state, [&](int i) { list.model.setStringList(names(items, i)); }, list.view);
}

// Typing "amox" a letter at a time and clearing it again.
const QStringList& typing() {
    static const QStringList steps{"a", "am", "amo", "amox", "amo", "am", "a", ""};
    return steps;
}

void BM_BareListSearchKey(benchmark::State& state) {
    bareSteps(state, [](const CatalogueList& items, int i) {
        const QString& q = typing()[i % typing().size()];
        std::vector<int> rows;
        for (int r = 0; r < items.size(); ++r) {
            if (items[r].name.contains(q, Qt::CaseInsensitive))
                rows.push_back(r);
        }
        return namesOf(items, rows);
    });
}
BENCHMARK(BM_BareListSearchKey)->Unit(benchmark::kMillisecond);

void BM_MaterialsPageSearchKey(benchmark::State& state) {
    pageSteps(state, [](MaterialsPage& page, int i) {
        page.searchEdit()->setText(typing()[i % typing().size()]);
    });
}
BENCHMARK(BM_MaterialsPageSearchKey)->Unit(benchmark::kMillisecond);

void BM_BareListSort(benchmark::State& state) {
    bareSteps(state, [](const CatalogueList& items, int i) {
        std::vector<std::pair<std::int64_t, int>> keys;
        keys.reserve(static_cast<std::size_t>(items.size()));
        for (int r = 0; r < items.size(); ++r) {
            const CatalogueItem& it = items[r];
            keys.emplace_back(i % 2 == 0 ? it.qtyOnHand : it.defaultPriceIqd, r);
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<int> rows;
        rows.reserve(keys.size());
        for (const auto& k : keys)
            rows.push_back(k.second);
        return namesOf(items, rows);
    });
}
BENCHMARK(BM_BareListSort)->Unit(benchmark::kMillisecond);

void BM_MaterialsPageSort(benchmark::State& state) {
    pageSteps(state, [](MaterialsPage& page, int i) {
        page.setSort(static_cast<MaterialSort>(1 + i % 3));
    });
}
BENCHMARK(BM_MaterialsPageSort)->Unit(benchmark::kMillisecond);

// The two owners of a scanned code.
QStringList owners(int i) {
    return {QStringLiteral("p%1").arg(10 * (1 + i % 5000), 6, 10, QChar('0')),
            QStringLiteral("p000001")};
}

void BM_BareListScan(benchmark::State& state) {
    bareSteps(state, [](const CatalogueList& items, int i) {
        const QStringList list = owners(i);
        const QSet<QString> ids(list.begin(), list.end());
        std::vector<int> rows;
        for (int r = 0; r < items.size(); ++r) {
            if (ids.contains(items[r].id))
                rows.push_back(r);
        }
        return namesOf(items, rows);
    });
}
BENCHMARK(BM_BareListScan)->Unit(benchmark::kMillisecond);

void BM_MaterialsPageScan(benchmark::State& state) {
    auto& container = *shop().container;
    pageSteps(state, [&container](MaterialsPage&, int i) {
        // Owned by two products: the list narrows and no sheet opens.
        container.read(inventoryScanProvider)
            .set(QStringLiteral("%1").arg(7 * (1 + i % 5000)), std::nullopt, owners(i));
    });
}
BENCHMARK(BM_MaterialsPageScan)->Unit(benchmark::kMillisecond);

void BM_BareListScrollStep(benchmark::State& state) {
    const CatalogueList items = shop().items();
    BareList list(namesOf(items, allRows(items)));
    QScrollBar* bar = list.view.verticalScrollBar();
    timedSteps(
        state,
        [bar](int) {
            int next = bar->value() + 3 * 74;
            if (next > bar->maximum())
                next = 0;
            bar->setValue(next);
        },
        list.view);
}
BENCHMARK(BM_BareListScrollStep)->Unit(benchmark::kMicrosecond);

void BM_MaterialsPageScroll(benchmark::State& state) {
    pageSteps(state, [](MaterialsPage& page, int) {
        MaterialsSliver* sliver = page.sliver();
        int next = sliver->offset() + 3 * 74;
        if (next > sliver->scrollBar()->maximum())
            next = 0;
        sliver->setOffset(next);
    });
}
BENCHMARK(BM_MaterialsPageScroll)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::AppTheme::light().install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
