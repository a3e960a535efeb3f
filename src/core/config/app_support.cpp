/*
 * Resolves the application-support folder, with one process-wide override that is looked up at
 * each call, so a change counts from the next call on.
 */
#include "core/config/app_support.h"

#include "core/utils/errors.h"

#include <QDir>
#include <QStandardPaths>

namespace velora::appsupport {

namespace {

std::optional<QString>& overridden() {
    static std::optional<QString> value;
    return value;
}

}  // namespace

QString folder() {
    if (overridden()) {
        return *overridden();
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void overrideFolder(std::optional<QString> folder) {
    overridden() = std::move(folder);
}

QString ensureFolder() {
    const QString path = folder();
    // An override set to an empty string counts as set and ends here too. mkpath() below also
    // succeeds when the folder already exists.
    if (path.isEmpty()) {
        throw FileSystemError(QStringLiteral("No application-support folder on this system"));
    }
    if (!QDir().mkpath(path)) {
        throw FileSystemError(
            QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(path)));
    }
    return path;
}

}  // namespace velora::appsupport
