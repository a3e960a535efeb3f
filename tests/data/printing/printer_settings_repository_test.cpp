/*
 * Checks how printer settings travel between rows of device_state and a PrinterConfig. The
 * database tests write rows, either directly through store() or through the repository's save(),
 * and read them back by watching a repository until its first value arrives. The watch needs a
 * running event loop, so the fixture turns the loop itself while it waits. The remaining tests
 * work without a database: one feeds single stored texts to fromRows(), the other checks
 * copyWith() and the making of a transport.
 */
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/printing/printer_service.h"
#include "data/printing/printer_settings_repository.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

using velora::testing::await;

class PrinterSettingsRepositoryTest : public velora::testing::MigratedDbTest {
protected:
    void store(const QString& key, const QString& value) {
        // Inserts the row or, when the key exists, replaces the value alone, so updated_at keeps
        // its first text. await() completes the write before store() returns, which lets several
        // calls build up the settings in order.
        await(pool().write([key, value](db::Connection& c) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, "
                "'2026-01-01T00:00:00.000Z') ON CONFLICT (id) DO UPDATE SET value = "
                "excluded.value",
                {key, value});
        }));
    }
    // Handles events until the predicate holds or ten seconds have passed. A timeout is not
    // reported here, so the caller has to assert whatever it was waiting for.
    template <class Pred>
    static void settleUntil(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && !timer.hasExpired(10000)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    PrinterConfig watchedNow() {
        PrinterSettingsRepository repository(m_pool, Clock::system());
        auto watched = repository.watch();
        settleUntil([&] { return watched->latest().has_value(); });
        EXPECT_TRUE(watched->latest());
        // A watch that gave no value has already failed the expectation above. Falling back to the
        // defaults lets the test run on without reading an empty optional.
        return watched->latest().value_or(PrinterConfig{});
    }
};

TEST_F(PrinterSettingsRepositoryTest, EmptySettingsReadAsTheDefaults) {
    const PrinterConfig c = watchedNow();
    // The comparison shows that no rows means a default config; the expectations after it pin the
    // default values themselves, so changing a default in PrinterConfig fails here.
    EXPECT_EQ(c, PrinterConfig{});
    EXPECT_EQ(c.kind, PrinterKind::none);
    EXPECT_EQ(c.port, 9100);
    EXPECT_EQ(c.paper, PaperProfile::mm80());
    EXPECT_TRUE(c.cut);
    EXPECT_TRUE(c.kickDrawerOnCash);
    EXPECT_FALSE(c.autoPrintReceipt);
    EXPECT_EQ(c.copies, 1);
    EXPECT_FALSE(c.isConfigured());
}

TEST(PrinterSettingsReadBackTest, StoredTextsReadLeniently) {
    struct Case {
        const char* key;
        QString stored;
        std::function<bool(const PrinterConfig&)> check;
    };
    // Unknown kinds, unknown papers and unreadable numbers fall back to the default: "57mm" gives
    // 80 mm paper, and "99999999999", too large for a 32-bit int, gives port 9100. A grouping
    // comma is dropped, so "9,101" is 9101. Switches differ: "yes" turns the cut off although its
    // default is on. Five copies are kept as stored, and copiesOf() brings them down to 3.
    const Case cases[] = {
        {"printer_kind", QStringLiteral("usb"),
         [](auto& c) { return c.kind == PrinterKind::none; }},
        {"printer_kind", QStringLiteral("windows"),
         [](auto& c) { return c.kind == PrinterKind::windows; }},
        {"printer_paper", QStringLiteral("57mm"),
         [](auto& c) { return c.paper == PaperProfile::mm80(); }},
        {"printer_paper", QStringLiteral("58mm"), [](auto& c) { return c.paper.dots == 384; }},
        {"printer_port", QStringLiteral("٩١٠٠"), [](auto& c) { return c.port == 9100; }},
        {"printer_port", QStringLiteral("9,101"), [](auto& c) { return c.port == 9101; }},
        {"printer_port", QStringLiteral("abc"), [](auto& c) { return c.port == 9100; }},
        {"printer_port", QStringLiteral("99999999999"), [](auto& c) { return c.port == 9100; }},
        {"printer_cut", QStringLiteral("yes"), [](auto& c) { return !c.cut; }},
        {"printer_cut", QStringLiteral("0"), [](auto& c) { return !c.cut; }},
        {"printer_drawer", QStringLiteral("1"), [](auto& c) { return c.kickDrawerOnCash; }},
        {"printer_auto_receipt", QStringLiteral("1"), [](auto& c) { return c.autoPrintReceipt; }},
        {"printer_copies", QStringLiteral("x"), [](auto& c) { return c.copies == 1; }},
        {"printer_copies", QStringLiteral("5"),
         [](auto& c) { return c.copies == 5 && PrinterService::copiesOf(c) == 3; }},
    };
    for (const Case& c : cases) {
        // A fresh map with one row per case leaves the other fields at their defaults, so a
        // failure points at a single key and text.
        QMap<QString, QString> rows;
        rows.insert(QString::fromLatin1(c.key), c.stored);
        EXPECT_TRUE(c.check(PrinterSettingsRepository::fromRows(rows)))
            << c.key << " = " << c.stored.toStdString();
    }
}

