/*
 * Holds the fixed list of warehouse kinds and their conversions to stored text, to an Arabic label
 * and from stored text. Main is the fallback in each conversion.
 */
#include "domain/inventory/warehouse_kind.h"

namespace velora::warehouse_kind {

const QList<WarehouseKind>& values() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; a new kind must be added here by hand.
    static const QList<WarehouseKind> list{WarehouseKind::main, WarehouseKind::branch,
                                           WarehouseKind::cold};
    return list;
}

QString wire(WarehouseKind kind) {
    switch (kind) {
        case WarehouseKind::branch:
            return QStringLiteral("branch");
        case WarehouseKind::cold:
            return QStringLiteral("cold");
        // Without a default case, a compiler that checks enum switches can report a kind that was
        // added but not handled.
        case WarehouseKind::main:
            break;
    }
    return QStringLiteral("main");
}

QString label(WarehouseKind kind) {
    switch (kind) {
        case WarehouseKind::branch:
            return QStringLiteral("فرع");
        case WarehouseKind::cold:
            return QStringLiteral("تبريد");
        case WarehouseKind::main:
            break;
    }
    return QStringLiteral("رئيسي");
}

// The match is exact and case-sensitive: "Cold" reads as main.
WarehouseKind fromWire(const QString& text) {
    if (text == QLatin1String("branch"))
        return WarehouseKind::branch;
    if (text == QLatin1String("cold"))
        return WarehouseKind::cold;
    return WarehouseKind::main;
}

}  // namespace velora::warehouse_kind
