// Enter → receipt bytes: a 10-line cash sale from the complete-sale action
// (the gate, the rights, the approvals settled over one allocation of the
// bill, the posting, the reset of the bill, the automatic receipt with the
// drawer) until the whole job has reached a loopback printer. Goal under
// 150 ms with no stall of the event loop above 50 ms (the counter
// max_stall_ms: the longest gap between ticks of a 2 ms timer during the
// sale, over every iteration).
//
// The baseline, in the same run on the same till, does the same essential
// work without the system around it: on a connection of its own to the same
// file (opened as the writer is, synchronous = FULL), one BEGIN IMMEDIATE …
// COMMIT running the statements the posting runs, as it runs them (the
// capture switch, the replay and gate questions, the document number, each
// line's batches, the invoice, its items, movements, tender and cash entry,
// whose triggers keep the outbox and the stock totals); then the receipt's
// three reads, its blocks painted with QPainter on a white image of the
// paper's 576 dots, thresholded to one bit a dot and sent as ESC/POS (the
// drawer pulse, the raster in bands, the feed and the cut) over a plain
// socket to the same printer. Before the runs, a sale of each kind is checked
// to add the same rows to every table it writes.
//
// Both on an encrypted, migrated file, with the open bills stored on every
// edit as the sell screen has them; ringing up the bill and its saves are
// outside the timing.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/sync/upload_scheduler.h"
#include "core/utils/clock.h"
#include "core/utils/ready_task.h"
#include "data/printing/code128.h"
#include "data/sale/inventory_repository.h"
#include "data/staff/staff_rights.h"
#include "features/printing/application/printer_providers.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/application/checkout.h"
#include "features/sell/application/submit_sale.h"
#include "kit/theme/app_fonts.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velora;

// Sets the lines in the cart and the products and batches in the seed, so the two stay in step.
// The bare receipt's image is sized for ten: each further line adds 81 dots (29 + 29 + 23), and
// eleven would pass its 1400 rows.
constexpr int kCheckoutBenchLines = 10;

// A printer on loopback that counts the jobs it has received whole.
struct CheckoutBenchPrinter {
    QTcpServer server;
    // Grows by one a job over the printer's whole life and is not reset, so callers wait for a
    // running total, not for one more.
    int finished = 0;
    // Set only while waitFor() is inside its loop; the disconnect handler tests it because a job
    // can also end while some other loop is running.
    QEventLoop* waiting = nullptr;
    CheckoutBenchPrinter() {
        // Port 0 lets the system pick a free port; the till reads it back with serverPort() for
        // the printer settings.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // The bytes are read and dropped. Only the end of the connection matters for the
                // count.
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                // A job counts as whole when its sender closes the connection, so one connection
                // is one job, and a sender that left its socket open would keep waitFor() waiting.
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    // The socket is still emitting its own signal here, so it is deleted later
                    // from the event loop and not at once.
                    s->deleteLater();
                    finished += 1;
                    if (waiting)
                        waiting->quit();
                });
            }
        });
    }
    // Returns at once if the total has already been reached. No wake-up is lost between the test
    // and exec(), as the count changes only in handlers run by this thread's event loop. There is
    // no timeout: a job that does not arrive blocks the run.
    void waitFor(int jobs) {
        while (finished < jobs) {
            QEventLoop loop;
            waiting = &loop;
            loop.exec();
            waiting = nullptr;
        }
    }
};

// The longest gap between ticks of a 2 ms timer while it runs.
struct CheckoutBenchStallWatch {
    QTimer timer;
    QElapsedTimer since;
    // In milliseconds, and kept from one start() to the next, so it ends as the worst gap of the
    // whole run and not of the last sale.
    qint64 worst = 0;
    CheckoutBenchStallWatch() {
        timer.setInterval(2);
        timer.setTimerType(Qt::PreciseTimer);
        // restart() returns the time since the last tick and begins the next gap in one step.
        // Ticks at 2, 4 and 61 ms give gaps of 2, 2 and 57, so worst becomes 57.
        QObject::connect(&timer, &QTimer::timeout, &timer,
                         [this] { worst = std::max(worst, since.restart()); });
    }
    // The clock restarts with the timer, so the time between two sales is not taken for a gap.
    void start() {
        since.start();
        timer.start();
    }
    void stop() {
        // Counts the gap still open at the end. Without this, a block after the last tick would go
        // unseen if the work ended before the timer could fire again.
        worst = std::max(worst, since.elapsed());
        timer.stop();
    }
};

