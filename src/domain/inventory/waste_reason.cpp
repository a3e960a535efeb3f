/*
 * Keeps the waste reasons in one table of enum value, stored text and Arabic label, from which the
 * list and the conversions are all read. Adding a reason therefore takes one row here beside the
 * enumerator.
 */
#include "domain/inventory/waste_reason.h"

namespace velora::waste_reason {

namespace {

struct WasteReasonEntry {
    WasteReason reason;
    const char* wire;
    const char* label;
};

// The row order is what values() returns, so it has to follow the enum's.
const WasteReasonEntry kWasteReasons[] = {
    {WasteReason::expired, "expired", "منتهية الصلاحية"},
    {WasteReason::storageDamage, "storage_damage", "تلف تخزين"},
    {WasteReason::breakage, "breakage", "كسر"},
    {WasteReason::recall, "recall", "سحب من السوق"},
    {WasteReason::coldChain, "cold_chain", "انقطاع التبريد"},
};

const WasteReasonEntry& wasteReasonEntry(WasteReason reason) {
    for (const WasteReasonEntry& e : kWasteReasons) {
        if (e.reason == reason)
            return e;
    }
    // Row 1 is storageDamage, the same fallback fromWire uses; inserting a row before it would
    // silently change this result.
    return kWasteReasons[1];
}

}  // namespace

const QList<WasteReason>& values() {
    static const QList<WasteReason> list = [] {
        QList<WasteReason> out;
        for (const WasteReasonEntry& e : kWasteReasons)
            out.append(e.reason);
        return out;
    }();
    return list;
}

QString wire(WasteReason reason) {
    return QString::fromUtf8(wasteReasonEntry(reason).wire);
}

QString label(WasteReason reason) {
    // The labels are Arabic, so they must be decoded as UTF-8.
    return QString::fromUtf8(wasteReasonEntry(reason).label);
}

WasteReason fromWire(const std::optional<QString>& text) {
    if (text) {
        for (const WasteReasonEntry& e : kWasteReasons) {
            // The stored texts are plain ASCII, which lets them be compared as Latin-1 without
            // building a QString per row.
            if (*text == QLatin1String(e.wire))
                return e.reason;
        }
    }
    return WasteReason::storageDamage;
}

}  // namespace velora::waste_reason
