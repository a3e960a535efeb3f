/*
 * Turns a document or a drawer request into ESC/POS bytes, sends them and reports the outcome as a
 * PrintResult. print() creates the transport, renders the document, encodes it with job() and ends
 * in deliver(); kickDrawer() encodes a short command and joins the same path at deliver().
 * Exceptions from rendering and sending are caught and logged along the way.
 */
#include "data/printing/printer_service.h"

#include <algorithm>
#include <exception>

#include "core/utils/logger.h"
#include "data/printing/esc_pos.h"

namespace velora {

namespace {

const Logger& printerServiceLog() {
    static const Logger logger(QStringLiteral("printer"));
    return logger;
}

// Sends the bytes and turns every failure into a result.
QCoro::Task<PrintResult> deliver(std::unique_ptr<PrinterTransport> transport, QByteArray bytes,
                                 QString jobName, QString documentName, int dotRows) {
    // The transport and the bytes are by-value parameters, so they live in the coroutine frame and
    // outlast the suspension while sending.
    try {
        auto sending = transport->send(bytes, jobName);
        co_await std::move(sending);
    } catch (const PrinterTransportException& e) {
        // Only the transport's own exception knows whether a retry may help; the handlers below
        // answer false.
        printerServiceLog().warning(QStringLiteral("Print failed: ") + e.message());
        co_return PrintResult::failure(e.message(), e.retryable());
    } catch (const std::exception& e) {
        printerServiceLog().severe(QStringLiteral("Print failed unexpectedly"),
                                   std::current_exception());
        co_return PrintResult::failure(QString::fromStdString(e.what()), false);
    } catch (...) {
        printerServiceLog().severe(QStringLiteral("Print failed unexpectedly"),
                                   std::current_exception());
        co_return PrintResult::failure(QStringLiteral("unknown error"), false);
    }
    printerServiceLog().info(QStringLiteral("Printed %1 to %2: %3 bytes, %4 dot rows")
                                 .arg(documentName, transport->describe())
                                 .arg(bytes.size())
                                 .arg(dotRows));
    // The byte count covers the whole job with its copies, while dotRows is the height of a single
    // copy.
    PrintResult result = PrintResult::success(static_cast<int>(bytes.size()), dotRows);
    // Read after send() has finished, when a file transport has a delivered job to point to.
    result.file = transport->writtenTo();
    co_return result;
}

}  // namespace

int PrinterService::copiesOf(const PrinterConfig& config) {
    // A count of 0 or less still prints once, and 10 prints three times.
    return std::clamp(config.copies, 1, 3);
}

QByteArray PrinterService::job(const Raster& raster, const PrinterConfig& config, bool openDrawer) {
    EscPos out;
    out.initialise().align();
    // The pulse stands before the copy loop, so three copies open the drawer once. The caller's
    // request and the setting must both be on.
    if (openDrawer && config.kickDrawerOnCash) {
        out.kickDrawer();
    }
    for (int i = 0; i < copiesOf(config); ++i) {
        out.raster(raster);
        if (config.cut) {
            out.feedDots().cut();
        } else {
            out.feedLines();
        }
    }
    return out.done();
}

QCoro::Task<PrintResult> PrinterService::print(PrintDoc doc, PrinterConfig config,
                                               bool openDrawer) const {
    std::unique_ptr<PrinterTransport> transport = config.transport();
    // Both tests are needed: transport() is null only when the kind has none, and an empty target
    // is caught by isConfigured().
    if (!transport || !config.isConfigured()) {
        co_return PrintResult::failure(kNotConfigured, false);
    }
    QByteArray bytes;
    int rows = 0;
    try {
        // Rendering and encoding finish before delivery starts, so an exception here means nothing
        // has been sent.
        const Raster raster = m_rasteriser.renderNow(doc, config.paper);
        rows = raster.height();
        bytes = job(raster, config, openDrawer);
    } catch (const std::exception& e) {
        printerServiceLog().severe(QStringLiteral("Print failed unexpectedly"),
                                   std::current_exception());
        co_return PrintResult::failure(QString::fromStdString(e.what()), false);
    }
    auto delivering = deliver(std::move(transport), bytes, doc.name, doc.name, rows);
    co_return co_await std::move(delivering);
}

QCoro::Task<PrintResult> PrinterService::kickDrawer(PrinterConfig config) const {
    std::unique_ptr<PrinterTransport> transport = config.transport();
    if (!transport || !config.isConfigured()) {
        co_return PrintResult::failure(kNotConfigured, false);
    }
    // Comes after the configuration check, so a device with no printer reports a failure even when
    // the pulse is switched off.
    if (!config.kickDrawerOnCash) {
        co_return PrintResult::success(0, 0);
    }
    EscPos out;
    out.initialise().kickDrawer();
    const QByteArray bytes = out.done();
    const QString name = QStringLiteral("drawer");
    auto delivering = deliver(std::move(transport), bytes, name, name, 0);
    co_return co_await std::move(delivering);
}

}  // namespace velora
