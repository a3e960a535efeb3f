// The print system layer against a private CUPS scheduler: its own server
// root and port on loopback, run as an unprivileged user, with one raw queue
// whose device is the loopback printer stand-in of this test.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "data/printing/printer_service.h"
#include "data/printing/printer_test_page.h"
#include "data/printing/raw_spooler.h"
#include "data/printing/windows_raw_printer_transport.h"
#include "esc_pos_decoder.h"
#include "support/loopback_printer.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

using velora::testing::await;

// Port 0 lets the system pick an unused port. The listener closes when the function returns, which
// is what leaves the number free for cupsd to bind.
quint16 freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// WriteOnly truncates an existing file, and f closes on return, so the text has left Qt's buffer
// before cupsd is started. An empty text still counts as written, since write() then returns 0.
bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// GoogleTest builds a fresh fixture for each test, so a scheduler, its queue and the printer's job
// list are not carried over from one test to the next.
class CupsSpoolerTest : public ::testing::Test {
protected:
    // The order matters: folders and config files first, then their owner, then the scheduler, and
    // the queue last, because lpadmin needs a scheduler that answers. Missing tools or a scheduler
    // that will not come up skip the test; a failure to set up files or the queue fails it.
    void SetUp() override {
        for (const char* tool :
             {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/socket"}) {
            if (!QFileInfo::exists(QString::fromLatin1(tool))) {
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs cups)";
            }
        }
        ASSERT_TRUE(m_dir.isValid());
        const QString root = m_dir.path();
        for (const char* sub : {"spool", "spool/temp", "cache", "state", "log"}) {
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(sub)));
        }
        // Chosen before the config is written because the same number goes into the Listen line,
        // the readiness probe and the server name given to the CUPS clients.
        m_port = freePort();
        ASSERT_TRUE(writeFile(
            root + QStringLiteral("/cupsd.conf"),
            QStringLiteral("Listen 127.0.0.1:%1\n"
                           "LogLevel warn\n"
                           "DefaultAuthType None\n"
                           "WebInterface No\n"
                           "Browsing No\n"
                           "<Location />\nOrder allow,deny\nAllow 127.0.0.1\n</Location>\n"
                           "<Location /admin>\nOrder allow,deny\nAllow 127.0.0.1\n</Location>\n"
                           "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow 127.0.0.1\n"
                           "</Limit>\n</Policy>\n")
                .arg(m_port)));
        // One arg() call replaces every %1, so spool, cache, state and logs all land under the
        // temporary root. Only ServerBin and DataDir point at the installed CUPS.
        ASSERT_TRUE(
            writeFile(root + QStringLiteral("/cups-files.conf"),
                      QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/temp\n"
                                     "CacheDir %1/cache\nStateDir %1/state\n"
                                     "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                     "PageLog %1/log/page_log\nServerBin /usr/lib/cups\n"
                                     "DataDir /usr/share/cups\nFileDevice No\n")
                          .arg(root)));

        // -f keeps cupsd in the foreground; if it detached, m_cupsd would lose track of it and
        // TearDown could not stop it.
        QStringList program{QStringLiteral("/usr/sbin/cupsd"),
                            QStringLiteral("-f"),
                            QStringLiteral("-c"),
                            root + QStringLiteral("/cupsd.conf"),
                            QStringLiteral("-s"),
                            root + QStringLiteral("/cups-files.conf")};
        if (geteuid() == 0) {
            // The scheduler refuses nothing as root, but it must not run as
            // root here: it runs as nobody, in a folder nobody owns.
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || !QFileInfo::exists(QStringLiteral("/usr/sbin/runuser"))) {
                GTEST_SKIP() << "no unprivileged user to run the print scheduler as";
            }
            // Runs once the folders and both config files exist, so that they change hands as
            // well.
            chownTree(root, nobody->pw_uid, nobody->pw_gid);
            ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
            // The -- ends runuser's own options, so -f, -c and -s reach cupsd.
            program = QStringList{QStringLiteral("/usr/sbin/runuser"), QStringLiteral("-u"),
                                  QStringLiteral("nobody"), QStringLiteral("--")} +
                      program;
        }
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // start() takes the list by reference, so it sees program after takeFirst() has removed
        // the executable and holds just the arguments.
        m_cupsd.start(program.takeFirst(), program);
        if (!m_cupsd.waitForStarted(5000)) {
            GTEST_SKIP() << "the print scheduler would not start: "
                         << m_cupsd.errorString().toStdString();
        }
        // waitForStarted() only tells that the process was launched; the queue can be added once
        // the port accepts connections.
        if (!waitForScheduler()) {
            GTEST_SKIP() << "the print scheduler did not come up in this sandbox: "
                         << m_cupsd.readAll().toStdString() << log().toStdString();
        }
        m_server = QStringLiteral("127.0.0.1:%1").arg(m_port).toStdString();
        // Points the CUPS client library in this process at the private scheduler. lpadmin is a
        // separate process that does not see this setting, hence its -h argument.
        cupsSetServer(m_server.c_str());
        QProcess lpadmin;
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        // After -p, -E enables the queue and makes it accept jobs; ahead of -p it would ask for
        // encryption. No model is given, so no driver filters the bytes on their way to
        // m_printer's port.
        lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"),
                      {QStringLiteral("-h"), QString::fromStdString(m_server), QStringLiteral("-p"),
                       QStringLiteral("velora-raw"), QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("socket://127.0.0.1:%1").arg(m_printer.port())});
        ASSERT_TRUE(lpadmin.waitForFinished(15000));
        ASSERT_EQ(lpadmin.exitCode(), 0) << lpadmin.readAll().toStdString() << log().toStdString();
    }

    // GoogleTest calls this after a skipped or failed SetUp too, so cupsd may not have been
    // started at all.
    void TearDown() override {
        cupsSetServer(nullptr);
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            // terminate() asks for an orderly exit; after 5 s kill() makes sure the scheduler does
            // not outlive its temporary folder.
            if (!m_cupsd.waitForFinished(5000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(2000);
            }
        }
    }

    // Changes the folder itself, then its entries, calling itself for subfolders. ASSERT_EQ needs
    // a function returning void, so an error shows as a recorded test failure and not as a return
    // value.
    static void chownTree(const QString& path, uid_t uid, gid_t gid) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
        for (const QFileInfo& info :
             QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (info.isDir()) {
                chownTree(info.filePath(), uid, gid);
            } else {
                ASSERT_EQ(::chown(QFile::encodeName(info.filePath()).constData(), uid, gid), 0);
            }
        }
    }

    // Makes up to 100 tries, each with at most 100 ms of connecting and a 50 ms pause, so it gives
    // up after about 15 s.
    bool waitForScheduler() {
        for (int i = 0; i < 100; ++i) {
            if (m_cupsd.state() == QProcess::NotRunning) {
                return false;
            }
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(100)) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    // Gives the last 2000 bytes for failure messages, or an empty string when the log cannot be
    // opened.
    QString log() const {
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(2000)) : QString();
    }

    // Declared first and so destroyed last, after the process that works in it.
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_port = 0;
    std::string m_server;
    testing::LoopbackPrinter m_printer;
};

