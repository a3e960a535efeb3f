/*
 * Creates an owner-only file through the atomic writer, where ExistingFile::Keep protects content
 * already at the path.
 */
#include "core/security/private_file.h"

#include "core/utils/atomic_file.h"

namespace velora::security {

void writeNewPrivateFile(const QString& path, const QByteArray& bytes) {
    writeFileAtomically(path, bytes, ExistingFile::Keep,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace velora::security
