#include "data/printing/file_printer_transport.h"

#include <QDir>
#include <QSaveFile>

#include "core/config/app_support.h"
#include "core/utils/errors.h"

namespace velora {

QString FilePrinterTransport::folder() {
    return QDir(appsupport::folder()).filePath(QStringLiteral("diagnostics"));
}

bool FilePrinterTransport::isPlainFileName(const QString& name) {
    if (name.isEmpty() || name.contains(QStringLiteral(".."))) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.unicode() < 0x20) {
            return false;
        }
    }
    return name != QStringLiteral(".");
}

QString FilePrinterTransport::notAFileNameMessage() {
    return QStringLiteral(
        "اكتب اسم ملف فقط دون مجلد (مثل receipt.bin)؛ يُحفظ الملف في مجلد التشخيص");
}

std::optional<QString> FilePrinterTransport::writtenTo() const {
    return QDir::toNativeSeparators(QDir(folder()).filePath(m_fileName));
}

QString FilePrinterTransport::describe() const {
    return QStringLiteral("ملف · ") + m_fileName;
}

QCoro::Task<> FilePrinterTransport::send(QByteArray bytes, QString /*jobName*/) {
    if (!isPlainFileName(m_fileName)) {
        throw PrinterTransportException(notAFileNameMessage(), false);
    }
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        throw FileSystemError(QStringLiteral("Could not create %1").arg(dir));
    }
    const QString path = QDir(dir).filePath(m_fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw FileSystemError(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileSystemError(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    }
    co_return;
}

}  // namespace velora