// Writes the rows the posting asks about: an open shift on this terminal, a cashier whose role may
// sell, and stock for each product. The ids and the business date must match
// checkoutBenchContext(), or the bare gate query finds no open shift and stops the run.
void checkoutBenchSeed(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'p', 'x', 'x')");
    c.exec(
        "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
        "VALUES ('u1', 'ph', 'u1', 'cashier', 'x', 'x')");
    c.exec(
        "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
        "VALUES ('r', 'ph', 'cashier', 'sell', 1, 'x')");
    c.exec(
        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, business_date, created_at, updated_at) "
        "VALUES ('s1', 'ph', 't1', 'SHF-T1-000001', 'open', 'u1', 'x', '2026-03-10', 'x', 'x')");
    // One batch for each product, p1 with b1 up to p10 with b10. The stock is large enough that it
    // does not run out during the iterations, and with a single batch a line is not split, which
    // the bare posting depends on.
    for (int n = 1; n <= kCheckoutBenchLines; ++n) {
        const QString product = QStringLiteral("p%1").arg(n);
        const QString batch = QStringLiteral("b%1").arg(n);
        c.exec(
            "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
            "received_at, unit_cost_iqd, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, '2030-12-31', '2026-01-01T08:00:00.000Z', 600, 'x', 'x')",
            {batch, product, batch});
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "(?, 'ph', 'w1', ?, ?, 'purchase_in', 100000000, '2026-01-01T08:00:00.000Z', "
            "'2026-01-01', 'x')",
            {QStringLiteral("in-") + batch, batch, product});
    }
}

// The same identity is used by the overridden gate of the container and by the bare till, so both
// ways of selling post to the same shift, terminal, warehouse and day.
PostingContext checkoutBenchContext() {
    PostingContext ctx;
    ctx.pharmacyId = QStringLiteral("ph");
    ctx.actorId = QStringLiteral("u1");
    ctx.terminalId = QStringLiteral("t1");
    ctx.terminalCode = QStringLiteral("T1");
    ctx.warehouseId = QStringLiteral("w1");
    ctx.shiftId = QStringLiteral("s1");
    ctx.businessDate = QStringLiteral("2026-03-10");
    ctx.cashRounding = 250;
    return ctx;
}

// Two units at 1000 make 2000 a line and 20,000 for the ten lines. That is 80 times the cash
// rounding of 250, so there is nothing to round and the bare posting can write a rounding of 0.
CartLine checkoutBenchLine(int n) {
    CartLine line;
    line.productId = QStringLiteral("p%1").arg(n);
    line.productName = QStringLiteral("باراسيتامول %1 ملغ").arg(n * 50);
    line.unitPriceIqd = 1000;
    line.stripPriceIqd = 1000;
    line.piecePriceIqd = 1000;
    line.qty = 2;
    return line;
}

// One till: an encrypted file, a container with the session fixed, and the
// printer set to print the receipt of every sale.
struct CheckoutBenchTill {
    // Declared first and so destroyed last: the directory and the database file in it outlive the
    // pool that has the file open.
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    // The container's overrides hold a plain pointer to this clock, so it must outlive the
    // container. The date is the business date of the open shift.
    TestClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
    CheckoutBenchPrinter printer;
    std::unique_ptr<ProviderContainer> container;

    // The order matters: the migrations create the tables the seed fills, and the printer member
    // is already listening when its port is copied into the settings.
    CheckoutBenchTill() {
        db::PoolOptions options{dir.filePath(QStringLiteral("till.db")),
                                QStringLiteral("bench-key"), 5};
        pool = bench::run(db::ConnectionPool::open(std::move(options)));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { checkoutBenchSeed(c); }));
        PrinterConfig config;
        config.kind = PrinterKind::network;
        config.target = QStringLiteral("127.0.0.1");
        config.port = printer.server.serverPort();
        config.autoPrintReceipt = true;
        Profile profile{QStringLiteral("u1"), QStringLiteral("ph"), QStringLiteral("u1"),
                        QStringLiteral("cashier")};
        Pharmacy pharmacy;
        pharmacy.id = QStringLiteral("ph");
        Clock* c = &clock;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(pool), clockProvider.overrideWithValue(c),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>()),
            postingGateProvider.overrideWith(
                [](Ref&) { return PostingGate(checkoutBenchContext()); }),
            grantedPermissionsProvider.overrideWithValue(PermissionSet{Permission::sell}),
            currentProfileProvider.overrideWithValue(std::optional<Profile>(profile)),
            pharmacyProvider.overrideWithValue(std::optional<Pharmacy>(pharmacy)),
            printerConfigProvider.overrideWithValue(config),
            uploadSchedulerProvider.overrideWith([c](Ref&) {
                // Both callbacks finish at once with an empty report and a count of 0, so no
                // upload runs beside the timed sale.
                return std::make_shared<sync::UploadScheduler>(
                    [] { return readyTask(sync::DrainReport{}); },
                    [] { return readyTask(std::int64_t{0}); }, *c);
            })});
    }
    // The container goes first because its providers use the pool; only then is the pool closed,
    // while the event loop can still be run to wait for it.
    ~CheckoutBenchTill() {
        container.reset();
        bench::run(pool->close());
    }

    // Rings up the bill, then waits until its saves (one a line, as at the
    // counter) have reached the disk: Enter comes long after the last scan.
    void fillCart() {
        Cart& cart = container->read(cartProvider);
        for (int n = 1; n <= kCheckoutBenchLines; ++n)
            cart.add(checkoutBenchLine(n));
        // The empty write has no work of its own. It is waited for because the saves were asked
        // for before it, which holds as long as the pool runs its writes in order.
        bench::run(pool->write([](db::Connection&) {}));
    }
};

