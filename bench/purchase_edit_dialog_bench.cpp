// The purchase correction dialog over a 200-batch purchase, on the UI thread
// as the person sees it: one keystroke in a batch's number field until the
// dialog has re-derived every batch's message and the count of changes, laid
// out what they changed and painted them. Beside a bare baseline in the same
// run: a scrolling form of the same 200 line edits whose change handler walks
// all 200 texts for a count and sets a label, then lays out and paints. Both
// windows are on screen (exposed) before the first keystroke; the field typed
// into is scrolled into view first, outside the timing; and each
// keystroke is followed by the same steps, each a turn of the event loop: the
// key, the turn that delivers what it posted (the layout requests of what
// changed, then the window's update request), then one more update request,
// so that whatever the keystroke left to paint is painted. The window paints
// what was marked for painting, as it does in the application: a keystroke
// that repaints more than what it changed pays for it here. Waits are asleep,
// as in the application's own loop. "longest_ms" is the longest single turn
// of the run, "longest_cpu_ms" the same in the thread's own processor time.
// Goal: within 2× of the bare form and no turn above 16 ms.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchasing_providers.h"
#include "features/purchasing/presentation/purchase_edit_dialog.h"
#include "kit/modal/modal_text_field.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_theme.h"
#include "turn_clock.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using namespace velora;

constexpr int kEditBenchLots = 200;

const char* const kEditBenchData[] = {
    "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
    "VALUES ('ph', 'P', '00:00', 'x', 'x')",
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, updated_at) "
    "VALUES ('u1', 'ph', 'سارة الكاتب', 'owner', 1, 'x', 'x')",
    "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
    "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
    "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, updated_at) "
    "VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
    "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
    "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
    "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
    "VALUES ('rp1', 'ph', 'owner', 'receive_stock', 1, 'x')",
    "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, opened_at, "
    "business_date, created_at, updated_at) VALUES ('s1', 'ph', 't1', 'SHF-1', 'open', 'u1', "
    "'2026-03-10T06:00:00.000Z', '2026-03-10', 'x', 'x')",
    "INSERT INTO suppliers (id, pharmacy_id, name, is_active, created_at, updated_at) VALUES "
    "('sa', 'ph', 'مذخر الأمل', 1, 'x', 'x'), ('sb', 'ph', 'مذخر النور', 1, 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "created_at, updated_at) SELECT printf('p%03d', i), 'ph', 'دواء ' || i, 'tablet', 30, 10, "
    "'x', 'x' FROM n",
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, supplier_id, "
    "supplier_doc_no, supplier_doc_part, warehouse_id, shift_id, terminal_id, business_date, "
    "occurred_at, created_at, created_by, updated_at, device_created_at) VALUES ('pur', 'ph', "
    "'purchase', 'PUR-T1-000001', 'posted', 'sa', 'INV-7', 1, 'w1', 's1', 't1', '2026-03-05', "
    "'2026-03-05T08:00:00.000Z', 'x', 'u1', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, is_quarantined, supplier_id, created_at, updated_at) SELECT "
    "printf('b%03d', i), 'ph', printf('p%03d', (i - 1) % 100 + 1), 'L' || i, "
    "date('2027-01-01', (i % 24) || ' months'), '2026-03-05T08:00:00.000Z', 500, 0, 'sa', "
    "'x', 'x' FROM n",
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_factor, unit_name_snapshot, unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) "
    "SELECT 'it-' || id, 'ph', 'pur', CAST(substr(id, 2) AS INTEGER), product_id, id, "
    "batch_number, expiry_date, 'دواء ' || CAST(substr(product_id, 2) AS INTEGER), 30, 10, "
    "'علبة', 0, 500, 15000, 'x' FROM batches",
};

std::shared_ptr<db::ConnectionPool> editBenchPool(const QString& path) {
    return bench::run(
        db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
}

// The loop's clock shared by both cases, made once the application runs.
bench::TurnClock& editBenchClock() {
    static auto* clock = new bench::TurnClock;
    return *clock;
}

// Runs the event loop turn by turn until `done`, asleep while it waits.
template <class Done>
bool editBenchPump(Done done) {
    qint64 longest = 0;
    return editBenchClock().until(done, longest, 60000);
}

// Lets what the window's opening left queued run before the first keystroke:
// the turns that have work waiting, without waiting for more.
void editBenchSettle() {
    for (int k = 0; k < 20; ++k)
        editBenchClock().turn(QEventLoop::AllEvents);
    editBenchClock().resetCpu();
}

// Scrolls `edit` into view and paints what that moved, outside the timing: a
// person types into a field they see, so each keystroke's paint includes the
// field itself, in both cases.
void editBenchBringIntoView(benchmark::State& state, QLineEdit* edit, QWidget& window) {
    state.PauseTiming();
    for (QWidget* up = edit->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(edit, 0, 0);
            break;
        }
    }
    // Not through the clock: these turns count towards no figure.
    for (int k = 0; k < 3; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    bench::paintMarked(window);
    state.ResumeTiming();
}

// One keystroke (a letter typed, or taken back) and what follows it in both
// cases, a turn each: the key, the turn that runs what it posted, then the
// window's paint of what is still marked for painting. Out of line, so that a
// profiler can collect this step alone.
[[gnu::noinline]] void editBenchKeystroke(QLineEdit* edit, bool erase, QWidget& window,
                                          qint64& longest) {
    bench::TurnClock& clock = editBenchClock();
    clock.step(
        [&] {
            if (erase)
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClick(edit, Qt::Key_X);
        },
        longest);
    longest = std::max(longest, clock.turn(QEventLoop::AllEvents));
    clock.step([&] { bench::paintMarked(window); }, longest);
}

struct EditBenchDb {
    EditBenchDb() : clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0))) {
        const QString file = dir.filePath(QStringLiteral("edit.db"));
        {
            auto seed = editBenchPool(file);
            bench::run(seed->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
            bench::run(db::applyTransaction(*seed, [](db::Connection& c) {
                for (const char* sql : kEditBenchData)
                    c.exec(sql);
            }));
            bench::run(seed->close());
        }
        pool = editBenchPool(file);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>())});
        gate = container->listen(postingGateProvider, [](const auto&) {});
        suppliers = container->listen(suppliersProvider, [](const auto&) {});
        editBenchPump([&] {
            return std::holds_alternative<PostingContext>(container->read(postingGateProvider));
        });
    }
    ~EditBenchDb() {
        gate = {};
        suppliers = {};
        container.reset();
        bench::run(pool->close());
    }

    QTemporaryDir dir;
    TestClock clock;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription gate;
    ProviderSubscription suppliers;
};

