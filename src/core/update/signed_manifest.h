#pragma once

#include "core/update/release_manifest.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace velora {

// The refusal of a release manifest; its text is "ManifestRejected: " + the reason.
class ManifestRejected : public std::runtime_error {
public:
    explicit ManifestRejected(const QString& reason);
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// What a manifest is checked against: the release signing key's public half
// as 64 hex digits (either case) and the text signed in front of the payload.
struct ManifestKey {
    QString publicKeyHex;
    QByteArray context;

    // The build's own settings.
    static ManifestKey fromBuild();
};

// The signed release manifest: an envelope {"payload", "signature"}, both
// Base64, whose signature covers the context followed by the payload bytes
// exactly as they were published. Nothing in the payload is read before the
// signature has been checked.
class SignedManifest {
public:
    static QCoro::Task<ReleaseManifest> verify(QString text, ManifestKey key);
    static QCoro::Task<ReleaseManifest> verify(QString text) {
        return verify(std::move(text), ManifestKey::fromBuild());
    }

    // The synchronous check behind verify.
    static ReleaseManifest verifyNow(const QByteArray& text, const ManifestKey& key);
};

}  // namespace velora
