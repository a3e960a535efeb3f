#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace velora {

// The process's log file. States: enabled -> disabled (after the first failed
// rotation or append; never enabled again in this process). Before every
// append a live file of at least maxBytes is moved to path + ".1", replacing
// the older generation, so at most two generations exist.
class LogFile {
public:
    static constexpr qint64 kDefaultMaxBytes = 2'097'152;

    explicit LogFile(QString path, qint64 maxBytes = kDefaultMaxBytes);

    const QString& path() const { return m_path; }
    bool disabled() const { return m_disabled; }

    // Appends the line and "\n" in UTF-8. Never fails; a failure disables the
    // file and the line is lost.
    void write(const QString& line);

private:
    void rotateIfNeeded();

    QString m_path;
    qint64 m_maxBytes;
    bool m_disabled = false;
};

// The process-wide log file and its path; absent until opened at start-up.
namespace logfile {
std::optional<QString> logFilePath();
LogFile* instance();
void install(std::unique_ptr<LogFile> file);
}  // namespace logfile

}  // namespace velora
