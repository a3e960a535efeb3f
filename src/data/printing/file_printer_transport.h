#pragma once

#include <QString>

#include "data/printing/printer_transport.h"

namespace velora {

// Writes a job into a file, for diagnosis. The target is a plain file name,
// never a path: the file lands in the diagnostics folder under the
// application's data folder, so a typed or stored value can never replace
// any other file (the database among them).
class FilePrinterTransport : public PrinterTransport {
public:
    explicit FilePrinterTransport(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& fileName() const { return m_fileName; }

    // "diagnostics" under the application's data folder.
    static QString folder();
    // A name without a folder separator, drive colon, control character or
    // "..", and not a reserved device name.
    static bool isPlainFileName(const QString& name);
    // CON, PRN, AUX, NUL, COM1-9 and LPT1-9 in any case, with or without an
    // extension: Windows opens the device instead of a file.
    static bool isReservedDeviceName(const QString& name);
    // The message for a target that is not a plain file name (a path stored
    // before files went to the diagnostics folder).
    static QString notAFileNameMessage();

    // The message for a reserved device name.
    static QString reservedNameMessage();
    // The message for a target, or a diagnostics folder, that is a link.
    static QString linkRefusedMessage();

    // Creates the folder, replaces the file's content and flushes it to disk.
    // A target that is not a plain file name is refused (not retryable), and
    // so is a target that is a symbolic link, or a folder whose canonical
    // path is not the diagnostics folder; file-system errors pass as
    // FileSystemError.
    QCoro::Task<> send(QByteArray bytes, QString jobName) override;
    // "ملف · name"
    QString describe() const override;
    // The file's path in the diagnostics folder.
    std::optional<QString> writtenTo() const override;

private:
    QString m_fileName;
};

}  // namespace velora
