/*
 * Adapts the spooler interface to the coroutine-based printer transport. Qt strings and bytes are
 * converted to standard types on the way in, and a failed Outcome comes back out as an exception.
 */
#include "data/printing/windows_raw_printer_transport.h"

#include "data/printing/raw_spooler.h"

namespace velora {

WindowsRawPrinterTransport::WindowsRawPrinterTransport(QString printerName,
                                                       spooler::RawSpooler* spooler)
    : m_printerName(std::move(printerName)), m_spooler(spooler) {}

QString WindowsRawPrinterTransport::describe() const {
    return QStringLiteral("ويندوز · ") + m_printerName;
}

QCoro::Task<> WindowsRawPrinterTransport::send(QByteArray bytes, QString jobName) {
    spooler::RawSpooler& target = m_spooler ? *m_spooler : spooler::systemSpooler();
    const std::vector<unsigned char> data(bytes.constBegin(), bytes.constEnd());
    // Nothing is awaited here, so the thread that runs this is held until the spooler has
    // answered.
    const spooler::Outcome outcome =
        target.sendRaw(m_printerName.toStdString(), jobName.toStdString(), data);
    if (!outcome.ok) {
        throw PrinterTransportException(QString::fromStdString(outcome.message), outcome.retryable);
    }
    co_return;
}

QStringList WindowsRawPrinterTransport::queues(spooler::RawSpooler* spooler) {
    QStringList out;
    try {
        spooler::RawSpooler& target = spooler ? *spooler : spooler::systemSpooler();
        for (const std::string& name : target.queues()) {
            out << QString::fromStdString(name);
        }
    } catch (...) {
        // A failure partway drops the names gathered so far, so callers get a full list or none.
        return {};
    }
    return out;
}

}  // namespace velora
