#pragma once

#include "data/session/auth_result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velora::provisioning {

// The code as it will be used: trimmed and upper-cased.
QString codeInUse(const QString& typed);
// The first of "POS1" … "POS99" not registered, else "POS".
QString suggestCode(const QStringList& registered);
// Whether the code in use is a registered one.
bool isTaken(const QString& typed, const QStringList& registered);
// The first problem of the code in use, or none. A registered code is taken
// over only when the same device is confirmed and the code is typed again
// (`retiredTyped`) to confirm that the old device is no longer used: two live
// devices on one code issue the same document numbers.
std::optional<QString> codeProblem(const QString& typed, const QStringList& registered,
                                   bool sameDeviceConfirmed,
                                   const QString& retiredTyped = QString());
// What the same-device confirmation says: numbering goes on, and the danger.
QString reclaimText(const QString& code);
// The label of the field where the code is typed again.
QString retiredPrompt(const QString& code);
// The number the first sale of the terminal will bear.
QString previewNumber(const QString& typed);
// What the screen says when the provisioning did not succeed.
QString failureText(const AuthResult& result);
// Only an owner or a manager provisions a device.
bool mayProvision(const QString& role);

}  // namespace velora::provisioning
