#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>

namespace velora {

// The platforms a release manifest may describe; the wire name is the name.
// Only the windows entry is ever offered; an android entry is read and kept.
enum class ReleasePlatform { windows, android };

QString wireName(ReleasePlatform platform);
std::optional<ReleasePlatform> releasePlatformFromWire(const QString& wire);

// A payload that does not have the manifest's shape; its text is one of the
// reasons a signed manifest is refused as unreadable.
class ManifestFormatError : public std::runtime_error {
public:
    explicit ManifestFormatError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// One installer release.
struct PlatformRelease {
    QString version;
    std::int64_t build = 0;
    std::int64_t minBuild = 0;  // builds below this must update
    QString file;               // relative to the manifest's own address
    std::int64_t size = 0;      // exact length in bytes
    QString sha256;             // 64 lower-case hex digits
    QString notes;

    // The installer's name in the download folder: the text after the last "/".
    QString localName() const;

    static PlatformRelease fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const PlatformRelease&) const = default;
};

// The signed payload of the release manifest.
struct ReleaseManifest {
    QDateTime publishedAt;  // UTC
    std::map<ReleasePlatform, PlatformRelease> platforms;

    static ReleaseManifest fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const ReleaseManifest&) const = default;
};

// What the update check hands to the update screen.
struct UpdateOffer {
    PlatformRelease release;  // the windows release
    bool required = false;    // the running build is below the release's minBuild
    QUrl downloadUrl;         // the manifest's address resolved against the release's file

    bool operator==(const UpdateOffer&) const = default;
};

// The release to offer to `runningBuild`, or none: never to a build without a
// build number, never a downgrade or the same build.
std::optional<UpdateOffer> offerFor(const ReleaseManifest& manifest, std::int64_t runningBuild,
                                    const QUrl& manifestUrl);

}  // namespace velora
