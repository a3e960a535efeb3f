#pragma once

#include <QString>
#include <QStringList>

#include "data/printing/printer_transport.h"

namespace velora {

namespace spooler {
class RawSpooler;
}

// A raw job through the system print queue: on Windows the print spooler
// (USB and other locally installed printers), elsewhere the print system.
class WindowsRawPrinterTransport : public PrinterTransport {
public:
    // Without a spooler, the platform's own.
    explicit WindowsRawPrinterTransport(QString printerName,
                                        spooler::RawSpooler* spooler = nullptr);

    const QString& printerName() const { return m_printerName; }

    // The spooler's failures become PrinterTransportException with their
    // Arabic message and retryable flag. The job name names the job.
    QCoro::Task<> send(QByteArray bytes, QString jobName) override;
    // "ويندوز · name"
    QString describe() const override;

    // The queue names of the spooler, in its order; empty when there are
    // none or the listing fails.
    static QStringList queues(spooler::RawSpooler* spooler = nullptr);

private:
    QString m_printerName;
    spooler::RawSpooler* m_spooler;
};

}  // namespace velora
