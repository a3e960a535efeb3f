#pragma once

#include <QList>
#include <QString>

namespace velora {

// What a warehouse is, in the order the form offers the choice.
enum class WarehouseKind { main, branch, cold };

namespace warehouse_kind {

// Every kind in the order above.
const QList<WarehouseKind>& values();
// The stored `kind` text: "main", "branch" or "cold".
QString wire(WarehouseKind kind);
// "رئيسي", "فرع", "تبريد".
QString label(WarehouseKind kind);
// "branch" and "cold" read as themselves; every other text as main.
WarehouseKind fromWire(const QString& text);

}  // namespace warehouse_kind

}  // namespace velora