void BM_PurchaseEditKeystroke(benchmark::State& state) {
    EditBenchDb data;
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1366, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window is on screen");
        return;
    }
    const PostingContext context =
        std::get<PostingContext>(data.container->read(postingGateProvider));
    showPurchaseEdit(window.centralWidget(), *data.container, context, QStringLiteral("pur"),
                     [](bool) {});
    QList<QLineEdit*> numbers;
    editBenchPump([&] {
        numbers.clear();
        for (auto* field :
             window.findChildren<ModalTextField*>(QStringLiteral("purchaseEditLotNumber")))
            numbers.append(field->edit());
        return numbers.size() == kEditBenchLots;
    });
    // The person types once the dialog has opened: its opening transition
    // draws it through an effect until it is at rest.
    editBenchPump([&] {
        const QList<QWidget*> all = window.findChildren<QWidget*>();
        return std::none_of(all.cbegin(), all.cend(),
                            [](const QWidget* w) { return w->graphicsEffect() != nullptr; });
    });
    // The fields and the count of the dialog as it now stands (the loading
    // form's went with it).
    numbers.clear();
    for (auto* field :
         window.findChildren<ModalTextField*>(QStringLiteral("purchaseEditLotNumber")))
        numbers.append(field->edit());
    TextBlock* count = window.findChild<TextBlock*>(QStringLiteral("purchaseEditCount"));
    if (numbers.size() != kEditBenchLots || !count) {
        state.SkipWithError("the dialog shows every batch");
        return;
    }
    // And at rest: what its opening left queued is done before the first
    // keystroke, as for the bare form.
    editBenchSettle();
    qint64 longest = 0;
    int i = 0;
    for (auto _ : state) {
        QLineEdit* edit = numbers[(i * 37) % kEditBenchLots];
        const bool erase = (i / kEditBenchLots) % 2 == 1;
        ++i;
        editBenchBringIntoView(state, edit, window);
        // Types one letter, or takes it back on the second pass.
        editBenchKeystroke(edit, erase, window, longest);
        benchmark::DoNotOptimize(count->text());
    }
    state.counters["lots"] = kEditBenchLots;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["longest_cpu_ms"] = editBenchClock().longestCpuMs();
    state.SetLabel("purchase edit dialog: keystroke to errors and count painted");
}
BENCHMARK(BM_PurchaseEditKeystroke)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bare form: 200 line edits in a scroll area; each change walks all 200
// texts for a count and sets a label.
void BM_BareFormKeystroke(benchmark::State& state) {
    QMainWindow window;
    auto* scroll = new QScrollArea;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    QList<QLineEdit*> edits;
    QStringList stored;
    auto* label = new QLabel;
    column->addWidget(label);
    for (int i = 0; i < kEditBenchLots; ++i) {
        auto* edit = new QLineEdit(QStringLiteral("L%1").arg(i + 1));
        edits.append(edit);
        stored.append(edit->text());
        column->addWidget(edit);
    }
    for (QLineEdit* edit : edits) {
        QObject::connect(edit, &QLineEdit::textChanged, label, [&edits, &stored, label] {
            int changed = 0;
            for (int k = 0; k < edits.size(); ++k)
                changed += edits[k]->text().trimmed() != stored[k] ? 1 : 0;
            label->setText(QString::number(changed));
        });
    }
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    window.setCentralWidget(scroll);
    window.resize(1366, 768);
    window.show();
    // On screen and laid out before the first keystroke, as the dialog is: a
    // window that was never exposed paints nothing.
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the bare form is on screen");
        return;
    }
    editBenchSettle();
    qint64 longest = 0;
    int i = 0;
    for (auto _ : state) {
        QLineEdit* edit = edits[(i * 37) % kEditBenchLots];
        const bool erase = (i / kEditBenchLots) % 2 == 1;
        ++i;
        editBenchBringIntoView(state, edit, window);
        editBenchKeystroke(edit, erase, window, longest);
    }
    state.counters["lots"] = kEditBenchLots;
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["longest_cpu_ms"] = editBenchClock().longestCpuMs();
    state.SetLabel("bare form of 200 line edits: keystroke to count painted (baseline)");
}
BENCHMARK(BM_BareFormKeystroke)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
