#pragma once

#include "core/security/key_protector.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velora::security {

// A small secret kept in a file of its own, sealed by a KeyProtector and
// readable by the owner only (mode 0600). Writes are atomic: a crash leaves
// the old file or the new one, never half of one.
class SealedFile {
public:
    // Throws KeyProtectionFailure when sealing or writing fails.
    static void write(const QString& path, const QByteArray& plain, KeyProtector& protector);
    // None when the file does not exist; throws KeyProtectionFailure when it
    // exists but cannot be read or opened.
    static std::optional<QByteArray> read(const QString& path, KeyProtector& protector);
    static void remove(const QString& path);
};

}  // namespace velora::security
