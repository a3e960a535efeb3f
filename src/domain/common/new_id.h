#pragma once

#include <QString>
#include <QUuid>

namespace velora {

// A new row id: a version-7 UUID (millisecond Unix time, then random bits) in
// the canonical lower-case form of 36 characters. Ids made one after another
// in this process sort in the order they were made, also within one
// millisecond.
QString newId();

// The version-5 UUID (SHA-1) of `name` (as UTF-8) in `namespaceId`, in the
// canonical lower-case form: the id of a row that must exist at most once,
// made from its natural key.
QString uuidV5(const QUuid& namespaceId, const QString& name);
// The namespace in its text form; an unreadable one is a programming error
// and throws std::invalid_argument.
QString uuidV5(const QString& namespaceId, const QString& name);

}  // namespace velora