void BM_CheckoutEnterToReceiptBytes(benchmark::State& state) {
    CheckoutBenchTill till;
    CheckoutBenchStallWatch stalls;
    // The number of receipts the printer should have seen so far; each sale raises it by one
    // before waiting.
    int jobs = 0;
    // The open bills as the sell screen keeps them: stored on every edit.
    till.container->read(billsProvider);
    for (auto _ : state) {
        state.PauseTiming();
        till.fillCart();
        state.ResumeTiming();
        // Started after the cart is filled, so the stalls cover the same stretch as the timing.
        stalls.start();
        const SubmitOutcome outcome = bench::run(runSubmitSale(*till.container));
        if (!outcome.sale)
            state.SkipWithError("the sale was refused");
        // The sale can be settled before its receipt has been sent, so the iteration ends on the
        // printer's count and not on the outcome.
        till.printer.waitFor(++jobs);
        stalls.stop();
    }
    // A plain counter, reported as it stands and not divided by the iterations, since it is a
    // maximum.
    state.counters["max_stall_ms"] = static_cast<double>(stalls.worst);
}

// The statements of one posted cash sale, as the posting runs them.
const char* const kBareCaptureSql =
    "UPDATE sync_context SET txn_id = ?, mode = 'local' WHERE id = 1";
// Undoes the capture statement but leaves mode as it was set; only txn_id goes back to NULL.
const char* const kBareIdleSql = "UPDATE sync_context SET txn_id = NULL WHERE id = 1";
// The invoice takes the draft's id as its own, so a draft that was posted before is found by
// primary key.
const char* const kBareReplaySql = "SELECT doc_no, total_iqd FROM invoices WHERE id = ?";
// The existence of the row is the answer; its value is not looked at.
const char* const kBareHeldSql = "SELECT value FROM device_state WHERE id = ?";
const char* const kBareCounterSql = "SELECT last_value FROM doc_counters WHERE id = ?";
const char* const kBareCountSql =
    "UPDATE doc_counters SET last_value = ?, updated_at = ? WHERE id = ?";
const char* const kBareInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, customer_id, customer_name_snapshot, subtotal_iqd, discount_iqd, tax_iqd, "
    "rounding_iqd, total_iqd, paid_iqd, payment_method, cogs_iqd, occurred_at, business_date, "
    "posted_at, created_at, created_by, updated_at, device_created_at, note) "
    "VALUES (?, ?, 'sale', ?, 'posted', ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?)";
// Bound by position. The tax is a literal 0 within the list, so the value after the discount is
// the line total and not the tax.
const char* const kBareItemSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, line_total_iqd, created_at, "
    "unit_factor, unit_name_snapshot, gross_iqd) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)";
// doc_line_id points at the invoice item the stock left through, so the items' ids must be known
// before the movements are written.
const char* const kBareMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by, note) "
    "VALUES (?, ?, ?, ?, ?, 'sale_out', ?, ?, 'sale', ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kBareTenderSql =
    "INSERT INTO invoice_tenders (id, pharmacy_id, invoice_id, kind, amount_iqd, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?)";
const char* const kBareCashSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, occurred_at, business_date, created_at, created_by) "
    "VALUES (?, ?, ?, ?, 'sale_cash_in', ?, 'sale', ?, ?, ?, ?, ?)";
// The receipt's reads.
const char* const kBareReceiptSql =
    "SELECT i.doc_no, i.doc_type, i.occurred_at, i.subtotal_iqd, i.discount_iqd, "
    "i.rounding_iqd, i.total_iqd, i.paid_iqd, i.note, "
    "COALESCE(i.customer_name_snapshot, c.name, s.name) AS party_name, "
    "COALESCE(p.full_name, '') AS cashier_name, COALESCE(t.code, '') AS terminal_code, "
    "parent.doc_no AS parent_doc_no, i.parent_invoice_id, "
    "ph.name AS ph_name, ph.address, ph.phone, ph.license_no "
    "FROM invoices i "
    "LEFT JOIN customers c ON c.id = i.customer_id "
    "LEFT JOIN suppliers s ON s.id = i.supplier_id "
    "LEFT JOIN profiles p ON p.id = i.created_by "
    "LEFT JOIN terminals t ON t.id = i.terminal_id "
    "LEFT JOIN invoices parent ON parent.id = i.parent_invoice_id "
    "LEFT JOIN pharmacies ph ON ph.id = i.pharmacy_id "
    "WHERE i.id = ? AND i.status = 'posted'";