TEST_F(CupsSpoolerTest, ListsTheQueueAndDeliversTheRawJobUnchanged) {
    EXPECT_TRUE(WindowsRawPrinterTransport::queues().contains(QStringLiteral("velora-raw")));

    QByteArray bytes;
    // 5000 bytes run through all 256 values 19 times and then up to 135, so a newline conversion
    // or a stop at a zero byte would change the job.
    for (int i = 0; i < 5000; ++i) {
        bytes.append(static_cast<char>(i % 256));
    }
    WindowsRawPrinterTransport transport(QStringLiteral("velora-raw"));
    await(transport.send(bytes, QStringLiteral("INV-T1-000001")));
    // send() hands the job to the scheduler, which delivers it on its own time, hence the long
    // wait.
    ASSERT_TRUE(m_printer.waitForJobs(1, 20000)) << log().toStdString();
    EXPECT_EQ(m_printer.jobs().at(0), bytes);
}

TEST_F(CupsSpoolerTest, PrinterServicePrintsThroughTheQueue) {
    PrinterConfig config;
    config.kind = PrinterKind::windows;
    config.target = QStringLiteral("velora-raw");
    const PrintDoc doc = printerTestPage(QTime(9, 5));
    const PrintResult r = await(PrinterService().print(doc, config, true));
    ASSERT_TRUE(r.ok) << r.error.value_or(QString()).toStdString();
    ASSERT_TRUE(m_printer.waitForJobs(1, 20000)) << log().toStdString();
    const auto job = testing::EscPosDecoder::decode(m_printer.jobs().at(0));
    EXPECT_TRUE(job.kick);
    ASSERT_EQ(job.copies.size(), 1u);
    // The document is rasterised again here with the same paper, so the comparison covers the
    // whole way through service, queue and socket.
    EXPECT_TRUE(job.copies[0].raster.sameImage(DocRasteriser().renderNow(doc, config.paper)));
}

TEST_F(CupsSpoolerTest, AQueueThatDoesNotExistIsNotRetryable) {
    WindowsRawPrinterTransport transport(QStringLiteral("no-such-queue"));
    try {
        await(transport.send("x", QStringLiteral("job")));
        FAIL() << "sent to a missing queue";
    } catch (const PrinterTransportException& e) {
        // IPP_STATUS_ERROR_NOT_FOUND is 0x0406, so the message shows 1030.
        EXPECT_EQ(e.message(), QStringLiteral("لا يمكن فتح الطابعة \"no-such-queue\" (خطأ %1)")
                                   .arg(static_cast<int>(IPP_STATUS_ERROR_NOT_FOUND)));
        EXPECT_FALSE(e.retryable());
    }
}

}  // namespace
}  // namespace velora
