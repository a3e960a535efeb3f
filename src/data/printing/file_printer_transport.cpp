#include "data/printing/file_printer_transport.h"

#include <QDir>
#include <QFileInfo>

#include "core/config/app_support.h"
#include "core/utils/atomic_file.h"
#include "core/utils/errors.h"

namespace velora {

namespace {

// What is left of a folder or file once links are followed; "" when it does
// not exist.
QString filePrinterCanonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

}  // namespace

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
    return name != QStringLiteral(".") && !isReservedDeviceName(name);
}

bool FilePrinterTransport::isReservedDeviceName(const QString& name) {
    // Windows reads the part before the first dot, less trailing blanks and
    // dots, as the device whatever the extension: "nul.bin" and "CON .txt"
    // are devices, not files.
    QString base = name.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"),
                                   QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (fixed.contains(base))
        return true;
    if (base.size() != 4 ||
        !(base.startsWith(QStringLiteral("COM")) || base.startsWith(QStringLiteral("LPT"))))
        return false;
    const QChar digit = base.back();
    return (digit >= QLatin1Char('1') && digit <= QLatin1Char('9')) || digit == QChar(0x00B9) ||
           digit == QChar(0x00B2) || digit == QChar(0x00B3);
}

QString FilePrinterTransport::reservedNameMessage() {
    return QStringLiteral(
        "هذا الاسم محجوز لجهاز في ويندوز (مثل CON أو NUL أو COM1) — اختر اسم ملف آخر");
}

QString FilePrinterTransport::linkRefusedMessage() {
    return QStringLiteral(
        "ملف الطباعة أو مجلد التشخيص رابط إلى مكان آخر — لن يُكتب فوقه. احذف الرابط أو اختر "
        "اسم ملف آخر");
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
    if (isReservedDeviceName(m_fileName)) {
        throw PrinterTransportException(reservedNameMessage(), false);
    }
    if (!isPlainFileName(m_fileName)) {
        throw PrinterTransportException(notAFileNameMessage(), false);
    }
    // The folder must be the diagnostics folder itself, not a link (or a
    // junction) that leads elsewhere.
    const QString dir = folder();
    if (QFileInfo(dir).isSymLink()) {
        throw PrinterTransportException(linkRefusedMessage(), false);
    }
    if (!QDir().mkpath(dir)) {
        throw FileSystemError(QStringLiteral("Could not create %1").arg(dir));
    }
    const QString expected =
        QDir(filePrinterCanonical(appsupport::folder())).filePath(QStringLiteral("diagnostics"));
    if (filePrinterCanonical(dir) != expected) {
        throw PrinterTransportException(linkRefusedMessage(), false);
    }
    // A link at the target (a dangling one too) would carry the job to
    // another file.
    const QString path = QDir(dir).filePath(m_fileName);
    const QFileInfo target(path);
    if (target.isSymLink() || target.isJunction() || target.isShortcut()) {
        throw PrinterTransportException(linkRefusedMessage(), false);
    }
    // Written beside the target and renamed over it: the rename replaces the
    // name, never what a link planted after the check points at.
    writeFileAtomically(path, bytes);
    co_return;
}

}  // namespace velora