const char* const kBareReceiptItemsSql =
    "SELECT product_id, product_name_snapshot, qty_base_units, unit_price_iqd, discount_iqd, "
    "line_total_iqd, batch_number_snapshot, expiry_date_snapshot, unit_factor, "
    "unit_name_snapshot FROM invoice_items WHERE invoice_id = ? ORDER BY line_no";
const char* const kBareReceiptTendersSql =
    "SELECT kind, amount_iqd FROM invoice_tenders WHERE invoice_id = ? ORDER BY created_at";

// One row answers the whole gate: the actor's right, the open shift and the sealed day. Parameters
// 3 to 5 are the shift, terminal and date; the first two, the actor and the right, are left to the
// shared fragments. A day counts as sealed only while its closure has not been reopened. The text
// is built once and kept.
const std::string& bareGateSql() {
    static const std::string sql =
        std::string("SELECT ") + std::string(staff_rights::kActingRightColumns) +
        ", EXISTS (SELECT 1 FROM shifts WHERE id = ?3 AND status = 'open' "
        "AND terminal_id = ?4) AS shift_open, "
        "EXISTS (SELECT 1 FROM day_closures WHERE business_date = ?5 "
        "AND reopened_at IS NULL) AS day_sealed FROM " +
        std::string(staff_rights::kActingRightFrom) + " LIMIT 1";
    return sql;
}

QString bareId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Groups by thousands whatever the machine's locale is: 20000 becomes 20,000. The locale is kept
// because several figures a line pass through here.
QString bareGrouped(std::int64_t v) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qlonglong>(v));
}

// The receipt painted bare: one block a line, as the receipt lays them out.
struct BareReceipt {
    static constexpr int kPaper = 576;
    static constexpr int kMargin = 8;
    // This format puts red, green, blue and alpha in that byte order on any machine, which job()
    // relies on when it reads pixels as bytes. The ten-line receipt ends at y = 1351, so 1400 rows
    // hold it; anything painted lower would be lost.
    QImage image{kPaper, 1400, QImage::Format_RGBA8888_Premultiplied};
    QFont text = font(app_fonts::sansFamilies());
    QFont figures = font(app_fonts::monoFamilies());
    qreal y = 0;
    // Exists only between begin() and job(). Calling begin() twice without job() would open a
    // second painter on the image while the first is still active.
    std::unique_ptr<QPainter> painter;

