/*
 * Runs PrinterService from document to device and checks both the PrintResult and the bytes that
 * arrived. Network tests point networkTo() at a loopback printer and decode what it received; file
 * tests move the application support folder to a temporary one and read the file back. The failure
 * cases also settle which errors are worth a retry: an unreachable printer is, while a missing
 * setting, a refused file name or a file system error is not.
 */
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/config/app_support.h"
#include "data/printing/file_printer_transport.h"
#include "data/printing/printer_service.h"
#include "data/printing/printer_test_page.h"
#include "esc_pos_decoder.h"
#include "support/loopback_printer.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

using velora::testing::await;

const PrinterService kService;

// The other fields keep their defaults; the drawer tests rely on kickDrawerOnCash being on among
// them.
PrinterConfig networkTo(quint16 port) {
    PrinterConfig c;
    c.kind = PrinterKind::network;
    c.target = QStringLiteral("127.0.0.1");
    c.port = port;
    return c;
}

TEST(PrinterServiceTest, NothingIsPrintedWithoutAConfiguredPrinter) {
    testing::LoopbackPrinter printer;
    // Has an address and a live port but no printer kind, so a job sent by mistake would show up
    // in printer.jobs().
    PrinterConfig none;
    none.target = QStringLiteral("127.0.0.1");
    none.port = printer.port();
    PrinterConfig empty = networkTo(printer.port());
    empty.target.clear();
    for (const PrinterConfig& c : {PrinterConfig{}, none, empty}) {
        const PrintResult r = await(kService.print(printerTestPage(QTime(9, 5)), c, true));
        EXPECT_EQ(r, PrintResult::failure(QStringLiteral("لم يتم تعيين طابعة لهذا الجهاز"), false));
        const PrintResult k = await(kService.kickDrawer(c));
        EXPECT_FALSE(k.ok);
    }
    // Lets the loopback printer handle a pending connection before its job list is found empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(printer.jobs().isEmpty());
}

TEST(PrinterServiceTest, ReceiptReachesTheLoopbackPrinterAsItsRaster) {
    testing::LoopbackPrinter printer;
    PrinterConfig c = networkTo(printer.port());
    c.copies = 2;
    const PrintDoc doc = printerTestPage(QTime(21, 40));
    const PrintResult r = await(kService.print(doc, c, true));
    ASSERT_TRUE(r.ok) << r.error.value_or(QString()).toStdString();
    ASSERT_TRUE(printer.waitForJobs(1));
    const QByteArray received = printer.jobs().at(0);
    // bytes counts the whole job with both copies, whereas dotRows below is the height of a single
    // copy.
    EXPECT_EQ(r.bytes, received.size());

    const Raster expected = DocRasteriser().renderNow(doc, c.paper);
    EXPECT_EQ(r.dotRows, expected.height());
    const auto job = testing::EscPosDecoder::decode(received);
    EXPECT_TRUE(job.kick);
    ASSERT_EQ(job.copies.size(), 2u);
    for (const auto& copy : job.copies) {
        EXPECT_TRUE(copy.raster.sameImage(expected));
    }
}

TEST(PrinterServiceTest, UnreachablePrinterIsARetryableFailure) {
    // Listening and closing again yields a port number that nobody answers on, so the connection
    // is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    const PrintResult r = await(kService.print(printerTestPage(QTime(9, 5)), networkTo(port)));
    EXPECT_FALSE(r.ok);
    // The result reports nothing as printed, even though the document itself was fine.
    EXPECT_EQ(r.bytes, 0);
    EXPECT_EQ(r.dotRows, 0);
    EXPECT_TRUE(r.retryable);
    // Only the beginning is compared, because what follows the dash depends on the system's error
    // text.
    EXPECT_TRUE(r.error->startsWith(
        QStringLiteral("لا يمكن الوصول إلى الطابعة 127.0.0.1:%1 — ").arg(port)));
}

TEST(PrinterServiceTest, DrawerAloneIsTheKickOnlyJob) {
    testing::LoopbackPrinter printer;
    const PrintResult r = await(kService.kickDrawer(networkTo(printer.port())));
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(printer.waitForJobs(1));
    // The job is ESC @ and ESC p 0 25 25, 2 + 5 = 7 bytes. It has no alignment command and no
    // copy, both of which EscPosDecoder demands, so it is compared as hex.
    EXPECT_EQ(printer.jobs().at(0).toHex(), QByteArray("1b401b70001919"));
    EXPECT_EQ(r.bytes, 7);

    PrinterConfig off = networkTo(printer.port());
    off.kickDrawerOnCash = false;
    const PrintResult skipped = await(kService.kickDrawer(off));
    // A drawer switched off in the config counts as success with 0 bytes, not as an error, and the
    // printer still holds only the first job.
    EXPECT_TRUE(skipped.ok);
    EXPECT_EQ(skipped.bytes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(printer.jobs().size(), 1);
}

class PrinterServiceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        appsupport::overrideFolder(m_dir.path());
    }
    // The override outlives the test object, so it is taken back before m_dir is deleted.
    void TearDown() override { appsupport::overrideFolder(std::nullopt); }
    QTemporaryDir m_dir;
};

TEST_F(PrinterServiceFileTest, FileTargetIsANameInTheDiagnosticsFolder) {
    PrinterConfig c;
    c.kind = PrinterKind::file;
    c.target = QStringLiteral("receipt.bin");
    c.cut = false;
    const PrintResult r = await(kService.print(printerTestPage(QTime(9, 5)), c));
    ASSERT_TRUE(r.ok);
    // The target is a bare name, which the transport places in its own folder; that folder lies
    // under m_dir through the override.
    QFile file(QDir(FilePrinterTransport::folder()).filePath(QStringLiteral("receipt.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto job = testing::EscPosDecoder::decode(file.readAll());
    ASSERT_EQ(job.copies.size(), 1u);
    EXPECT_FALSE(job.copies[0].cut);
    EXPECT_EQ(job.copies[0].raster.height(), r.dotRows);

    // A path stored before files went to the diagnostics folder is refused
    // at print time.
    c.target = QStringLiteral("C:\\temp\\receipt.bin");
    // The same name would be refused again, so the failure is not retryable.
    const PrintResult refused = await(kService.print(printerTestPage(QTime(9, 5)), c));
    EXPECT_EQ(refused, PrintResult::failure(FilePrinterTransport::notAFileNameMessage(), false));
}

TEST_F(PrinterServiceFileTest, FileSystemErrorsAreNotRetryable) {
    // A plain file takes the name of the diagnostics folder, so the folder cannot be created.
    // Unlike withdrawn permissions, this also stops a test run as root.
    QFile blocker(m_dir.filePath(QStringLiteral("diagnostics")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PrinterConfig c;
    c.kind = PrinterKind::file;
    c.target = QStringLiteral("receipt.bin");
    const PrintResult r = await(kService.print(printerTestPage(QTime(9, 5)), c));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.retryable);
    EXPECT_TRUE(r.error->contains(QStringLiteral("diagnostics"))) << r.error->toStdString();
}

}  // namespace
}  // namespace velora
