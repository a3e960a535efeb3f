#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velora {

// The failure of a transport: an Arabic message for the person and whether
// trying again may succeed.
class PrinterTransportException : public std::runtime_error {
public:
    PrinterTransportException(QString message, bool retryable)
        : std::runtime_error(message.toStdString()),
          m_message(std::move(message)),
          m_retryable(retryable) {}

    const QString& message() const { return m_message; }
    bool retryable() const { return m_retryable; }

private:
    QString m_message;
    bool m_retryable;
};

// Carries the bytes of one job to a printer. Made for one job; holds no
// connection between jobs.
class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;

    // Delivers all the bytes, or fails with PrinterTransportException (or,
    // for errors that are not the printer's, the underlying error).
    virtual QCoro::Task<> send(QByteArray bytes, QString jobName) = 0;
    // The short text of the log line.
    virtual QString describe() const = 0;
    // Where a delivered job can be found by a person: the file's path for a
    // file; none for a printer.
    virtual std::optional<QString> writtenTo() const { return std::nullopt; }
};

}  // namespace velora