    static QFont font(const QStringList& families) {
        QFont f;
        f.setFamilies(families);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }
    void begin() {
        // The image still holds the last receipt, so it is whitened before anything is painted.
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        painter->setPen(Qt::black);
        y = 0;
    }
    // Changes the shared font in place and then hands it to the painter, which keeps its own copy;
    // setting the size after setFont() would have no effect on the drawing.
    void use(QFont& f, int dots, bool bold) {
        f.setPixelSize(dots);
        f.setWeight(bold ? QFont::ExtraBold : QFont::DemiBold);
        painter->setFont(f);
    }
    void line(const QString& t, int dots, bool bold, Qt::Alignment align) {
        use(text, dots, bold);
        // The row is a tenth taller than the type, rounded up to whole dots so that rows start on
        // whole dots: 24 gives 27, and with the gap of 2 the next block starts 29 lower.
        const qreal h = std::ceil(dots * 1.1);
        painter->setLayoutDirection(Qt::RightToLeft);
        painter->drawText(QRectF(kMargin, y, kPaper - 2 * kMargin, h), align | Qt::AlignVCenter, t);
        y += h + 2;
    }
    // Label and value share one row rectangle, so y moves on once for both. The font and the
    // layout direction are set anew for each, as the value uses the figures' font and runs left to
    // right.
    void pair(const QString& label, const QString& value, int dots, bool bold) {
        const qreal h = std::ceil(dots * 1.1);
        const QRectF row(kMargin, y, kPaper - 2 * kMargin, h);
        use(text, dots, bold);
        painter->setLayoutDirection(Qt::RightToLeft);
        painter->drawText(row, Qt::AlignRight | Qt::AlignVCenter, label);
        use(figures, dots, bold);
        painter->setLayoutDirection(Qt::LeftToRight);
        painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter, value);
        y += h + 2;
    }
    void rule(bool heavy) {
        const int t = heavy ? 3 : 1;
        painter->fillRect(QRectF(kMargin, y + 4, kPaper - 2 * kMargin, t), Qt::black);
        // Four dots above and five below the stroke: a heavy rule takes 12 dots in all, a light
        // one 10.
        y += 4 + t + 5;
    }
    // The widths alternate bar and space, starting with a bar, in modules of m dots. Ten modules
    // are kept free on either side. With 150 modules, m is 560 / 170 = 3, the code with its
    // margins is 510 dots wide, and the first bar starts at 33 + 30 = 63.
    void barcode(const QString& data) {
        const std::vector<int> widths = Code128::widths(data);
        int modules = 0;
        for (int w : widths)
            modules += w;
        // Whole dots only, so that bars keep their exact proportions on paper; the lower bound of
        // 1 keeps a long code from getting no width at all.
        const int m = std::clamp((kPaper - 2 * kMargin) / (modules + 20), 1, 4);
        int x = (kPaper - (modules + 20) * m) / 2 + 10 * m;
        bool bar = true;
        for (int w : widths) {
            if (bar)
                painter->fillRect(QRectF(x, y, w * m, 70), Qt::black);
            x += w * m;
            bar = !bar;
        }
        // The bars are 70 dots high, with 4 more before the number below them.
        y += 74;
        use(figures, 19, false);
        painter->drawText(QRectF(kMargin, y, kPaper - 2 * kMargin, 21), Qt::AlignCenter, data);
        y += 21;
    }
    // The job: initialise, centre, the drawer, the raster in bands of at
    // most 128 rows cut below the last ink, the feed and the cut.
    QByteArray job() {
        // Ends the painting before the pixels are read; this also leaves the image free for the
        // next begin().
        painter.reset();
        const int width = kPaper;
        // Bytes in a row, rounded up to a whole byte: 576 dots make 72.
        const int stride = (width + 7) / 8;
        // Eight rows beyond the cursor catch ink that hangs below the last block, and the image's
        // own height bounds the scan. For the ten-line receipt it covers 1359 rows.
        const int height = std::min(image.height(), int(std::ceil(y)) + 8);
        QByteArray bits(stride * height, '\0');
        int last = -1;
        for (int r = 0; r < height; ++r) {
            const uchar* px = image.constScanLine(r);
            char* out = bits.data() + r * stride;
            for (int x = 0; x < width; ++x, px += 4) {
                // Weighted brightness from 0 to 255, where under 128 is ink. The smoothed edges of
                // letters are thus split between black and white, as the printer has no greys.
                if ((px[0] * 299 + px[1] * 587 + px[2] * 114) / 1000 < 128) {
                    // The leftmost dot is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
                    out[x >> 3] = char(uchar(out[x >> 3]) | (0x80 >> (x & 7)));
                    last = r;
                }
            }
        }
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end. The same goes for the two literals below.
        QByteArray bytes("\x1B\x40\x1B\x61\x01\x1B\x70\x00\x19\x19", 10);
        // White rows after the last ink are not sent. A blank image leaves last at -1, so rows is
        // 0 and no band follows.
        const int rows = last + 1;
        // For 300 rows the bands are 128, 128 and 44. Each has its own header with the width in
        // bytes and the height in rows, low byte first, so 72 is sent as 0x48 0x00.
        for (int top = 0; top < rows; top += 128) {
            const int band = std::min(128, rows - top);
            bytes.append("\x1D\x76\x30\x00", 4);
            bytes.append(char(stride & 0xFF)).append(char(stride >> 8));
            bytes.append(char(band & 0xFF)).append(char(band >> 8));
            bytes.append(bits.constData() + top * stride, band * stride);
        }
        bytes.append("\x1B\x4A\x5A\x1D\x56\x42\x00", 7);
        return bytes;
    }
};

// One sale written by the statements alone, on a connection of its own.
struct BareTill {
    // A second connection to the file the pool has open, so the key must be the same one the till
    // was created with.
    db::Connection c;
    const PostingContext ctx = checkoutBenchContext();

