#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velora {

enum class StorageCondition { room, cool, refrigerated, frozen };

namespace storage_condition {

const QList<StorageCondition>& values();
QString wire(StorageCondition condition);
// Arabic label ("مبرّد").
QString label(StorageCondition condition);
// Temperature range ("2–8°م").
QString range(StorageCondition condition);
QString toString(StorageCondition condition);
// None or an unknown code reads as room.
StorageCondition fromWire(const std::optional<QString>& code);

}  // namespace storage_condition

}  // namespace velora