TEST_F(PrinterSettingsRepositoryTest, WatchFollowsStoredRows) {
    PrinterSettingsRepository repository(m_pool, Clock::system());
    auto watched = repository.watch();
    // Waiting for the first value before storing means the rows below have to reach the watch as
    // later changes, not as part of its first read.
    settleUntil([&] { return watched->latest().has_value(); });
    store(QStringLiteral("printer_kind"), QStringLiteral("network"));
    store(QStringLiteral("printer_target"), QStringLiteral("192.168.1.50"));
    store(QStringLiteral("printer_port"), QStringLiteral("٩١٠٠"));
    settleUntil([&] { return watched->latest()->target == QStringLiteral("192.168.1.50"); });
    EXPECT_EQ(watched->latest()->kind, PrinterKind::network);
    EXPECT_EQ(watched->latest()->port, 9100);
    EXPECT_TRUE(watched->latest()->isConfigured());
}

TEST_F(PrinterSettingsRepositoryTest, SaveStoresEveryFieldWithOneTime) {
    // Each field is given a value other than its default, so a field that save() forgot would come
    // back as the default and break the comparison.
    PrinterConfig c;
    c.kind = PrinterKind::file;
    c.target = QStringLiteral("receipt.bin");
    c.port = 9105;
    c.paper = PaperProfile::mm58();
    c.cut = false;
    c.kickDrawerOnCash = false;
    c.autoPrintReceipt = true;
    c.copies = 5;
    // The printer is set up by whoever may manage the settings.
    await(db::applyTransaction(pool(), [](db::Connection& conn) {
        conn.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, "
            "updated_at) VALUES ('own', 'ph', 'Owner', 'owner', 'x', 'x')");
        conn.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r1', 'ph', 'owner', 'manage_settings', 1, 'x')");
    }));
    PrinterSettingsRepository repository(m_pool, Clock::system());
    await(repository.save(QStringLiteral("own"), c));
    // watchedNow() builds a second repository, so the config compared here has been through the
    // stored rows and is not something the saving repository remembered.
    EXPECT_EQ(watchedNow(), c);

    const auto stored = await(pool().read([](db::Connection& conn) {
        QStringList out;
        auto s = conn.prepare(
            "SELECT id || '=' || value FROM device_state WHERE id LIKE 'printer_%' ORDER BY id");
        while (s.step()) {
            out << s.columnText(0);
        }
        // One distinct time over all printer rows shows that save() stamps them together. The
        // count is appended after the rows and is the final "1" of the expected list.
        auto t = conn.prepare(
            "SELECT count(DISTINCT updated_at) FROM device_state WHERE id LIKE 'printer_%'");
        t.step();
        out << QString::number(t.columnInt(0));
        return out;
    }));
    EXPECT_EQ(stored, (QStringList{"printer_auto_receipt=1", "printer_copies=5", "printer_cut=0",
                                   "printer_drawer=0", "printer_kind=file", "printer_paper=58mm",
                                   "printer_port=9105", "printer_target=receipt.bin", "1"}));
}

TEST(PrinterConfigTest, CopyWithKeepsPortAndCopies) {
    PrinterConfig c;
    c.kind = PrinterKind::network;
    c.target = QStringLiteral("10.0.0.9");
    c.port = 9200;
    c.copies = 2;
    // Changes carries just the fields that were set; copyWith() takes the rest from the config it
    // is called on, here the port 9200 and the 2 copies.
    PrinterConfig::Changes changes;
    changes.kind = PrinterKind::file;
    const PrinterConfig next = c.copyWith(changes);
    EXPECT_EQ(next.kind, PrinterKind::file);
    EXPECT_EQ(next.target, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(next.port, 9200);
    EXPECT_EQ(next.copies, 2);

    // A network printer without an address can be made but is not set up.
    PrinterConfig empty;
    empty.kind = PrinterKind::network;
    EXPECT_NE(empty.transport(), nullptr);
    EXPECT_FALSE(empty.isConfigured());
    // Kind none has no transport at all, so callers must be ready for a null pointer.
    EXPECT_EQ(PrinterConfig{}.transport(), nullptr);
}

}  // namespace
}  // namespace velora