    explicit BareTill(const QString& path)
        : c(db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), true, false})) {
    }

    // Posts the draft in one transaction and returns the invoice's id. A failed check ends the
    // program through qFatal, so there is no rollback path: a baseline that skipped work would be
    // worthless. It expects a cash sale without customer, discount or rounding, and writes those
    // fields as null or 0.
    QString post(const SaleDraft& draft, const QDateTime& now) {
        // One UTC stamp with milliseconds serves all rows of the sale, as one clock reading would.
        const QString stamp = now.toUTC().toString(Qt::ISODateWithMs);
        const QString invoiceId = draft.id;
        // Takes the write lock before anything is read, so the document number and the stock that
        // are read below cannot be changed by the pool's writer before the commit.
        c.exec("BEGIN IMMEDIATE");
        c.exec(kBareCaptureSql, {bareId()});
        {
            db::Statement replay = c.prepare(kBareReplaySql);
            replay.bindAll({invoiceId});
            if (replay.step())
                qFatal("the bare sale's draft was posted before");
        }
        {
            db::Statement gate = c.prepare(bareGateSql());
            gate.bindAll({ctx.actorId, QStringLiteral("sell"), ctx.shiftId, ctx.terminalId,
                          ctx.businessDate});
            if (!gate.step() || gate.columnInt("shift_open") != 1 ||
                gate.columnInt("day_sealed") != 0 || gate.columnInt("role_allowed") != 1)
                qFatal("the bare gate refuses the sale");
        }
        {
            db::Statement held = c.prepare(kBareHeldSql);
            held.bindAll({QStringLiteral("numbering_after_pull")});
            if (held.step())
                qFatal("the bare till's numbers are held");
        }
        const QString counter = QStringLiteral("sale:") + ctx.terminalCode;
        std::int64_t sequence = 1;
        {
            db::Statement last = c.prepare(kBareCounterSql);
            last.bindAll({counter});
            // This posting does not create the counter's row, so a sale through the checkout must
            // have gone before it on the same till.
            if (!last.step())
                qFatal("the bare till has no counter");
            sequence = last.columnInt(0) + 1;
        }
        c.exec(kBareCountSql, {sequence, stamp, counter});
        // A last value of 41 gives INV-T1-000042. The padding does not cut, so numbers beyond six
        // digits simply grow longer.
        const QString docNo = QStringLiteral("INV-") + ctx.terminalCode + QLatin1Char('-') +
                              QString::number(sequence).rightJustified(6, QLatin1Char('0'));
        struct Taken {
            QString batchId;
            QString batchNumber;
            QString expiry;
            std::int64_t unitCost = 0;
        };
        // Runs parallel to draft.lines: entry i is the batch for line i, and the loops below
        // depend on that.
        std::vector<Taken> taken;
        for (const SaleDraftLine& line : draft.lines) {
            db::Statement batches = c.prepare(InventoryRepository::availableBatchesSql());
            batches.bindAll({ctx.warehouseId, line.productId});
            // Only the first batch offered is looked at, and it must cover the whole line. That
            // works because the seed gives each product one batch.
            if (!batches.step() || batches.columnInt("qty_on_hand") < line.pieces())
                qFatal("the bare till is out of stock");
            taken.push_back(Taken{
                batches.columnText("batch_id"), batches.columnText("batch_number"),
                batches.columnText("expiry_date").left(10), batches.columnInt("unit_cost_iqd")});
        }
        std::int64_t subtotal = 0;
        std::int64_t cogs = 0;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const SaleDraftLine& line = draft.lines[qsizetype(i)];
            // Takings count in sold units and cost in pieces, each with its own price. Ten lines
            // of 2 at 1000 give a subtotal of 20,000.
            subtotal += line.qty * line.unitPriceIqd;
            cogs += line.pieces() * taken[i].unitCost;
        }
        // The values follow the statement's placeholders, not its columns: type, status and tax
        // are literals there. The two zeros are discount and rounding, which is why the subtotal
        // is repeated as total and as paid.
        c.exec(kBareInvoiceSql, {invoiceId,
                                 ctx.pharmacyId,
                                 docNo,
                                 ctx.warehouseId,
                                 ctx.shiftId,
                                 ctx.terminalId,
                                 nullptr,
                                 nullptr,
                                 subtotal,
                                 std::int64_t{0},
                                 std::int64_t{0},
                                 subtotal,
                                 subtotal,
                                 QStringLiteral("cash"),
                                 cogs,
                                 stamp,
                                 ctx.businessDate,
                                 stamp,
                                 stamp,
                                 ctx.actorId,
                                 stamp,
                                 stamp,
                                 nullptr});
        std::vector<QString> itemIds;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const SaleDraftLine& line = draft.lines[qsizetype(i)];
            const QString id = bareId();
            c.exec(kBareItemSql,
                   {id, ctx.pharmacyId, invoiceId, std::int64_t(i + 1), line.productId,
                    taken[i].batchId, taken[i].batchNumber, taken[i].expiry, line.productName,
                    line.pieces(), line.unitPriceIqd, taken[i].unitCost, std::int64_t{0},
                    line.qty * line.unitPriceIqd, stamp, nullptr, nullptr, nullptr});
            itemIds.push_back(id);
        }
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const SaleDraftLine& line = draft.lines[qsizetype(i)];
            // Pieces leave the stock as a negative delta. The item's id from the loop before ties
            // the movement to its line.
            c.exec(kBareMovementSql,
                   {bareId(), ctx.pharmacyId, ctx.warehouseId, taken[i].batchId, line.productId,
                    -line.pieces(), taken[i].unitCost, invoiceId, itemIds[i], ctx.shiftId,
                    ctx.terminalId, stamp, ctx.businessDate, stamp, ctx.actorId, nullptr});
        }
        c.exec(kBareTenderSql,
               {bareId(), ctx.pharmacyId, invoiceId, QStringLiteral("cash"), subtotal, stamp});
        c.exec(kBareCashSql, {bareId(), ctx.pharmacyId, ctx.shiftId, ctx.terminalId, subtotal,
                              invoiceId, stamp, ctx.businessDate, stamp, ctx.actorId});
        // Before the commit, so that the switch is set and cleared within the same transaction and
        // other connections do not see it on.
        c.exec(kBareIdleSql);
        c.exec("COMMIT");
        return invoiceId;
    }

    // Reads the sale back from the file after the commit, as a receipt printed from stored rows
    // does, and does not reuse the draft's values.
    QByteArray receipt(const QString& invoiceId, BareReceipt& paper) {
        // Stays on its row until the totals are painted, so it must not be stepped or bound again
        // while the items are read.
        db::Statement head = c.prepare(kBareReceiptSql);
        head.bindAll({invoiceId});
        if (!head.step())
            qFatal("the bare sale has no invoice");
        paper.begin();
        paper.line(head.columnText("ph_name"), 38, true, Qt::AlignHCenter);
        paper.y += 6;
        paper.line(QStringLiteral("فاتورة بيع"), 27, true, Qt::AlignHCenter);
        paper.rule(true);
        const QString docNo = head.columnText("doc_no");
        paper.pair(QStringLiteral("رقم"), docNo, 24, true);
        paper.pair(QStringLiteral("التاريخ"),
                   QDateTime::fromString(head.columnText("occurred_at"), Qt::ISODateWithMs)
                       .toLocalTime()
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                   24, false);
        paper.pair(QStringLiteral("الكاشير"), head.columnText("cashier_name"), 24, false);
        paper.pair(QStringLiteral("الجهاز"), head.columnText("terminal_code"), 24, false);
        paper.rule(false);
        db::Statement items = c.prepare(kBareReceiptItemsSql);
        items.bindAll({invoiceId});
        std::int64_t count = 0;
        std::int64_t units = 0;
        while (items.step()) {
            const std::int64_t qty = items.columnInt("qty_base_units");
            paper.line(items.columnText("product_name_snapshot"), 24, false, Qt::AlignRight);
            paper.pair(bareGrouped(qty) + QStringLiteral(" × ") +
                           bareGrouped(items.columnInt("unit_price_iqd")),
                       bareGrouped(items.columnInt("line_total_iqd")), 24, false);
            paper.line(QStringLiteral("تشغيلة ") + items.columnText("batch_number_snapshot"), 19,
                       false, Qt::AlignRight);
            ++count;
            // The count is the number of lines, the units the sum of their base units; both are
            // printed below the items.
            units += qty;
        }
        paper.rule(false);
        paper.pair(QStringLiteral("عدد الأصناف"), bareGrouped(count), 19, false);
        paper.pair(QStringLiteral("عدد الوحدات"), bareGrouped(units), 19, false);
        paper.pair(QStringLiteral("المجموع"), bareGrouped(head.columnInt("subtotal_iqd")), 24,
                   false);
        paper.pair(QStringLiteral("الإجمالي"),
                   bareGrouped(head.columnInt("total_iqd")) + QStringLiteral(" د.ع"), 27, true);
        db::Statement tenders = c.prepare(kBareReceiptTendersSql);
        tenders.bindAll({invoiceId});
        // The label is fixed because post() writes a single cash tender; another kind would need a
        // label of its own.
        while (tenders.step())
            paper.pair(QStringLiteral("نقداً"), bareGrouped(tenders.columnInt("amount_iqd")), 24,
                       false);
        paper.rule(true);
        paper.y += 8;
        paper.barcode(docNo);
        paper.y += 8;
        paper.line(QStringLiteral("شكراً لزيارتكم"), 24, false, Qt::AlignHCenter);
        paper.line(QStringLiteral("يُرجى الاحتفاظ بالفاتورة للإرجاع أو الاستبدال"), 19, false,
                   Qt::AlignHCenter);
        return paper.job();
    }
};

