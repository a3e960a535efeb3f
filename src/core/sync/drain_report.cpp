/*
 * Turns a drain status and report into plain text. drainStatusName supplies the word that
 * DrainReport::toString puts first.
 */
#include "core/sync/drain_report.h"

namespace velora::sync {

QString drainStatusName(DrainStatus status) {
    switch (status) {
        case DrainStatus::idle:
            return QStringLiteral("idle");
        case DrainStatus::drained:
            return QStringLiteral("drained");
        case DrainStatus::retryLater:
            return QStringLiteral("retryLater");
        case DrainStatus::noSession:
            return QStringLiteral("noSession");
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return QStringLiteral("unknown");
}

QString DrainReport::toString() const {
    // Three transactions with 12 operations between them read "applied=3/12".
    QString text = QStringLiteral("DrainReport(") + drainStatusName(status) +
                   QStringLiteral(", applied=") + QString::number(applied) + QLatin1Char('/') +
                   QString::number(appliedOps) + QStringLiteral(", alreadyApplied=") +
                   QString::number(alreadyApplied) + QStringLiteral(", quarantined=") +
                   QString::number(quarantined);
    // The error part appears only when one is set; the watermark is not printed.
    if (error) {
        text += QStringLiteral(", error=") + *error;
    }
    return text + QLatin1Char(')');
}

}  // namespace velora::sync
