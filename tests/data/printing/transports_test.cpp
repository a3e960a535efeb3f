/*
 * Checks the three ways a print job can leave the program: over a TCP socket, into a file and
 * through the Windows spooler. Each transport is driven by send(), which finishes normally or
 * throws; failureOf() turns a PrinterTransportException into a value so that its message and retry
 * flag can be compared. The file tests redirect the support folder into a temporary directory, and
 * the spooler tests put a fake in place of the system queue. No real printer is needed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "core/config/app_support.h"
#include "core/utils/errors.h"
#include "data/printing/file_printer_transport.h"
#include "data/printing/network_printer_transport.h"
#include "data/printing/printer_config.h"
#include "data/printing/raw_spooler.h"
#include "data/printing/windows_raw_printer_transport.h"
#include "support/loopback_printer.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

using velora::testing::await;

// A loopback port that nobody listens on.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Port 0 made the system pick a free port. Its number has to be read before close(), since a
    // server that is not listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Gives back the exception that the call threw, or nullopt when it went through. Exceptions of
// other types are not caught, so they fail the test instead of passing for a refused job.
template <class F>
std::optional<PrinterTransportException> failureOf(F&& run) {
    try {
        run();
    } catch (const PrinterTransportException& e) {
        return e;
    }
    return std::nullopt;
}

TEST(NetworkTransportTest, DeliversEveryByteAndCloses) {
    testing::LoopbackPrinter printer;
    QByteArray bytes(200000, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        // Since 31 is odd, i * 31 runs through all 256 byte values before repeating, zero
        // included. Lost, shifted or text-converted bytes would show up in the comparison.
        bytes[i] = static_cast<char>(i * 31);
    }
    NetworkPrinterTransport transport(QStringLiteral("127.0.0.1"), printer.port());
    await(transport.send(bytes, QStringLiteral("job")));
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs().at(0), bytes);
    EXPECT_EQ(transport.describe(), QStringLiteral("شبكة 127.0.0.1:%1").arg(printer.port()));
}

TEST(NetworkTransportTest, RefusedAndTimedOutConnectionsAreRetryableFailures) {
    const quint16 port = closedPort();
    NetworkPrinterTransport refused(QStringLiteral("127.0.0.1"), port);
    const auto e = failureOf([&] { await(refused.send("x", QStringLiteral("job"))); });
    ASSERT_TRUE(e);
    // The message is checked up to the dash and then for one word, because the reason after the
    // dash is worded by the socket layer.
    EXPECT_TRUE(e->message().startsWith(
        QStringLiteral("لا يمكن الوصول إلى الطابعة 127.0.0.1:%1 — ").arg(port)))
        << e->message().toStdString();
    EXPECT_TRUE(e->message().contains(QStringLiteral("refused"), Qt::CaseInsensitive));
    EXPECT_TRUE(e->retryable());

    // A printer that never answers: the connect step gives up after the
    // timeout it was handed.
    std::chrono::milliseconds handed{0};
    // Takes the place of the connect step: it notes the timeout it receives, waits 30 ms and
    // answers false for no connection. The test thus ends quickly instead of waiting for the full
    // timeout. The noted value is captured by reference and must outlive the send.
    auto silent = [&handed](QTcpSocket*, QString, int,
                            std::chrono::milliseconds timeout) -> QCoro::Task<bool> {
        handed = timeout;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(30));
        co_await timer;
        co_return false;
    };
    NetworkPrinterTransport hanging(QStringLiteral("10.255.255.1"), 9100,
                                    NetworkPrinterTransport::kDefaultTimeout, silent);
    const auto t = failureOf([&] { await(hanging.send("x", QStringLiteral("job"))); });
    ASSERT_TRUE(t);
    // The step answered with a bare false, so the transport itself supplies the words "Connection
    // timed out".
    EXPECT_EQ(
        t->message(),
        QStringLiteral("لا يمكن الوصول إلى الطابعة 10.255.255.1:9100 — Connection timed out"));
    EXPECT_TRUE(t->retryable());
    EXPECT_EQ(handed, std::chrono::milliseconds(6000));
}

TEST(NetworkTransportTest, ConfigurationMakesSixSecondTransports) {
    PrinterConfig config;
    config.kind = PrinterKind::network;
    config.target = QStringLiteral("192.168.1.50");
    config.port = 9101;
    const auto transport = config.transport();
    // transport() returns the base type; the cast both proves which kind was made and opens the
    // way to its host, port and timeout.
    const auto* network = dynamic_cast<const NetworkPrinterTransport*>(transport.get());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->host(), QStringLiteral("192.168.1.50"));
    EXPECT_EQ(network->port(), 9101);
    EXPECT_EQ(network->timeout(), std::chrono::milliseconds(6000));
    // The first transport is still alive here, so a different address proves that each call makes
    // a new object.
    EXPECT_NE(config.transport().get(), transport.get());
}

class FileTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The support folder is named but not created, which leaves making it, and the diagnostics
        // folder within it, to the transport.
        appsupport::overrideFolder(m_dir.filePath(QStringLiteral("support")));
    }
    // The override lives outside the fixture, so it has to be lifted before the temporary
    // directory is gone and another test runs.
    void TearDown() override { appsupport::overrideFolder(std::nullopt); }
    QTemporaryDir m_dir;
};

TEST_F(FileTransportTest, AcceptsPlainFileNamesOnly) {
    struct Case {
        QString name;
        bool plain;
    };
    // A plain name has no separator, drive colon, control character or double dot, and is not a
    // device name. "x..y" is refused although it could not climb out of a folder. "nul.bin" is
    // refused because the extension does not matter, while "console.bin" merely begins like a
    // device.
    const Case cases[] = {
        {QStringLiteral("receipt.bin"), true},
        {QStringLiteral("إيصال 1.bin"), true},
        {QStringLiteral("a.b.c"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../pharmacy.db"), false},
        {QStringLiteral("x..y"), false},
        {QStringLiteral("dir/receipt.bin"), false},
        {QStringLiteral("C:\\temp\\receipt.bin"), false},
        {QStringLiteral("/tmp/receipt.bin"), false},
        {QStringLiteral("C:receipt.bin"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("CON"), false},
        {QStringLiteral("nul.bin"), false},
        {QStringLiteral("console.bin"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePrinterTransport::isPlainFileName(c.name), c.plain) << c.name.toStdString();
    }
}

TEST_F(FileTransportTest, WritesIntoTheDiagnosticsFolderReplacingEarlierContent) {
    FilePrinterTransport transport(QStringLiteral("receipt.bin"));
    await(transport.send("first job, longer", QStringLiteral("job")));
    // The second job is shorter than the first, 6 bytes against 17, so a file that was not emptied
    // first would still show the tail of the earlier job.
    await(transport.send("second", QStringLiteral("job")));
    QFile file(QDir(m_dir.filePath(QStringLiteral("support/diagnostics")))
                   .filePath(QStringLiteral("receipt.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    EXPECT_EQ(transport.describe(), QStringLiteral("ملف · receipt.bin"));
}

TEST_F(FileTransportTest, RefusesAStoredPathWithoutTouchingIt) {
    const QString victim = m_dir.filePath(QStringLiteral("pharmacy.db"));
    QFile db(victim);
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("database");
    db.close();
    for (const QString& target : {victim, QStringLiteral("../pharmacy.db")}) {
        // The constructor takes any stored target; the refusal comes from send(). A stored setting
        // can therefore be loaded and described before it turns out to be unusable, and retrying
        // is pointless until it is changed.
        FilePrinterTransport transport(target);
        const auto e = failureOf([&] { await(transport.send("job", QStringLiteral("job"))); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->message(), FilePrinterTransport::notAFileNameMessage());
        EXPECT_FALSE(e->retryable());
    }
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("database"));
}

// Windows opens the device, not a file, for these names whatever the case
// and the extension.
TEST_F(FileTransportTest, RefusesReservedDeviceNames) {
    // The part before the first dot decides, without regard to case or to spaces before the dot:
    // "nul.tar.gz" and "CON .bin" are reserved. Of the numbered ports, COM1 and COM9 are devices,
    // COM0 and COM10 are not.
    const std::pair<const char*, bool> cases[] = {
        {"CON", true},        {"con.txt", true},       {"Prn.bin", true},   {"AUX", true},
        {"nul.tar.gz", true}, {"CON .bin", true},      {"COM1", true},      {"com9.bin", true},
        {"LPT1", true},       {"lpt5.x", true},        {"COM0", false},     {"COM10", false},
        {"LPT", false},       {"CONSOLE", false},      {"xcon.bin", false}, {"receipt.bin", false},
        {"aux1.bin", false},  {"nul-copy.bin", false},
    };
    for (const auto& [name, reserved] : cases) {
        EXPECT_EQ(FilePrinterTransport::isReservedDeviceName(QString::fromUtf8(name)), reserved)
            << name;
    }
    for (const char* name : {"NUL", "com3.bin"}) {
        FilePrinterTransport transport(QString::fromUtf8(name));
        const auto e = failureOf([&] { await(transport.send("job", QStringLiteral("job"))); });
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->message(), FilePrinterTransport::reservedNameMessage());
        EXPECT_FALSE(e->retryable());
    }
}

// A link planted in the diagnostics folder, or the folder itself a link,
// must not carry a job onto another file.
TEST_F(FileTransportTest, RefusesLinksInsteadOfFollowingThem) {
    const QString victim = m_dir.filePath(QStringLiteral("pharmacy.db"));
    QFile db(victim);
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("database");
    db.close();
    const QString diagnostics = m_dir.filePath(QStringLiteral("support/diagnostics"));
    // The folder is made here because the links have to be in place before the first job arrives.
    ASSERT_TRUE(QDir().mkpath(diagnostics));
    const auto refused = [](const QString& name) {
        FilePrinterTransport transport(name);
        return failureOf([&] { await(transport.send("job", QStringLiteral("job"))); });
    };

    // A link to the database, and a dangling one.
    ASSERT_TRUE(QFile::link(victim, QDir(diagnostics).filePath(QStringLiteral("receipt.bin"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("absent")),
                            QDir(diagnostics).filePath(QStringLiteral("dangling.bin"))));
    for (const char* name : {"receipt.bin", "dangling.bin"}) {
        const auto e = refused(QString::fromUtf8(name));
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->message(), FilePrinterTransport::linkRefusedMessage());
        EXPECT_FALSE(e->retryable());
    }
    // Writing through the dangling link would have created its target, so the target must still be
    // absent.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("absent"))));

    // The folder itself a link to the folder that holds the database.
    ASSERT_TRUE(QDir(diagnostics).removeRecursively());
    ASSERT_TRUE(QFile::link(m_dir.path(), diagnostics));
    // Here the name is plain and names a regular file, so nothing but a check of the folder itself
    // can refuse the job.
    const auto e = refused(QStringLiteral("pharmacy.db"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), FilePrinterTransport::linkRefusedMessage());

    // Removes the link and leaves the folder behind it alone.
    ASSERT_TRUE(QFile::remove(diagnostics));
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/diagnostics")));
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("support"))).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, m_dir.filePath(QStringLiteral("support"))));
    // The support folder is the program's own and may lie behind a link; the
    // diagnostics folder inside it is then still itself.
    FilePrinterTransport allowed(QStringLiteral("receipt.bin"));
    await(allowed.send("job", QStringLiteral("job")));
    QFile written(elsewhere + QStringLiteral("/diagnostics/receipt.bin"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("job"));

    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("database"));
}

TEST_F(FileTransportTest, AFolderThatCannotBeMadeIsAFileSystemError) {
    // A regular file sits where the support folder should be, so no folder can be created inside
    // it. This surfaces as a FileSystemError, not as the PrinterTransportException used for
    // refused targets.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    appsupport::overrideFolder(m_dir.filePath(QStringLiteral("blocked")));
    FilePrinterTransport transport(QStringLiteral("receipt.bin"));
    EXPECT_THROW(await(transport.send("job", QStringLiteral("job"))), FileSystemError);
}

// Records the jobs it is given and answers as told.
class FakeSpooler : public spooler::RawSpooler {
public:
    std::vector<std::string> names;
    // Returned for each job. The first send relies on a default Outcome meaning success; tests
    // change the fields to play a failure.
    spooler::Outcome answer;
    std::string lastPrinter;
    std::string lastJob;
    std::vector<unsigned char> lastBytes;

    std::vector<std::string> queues() override { return names; }
    spooler::Outcome sendRaw(const std::string& printer, const std::string& job,
                             const std::vector<unsigned char>& bytes) override {
        lastPrinter = printer;
        lastJob = job;
        lastBytes = bytes;
        return answer;
    }
};

TEST(SpoolerTransportTest, PassesTheJobAndMapsFailures) {
    FakeSpooler fake;
    // The transport gets the address of a local object, so the fake is declared first and outlives
    // it.
    WindowsRawPrinterTransport transport(QStringLiteral("XP-80C (طابعة)"), &fake);
    EXPECT_EQ(transport.describe(), QStringLiteral("ويندوز · XP-80C (طابعة)"));
    // The length is passed explicitly, so the bytes go over as raw data. The printer and job names
    // cross to the spooler as UTF-8, as the comparisons below show.
    await(transport.send(QByteArray("\x1B\x40", 2), QStringLiteral("INV-T1-000001")));
    EXPECT_EQ(QString::fromStdString(fake.lastPrinter), QStringLiteral("XP-80C (طابعة)"));
    EXPECT_EQ(fake.lastJob, "INV-T1-000001");
    EXPECT_EQ(fake.lastBytes, (std::vector<unsigned char>{0x1B, 0x40}));

    fake.answer.ok = false;
    // Message and retry flag are to arrive in the exception exactly as the spooler gave them; the
    // transport adds nothing of its own.
    fake.answer.message = spooler::openFailedMessage("XP-80C", 1801);
    fake.answer.retryable = false;
    const auto e = failureOf([&] { await(transport.send("x", QStringLiteral("j"))); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), QStringLiteral("لا يمكن فتح الطابعة \"XP-80C\" (خطأ 1801)"));
    EXPECT_FALSE(e->retryable());

    fake.names = {"A", "ب"};
    EXPECT_EQ(WindowsRawPrinterTransport::queues(&fake),
              (QStringList{QStringLiteral("A"), QStringLiteral("ب")}));
}

TEST(SpoolerTransportTest, MessagesNameTheQueueAndTheCode) {
    EXPECT_EQ(QString::fromStdString(spooler::jobRefusedMessage("Q", 5)),
              QStringLiteral("الطابعة \"Q\" رفضت المهمة (خطأ 5)"));
    EXPECT_EQ(QString::fromStdString(spooler::pageFailedMessage(6)),
              QStringLiteral("تعذّر بدء الصفحة (خطأ 6)"));
    EXPECT_EQ(QString::fromStdString(spooler::writeFailedMessage(7)),
              QStringLiteral("تعذّر الإرسال إلى الطابعة (خطأ 7)"));
    EXPECT_EQ(QString::fromStdString(spooler::shortWriteMessage(10, 20)),
              QStringLiteral("أُرسل 10 من 20 بايت فقط"));
}

}  // namespace
}  // namespace velora