// The rows a sale added to each table it writes, for comparing two ways of
// writing it.
QList<std::int64_t> checkoutBenchRows(db::Connection& c) {
    // The document counter is left out: the first sale on a till adds its row.
    static const char* const tables[] = {"invoices",        "invoice_items", "stock_movements",
                                         "invoice_tenders", "cash_ledger",   "outbox"};
    QList<std::int64_t> rows;
    for (const char* table : tables) {
        db::Statement s = c.prepare(std::string("SELECT COUNT(*) FROM ") + table);
        // COUNT(*) gives one row even for an empty table, so there is always a value to read.
        s.step();
        rows << s.columnInt(0);
    }
    return rows;
}

// Both lists must come from checkoutBenchRows(), whose fixed table order makes entry i the same
// table in each. A ten-line bare sale adds 1 invoice, 10 items and 10 movements.
QList<std::int64_t> checkoutBenchAdded(const QList<std::int64_t>& before,
                                       const QList<std::int64_t>& after) {
    QList<std::int64_t> added;
    for (qsizetype i = 0; i < before.size(); ++i)
        added << after[i] - before[i];
    return added;
}

void BM_BareStatementsThenPaintedReceipt(benchmark::State& state) {
    CheckoutBenchTill till;
    CheckoutBenchStallWatch stalls;
    till.container->read(billsProvider);
    BareTill bare(till.dir.filePath(QStringLiteral("till.db")));
    BareReceipt paper;
    int jobs = 0;
    // Posts, paints and sends without returning to the event loop until waitFor(), so the stall
    // watch sees that whole stretch as one gap.
    const auto sell = [&] {
        const SaleDraft draft = till.container->read(cartProvider).state().toDraft();
        const QString invoiceId = bare.post(draft, till.clock.now());
        auto socket = std::make_unique<QTcpSocket>();
        // Connecting only starts here. The bytes are buffered by write() until the connection
        // stands, and disconnectFromHost() closes it only once they are sent. The socket must
        // therefore live until waitFor() has run the event loop.
        socket->connectToHost(QHostAddress::LocalHost, till.printer.server.serverPort());
        socket->write(bare.receipt(invoiceId, paper));
        socket->disconnectFromHost();
        till.printer.waitFor(++jobs);
    };
    // Must come between two bare sales: post() writes past the cart, which would otherwise still
    // hold the posted draft, and the replay check would stop the run on its id.
    const auto clear = [&] {
        till.container->read(cartProvider).reset();
        till.container->read(billsProvider).activeWasPosted();
    };
    // One sale each way before the runs: the bare one writes what the
    // checkout writes.
    till.fillCart();
    const QList<std::int64_t> start = checkoutBenchRows(bare.c);
    // The checkout goes first because its sale creates the document counter that the bare posting
    // only updates.
    if (!bench::run(runSubmitSale(*till.container)).sale)
        qFatal("the checkout refused the sale");
    till.printer.waitFor(++jobs);
    const QList<std::int64_t> posted = checkoutBenchRows(bare.c);
    till.fillCart();
    sell();
    clear();
    const QList<std::int64_t> byCheckout = checkoutBenchAdded(start, posted);
    const QList<std::int64_t> byBare = checkoutBenchAdded(posted, checkoutBenchRows(bare.c));
    // Only the numbers of rows are compared, not their contents. On a difference the message lists
    // checkout/bare for each table in the order of checkoutBenchRows().
    if (byCheckout != byBare) {
        QStringList rows;
        for (qsizetype i = 0; i < byCheckout.size(); ++i)
            rows << QStringLiteral("%1/%2").arg(byCheckout[i]).arg(byBare[i]);
        qFatal("the bare sale writes other rows than the checkout: %s",
               qPrintable(rows.join(QLatin1Char(' '))));
    }
    for (auto _ : state) {
        state.PauseTiming();
        till.fillCart();
        state.ResumeTiming();
        stalls.start();
        sell();
        stalls.stop();
        state.PauseTiming();
        clear();
        // The clock has to run again before the pass ends, since the next pass begins by pausing
        // it.
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = static_cast<double>(stalls.worst);
}

// Real time is what counts, as much of a sale is spent waiting on the disk and the socket, which
// CPU time would leave out. The library enters the function anew for each repetition, so each one
// builds its own till, and only the aggregates over the five are shown.
#define VELORA_CHECKOUT_BENCH(fn)       \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(2.0)                  \
        ->UseRealTime()                 \
        ->Repetitions(5)                \
        ->DisplayAggregatesOnly()
VELORA_CHECKOUT_BENCH(BM_CheckoutEnterToReceiptBytes);
VELORA_CHECKOUT_BENCH(BM_BareStatementsThenPaintedReceipt);

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object is built, since Qt picks its platform plugin there;
    // offscreen lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // After the application exists, which Qt's font database needs, and before a benchmark asks
    // for a font; otherwise the receipts would be painted in fallback fonts.
    velora::app_fonts::registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
