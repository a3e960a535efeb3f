/*
 * Builds the dispensing reminder by folding each flagged product into the previous notice or a new
 * one; the title then names whichever kinds are present.
 */
#include "domain/sale/dispense_notice.h"

namespace velora {

QStringList DispenseNotice::names() const {
    QStringList all = prescription;
    // A product with both flags sits in both lists, so it is skipped here to be named once.
    for (const QString& name : controlled) {
        if (!prescription.contains(name))
            all.append(name);
    }
    return all;
}

QString DispenseNotice::title() const {
    QStringList parts;
    if (!prescription.isEmpty())
        parts.append(QStringLiteral("تحتاج وصفة طبية"));
    if (!controlled.isEmpty())
        parts.append(QStringLiteral("مادة مراقَبة"));
    return parts.join(QStringLiteral(" · "));
}

std::optional<DispenseNotice> dispenseNoticeAfter(const std::optional<DispenseNotice>& current,
                                                  const QString& name, bool prescription,
                                                  bool controlled, const QDateTime& now) {
    if (!prescription && !controlled)
        return current;
    DispenseNotice next;
    if (current && current->at.msecsTo(now) < DispenseNotice::kGatherMs)
        next = *current;
    if (prescription)
        next.prescription.append(name);
    if (controlled)
        next.controlled.append(name);
    // Each addition restarts the window: products added at 0, 1,000 and 2,000 ms share one notice.
    next.at = now;
    return next;
}

}  // namespace velora
