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
// The first problem of the code in use, or none.
std::optional<QString> codeProblem(const QString& typed, const QStringList& registered,
                                   bool sameDeviceConfirmed);
// The number the first sale of the terminal will bear.
QString previewNumber(const QString& typed);
// What the screen says when the provisioning did not succeed.
QString failureText(const AuthResult& result);
// Only an owner or a manager provisions a device.
bool mayProvision(const QString& role);

}  // namespace velora::provisioning
