#include "core/utils/log_file.h"

#include <QFile>
#include <QFileInfo>

namespace velora {

LogFile::LogFile(QString path, qint64 maxBytes) : m_path(std::move(path)), m_maxBytes(maxBytes) {}

void LogFile::rotateIfNeeded() {
    QFileInfo live(m_path);
    if (!live.exists() || live.size() < m_maxBytes) {
        return;
    }
    const QString previous = m_path + QStringLiteral(".1");
    if (QFileInfo::exists(previous) && !QFile::remove(previous)) {
        // Try again before the next line; this one still goes to the live file.
        return;
    }
    if (!QFile::rename(m_path, previous)) {
        m_disabled = true;
    }
}

void LogFile::write(const QString& line) {
    if (m_disabled) {
        return;
    }
    rotateIfNeeded();
    if (m_disabled) {
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_disabled = true;
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    // write() only fills Qt's buffer; a full disk shows at the flush, which
    // hands the line to the system (no sync to disk is asked for).
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        m_disabled = true;
    }
}

namespace logfile {
namespace {
std::unique_ptr<LogFile>& slot() {
    static std::unique_ptr<LogFile> file;
    return file;
}
}  // namespace

std::optional<QString> logFilePath() {
    if (!slot()) {
        return std::nullopt;
    }
    return slot()->path();
}

LogFile* instance() {
    return slot().get();
}

void install(std::unique_ptr<LogFile> file) {
    slot() = std::move(file);
}
}  // namespace logfile

}  // namespace velora
