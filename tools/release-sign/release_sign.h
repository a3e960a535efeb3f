#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace velora::releasesign {

// The envelope of a signed manifest: {"payload", "signature"}, both standard
// Base64, the signature over `context` followed by the payload bytes as they
// are. `secretKey` is libsodium's 64-byte signing key.
QByteArray signEnvelope(const QByteArray& payload, const QByteArray& secretKey,
                        const QByteArray& context);

// The key file's text: the 64-byte signing key or its 32-byte seed in hex.
// Throws std::runtime_error on anything else.
QByteArray secretKeyFromHex(const QByteArray& text);

// Whether `path` lies inside `tree` once both are resolved (links followed).
bool isInside(const QString& path, const QString& tree);

// velora-release-sign --key FILE --payload FILE --out FILE [--context TEXT]
// Answers the exit code; what went wrong goes to `err`. The key file must lie
// outside `sourceTree` (the built-in source folder when empty).
int run(const QStringList& arguments, QTextStream& err, const QString& sourceTree = {});

}  // namespace velora::releasesign
