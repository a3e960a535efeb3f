/*
 * Describes the review states of a waste record in a table of stored text and Arabic label, which
 * the conversions search in either direction. The ordered list of states is written out separately
 * from that table.
 */
#include "domain/inventory/waste_status.h"

namespace velora::waste_status {

namespace {

struct WasteStatusEntry {
    WasteStatus status;
    const char* wire;
    const char* label;
};

const WasteStatusEntry kWasteStatuses[] = {
    {WasteStatus::pending, "pending", "بانتظار الموافقة"},
    {WasteStatus::approved, "approved", "معتمد"},
    {WasteStatus::rejected, "rejected", "مرفوض"},
};

const WasteStatusEntry& wasteStatusEntry(WasteStatus status) {
    for (const WasteStatusEntry& e : kWasteStatuses) {
        if (e.status == status)
            return e;
    }
    // Row 0 is pending, so a value missing from the table is treated as not yet reviewed; keep
    // that row first.
    return kWasteStatuses[0];
}

}  // namespace

const QList<WasteStatus>& values() {
    // Not derived from kWasteStatuses: a new state has to be added in both places.
    static const QList<WasteStatus> list = {WasteStatus::pending, WasteStatus::approved,
                                            WasteStatus::rejected};
    return list;
}

QString wire(WasteStatus status) {
    return QString::fromUtf8(wasteStatusEntry(status).wire);
}

QString label(WasteStatus status) {
    return QString::fromUtf8(wasteStatusEntry(status).label);
}

WasteStatus fromWire(const std::optional<QString>& text) {
    // An absent text skips the search and ends at pending, just as an unknown one does.
    if (text) {
        for (const WasteStatusEntry& e : kWasteStatuses) {
            if (*text == QLatin1String(e.wire))
                return e.status;
        }
    }
    return WasteStatus::pending;
}

}  // namespace velora::waste_status
