/*
 * Runs the test page and the drawer kick through the real printing service against a printer that
 * listens on the local machine, and checks the test page's last line separately without any
 * fixture. Each printing test with a printer takes the same path: start the loopback printer, save
 * a network configuration with its port, await the print, then wait for the job to arrive before
 * reading it. The awaited result tells what the sender believes, the recorded jobs tell what was
 * received, and the state shows what a screen would be told.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "data/printing/printer_test_page.h"
#include "printing_fixture.h"
#include "support/loopback_printer.h"

namespace velora {
namespace {

using velora::testing::await;

class PrintingTest : public testing::PrintingFixture {
protected:
    // The port comes from a running LoopbackPrinter, so the printer has to be created before the
    // configuration. The remaining fields keep their defaults.
    PrinterConfig loopback(quint16 port) {
        PrinterConfig c;
        c.kind = PrinterKind::network;
        c.target = QStringLiteral("127.0.0.1");
        c.port = port;
        return c;
    }
};

TEST_F(PrintingTest, WithoutAPrinterTheTestPageFailsAndTheStateSaysSo) {
    EXPECT_EQ(printing().state(), PrintState{PrintIdle{}});
    // Not read yet: the default configuration (kind none) is used.
    const PrintResult r = await(printing().testPage());
    const PrintResult expected =
        PrintResult::failure(QStringLiteral("لم يتم تعيين طابعة لهذا الجهاز"), false);
    EXPECT_EQ(r, expected);
    // The extra parentheses keep the comma inside the braces from being taken as a separator of
    // macro arguments.
    EXPECT_EQ(printing().state(), (PrintState{PrintDone{QStringLiteral("اختبار"), expected}}));
}

TEST_F(PrintingTest, SavedPrinterReceivesTheTestPage) {
    testing::LoopbackPrinter printer;
    saveAndWait(loopback(printer.port()));
    std::vector<PrintState> seen;
    // Connected after the configuration is saved and before the print starts, so the list holds
    // the changes of this one print from its first step.
    QObject::connect(&printing(), &StateHolderBase::changed, &printing(),
                     [&] { seen.push_back(printing().state()); });
    const PrintResult r = await(printing().testPage());
    ASSERT_TRUE(r.ok) << r.error.value_or(QString()).toStdString();
    ASSERT_TRUE(printer.waitForJobs(1));
    // Compares the length that arrived with the length the result claims, which catches a cut or
    // doubled transmission.
    EXPECT_EQ(printer.jobs().at(0).size(), r.bytes);
    // An assertion rather than an expectation, because the next lines index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], PrintState{PrintSending{}});
    EXPECT_EQ(seen[1], (PrintState{PrintDone{QStringLiteral("اختبار"), r}}));
}

TEST_F(PrintingTest, TwoPrintsAtOnceBothReachThePrinter) {
    testing::LoopbackPrinter printer;
    saveAndWait(loopback(printer.port()));
    // Both prints are requested before either is awaited, so the second request comes while the
    // first has not yet been waited for.
    auto first = printing().testPage();
    auto second = printing().testPage();
    const PrintResult a = await(std::move(first));
    const PrintResult b = await(std::move(second));
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(b.ok);
    ASSERT_TRUE(printer.waitForJobs(2));
    EXPECT_TRUE(std::holds_alternative<PrintDone>(printing().state()));
}

TEST_F(PrintingTest, DrawerKickIsItsOwnJob) {
    testing::LoopbackPrinter printer;
    saveAndWait(loopback(printer.port()));
    const PrintResult r = await(printing().kickDrawer());
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(printer.waitForJobs(1));
    // The whole job is compared, seven bytes in hexadecimal, so any text or extra command sent
    // along with the kick would fail the test.
    EXPECT_EQ(printer.jobs().at(0).toHex(), QByteArray("1b401b70001919"));
}

TEST(PrinterTestPageTest, LastLineIsTheTimeOnATwentyFourHourClock) {
    struct Case {
        QTime at;
        const char* shown;
    };
    // The three times cover the padded hour (09:05), an afternoon hour that must not fold to 9:40,
    // and midnight, which reads 00:00.
    for (const Case& c :
         {Case{QTime(9, 5), "09:05"}, Case{QTime(21, 40), "21:40"}, Case{QTime(0, 0), "00:00"}}) {
        const PrintDoc doc = printerTestPage(c.at);
        EXPECT_EQ(doc.name, QStringLiteral("printer-test"));
        ASSERT_EQ(doc.blocks.size(), 9u);
        // get_if gives null when the last block is not text, and the assertion below then stops
        // the test before the pointer is used. The size check above makes back() valid.
        const auto* last = std::get_if<PrintText>(&doc.blocks.back());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->text, QString::fromLatin1(c.shown));
        EXPECT_EQ(last->align, PrintAlign::center);
        EXPECT_EQ(last->size, PrintSize::fine);
    }
}

}  // namespace
}  // namespace velora
