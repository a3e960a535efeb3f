/*
 * Turns the JSON of a release manifest into typed values and back, and decides whether a release
 * is offered to the running build. ReleaseManifest::fromJson checks the format and the date, then
 * passes each platform it knows to PlatformRelease::fromJson, which reads its fields through
 * releaseText and releaseInteger. Input of the wrong shape ends in a ManifestFormatError, so a
 * caller gets a complete manifest or none. offerFor works on such a manifest and relies on the
 * checks made while reading, above all on the file path being relative.
 */
#include "core/update/release_manifest.h"

#include <QRegularExpression>

#include <array>
#include <limits>

namespace velora {

namespace {

using json = nlohmann::ordered_json;

const std::array<ReleasePlatform, 2> kReleasePlatforms = {ReleasePlatform::windows,
                                                          ReleasePlatform::android};

[[noreturn]] void badReleaseField() {
    throw ManifestFormatError(QStringLiteral("release entry has a missing or bad field"));
}

// A null member counts as missing: an optional one gives an empty text, a required one is refused.
// A member of another type is refused even when it is optional.
QString releaseText(const json& object, const char* key, bool optional) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (optional) {
            return {};
        }
        badReleaseField();
    }
    if (!it->is_string()) {
        badReleaseField();
    }
    return QString::fromStdString(it->get<std::string>());
}

// A JSON number with a fraction (23.0, 1e2) is not an integer.
std::int64_t releaseInteger(const json& object, const char* key, bool optional) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (optional) {
            return 0;
        }
        badReleaseField();
    }
    // Unsigned values come first because is_number_integer is true for them as well, and reading
    // one above the signed maximum as int64 would change its value. So 9223372036854775807 passes
    // and 9223372036854775808 is refused.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            badReleaseField();
        }
        return static_cast<std::int64_t>(value);
    }
    if (!it->is_number_integer()) {
        badReleaseField();
    }
    return it->get<std::int64_t>();
}

// A path relative to the manifest that stays on the release host, below the
// manifest's folder, whatever the platform makes of it: no "..", no scheme or
// drive (":"), not rooted, naming a file (not a folder: no "/" at its end),
// and none of "\" (a separator on Windows), "%" (an
// encoded dot or separator), "?" or "#" (which would end the path).
bool plainRelativePath(const QString& file) {
    // "win/setup.exe" passes. The ".." test looks at the whole text and not at path segments, so a
    // name such as "setup..exe" is refused too.
    if (file.isEmpty() || file.startsWith(QLatin1Char('/')) || file.endsWith(QLatin1Char('/')) ||
        file.contains(QStringLiteral(".."))) {
        return false;
    }
    for (const QChar c : file) {
        if (c == QLatin1Char(':') || c == QLatin1Char('\\') || c == QLatin1Char('%') ||
            c == QLatin1Char('?') || c == QLatin1Char('#')) {
            return false;
        }
    }
    return true;
}

// A string comes back without quotes, any other value as its JSON text: both "2" and 2 give 2.
QString jsonValueText(const json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

}  // namespace

QString wireName(ReleasePlatform platform) {
    switch (platform) {
        case ReleasePlatform::windows:
            return QStringLiteral("windows");
        case ReleasePlatform::android:
            return QStringLiteral("android");
    }
    return {};
}

// Compares against wireName, so both directions share one spelling. The match is exact: "Windows"
// is not known.
std::optional<ReleasePlatform> releasePlatformFromWire(const QString& wire) {
    for (const ReleasePlatform platform : kReleasePlatforms) {
        if (wireName(platform) == wire) {
            return platform;
        }
    }
    return std::nullopt;
}

// "win/setup.exe" gives "setup.exe", and a path without "/" is returned whole. The result is not
// empty for a release from fromJson, which refuses an empty path and one ending in "/".
QString PlatformRelease::localName() const {
    return file.section(QLatin1Char('/'), -1);
}

PlatformRelease PlatformRelease::fromJson(const json& object) {
    if (!object.is_object()) {
        badReleaseField();
    }
    PlatformRelease release;
    release.version = releaseText(object, "version", false);
    release.build = releaseInteger(object, "build", false);
    release.minBuild = releaseInteger(object, "min_build", true);
    release.file = releaseText(object, "file", false);
    release.size = releaseInteger(object, "size", false);
    release.sha256 = releaseText(object, "sha256", false);
    release.notes = releaseText(object, "notes", true);

    // The pattern is anchored, so the whole text must match. Upper-case digits are refused because
    // the digest is later compared as text with one written in lower case.
    static const QRegularExpression kHexDigest(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    if (!kHexDigest.match(release.sha256).hasMatch()) {
        throw ManifestFormatError(QStringLiteral("sha256 is not 64 lower-case hex digits"));
    }
    if (!plainRelativePath(release.file)) {
        throw ManifestFormatError(QStringLiteral("file must be a plain relative path: \"") +
                                  release.file + QLatin1Char('"'));
    }
    return release;
}

// Optional fields are written even when they hold 0 or an empty text, which fromJson reads back to
// the same values.
json PlatformRelease::toJson() const {
    json object = json::object();
    object["version"] = version.toStdString();
    object["build"] = build;
    object["min_build"] = minBuild;
    object["file"] = file.toStdString();
    object["size"] = size;
    object["sha256"] = sha256.toStdString();
    object["notes"] = notes.toStdString();
    return object;
}

ReleaseManifest ReleaseManifest::fromJson(const json& object) {
    if (!object.is_object()) {
        throw ManifestFormatError(QStringLiteral("payload is not an object"));
    }
    const auto format = object.find("format");
    // The type is tested before the value is read, since get would throw a JSON exception on a
    // text. 1.0 is refused because it is not stored as an integer.
    const bool formatOne =
        format != object.end() && format->is_number_integer() && format->get<std::int64_t>() == 1;
    if (!formatOne) {
        const QString seen =
            format == object.end() ? QStringLiteral("null") : jsonValueText(*format);
        throw ManifestFormatError(QStringLiteral("manifest format ") + seen +
                                  QStringLiteral(" is not 1"));
    }

    const auto published = object.find("published_at");
    const auto platforms = object.find("platforms");
    // Stays invalid when the member is missing or null, so the one check below covers absent and
    // unreadable dates alike.
    QDateTime publishedAt;
    if (published != object.end() && !published->is_null()) {
        publishedAt = QDateTime::fromString(jsonValueText(*published), Qt::ISODateWithMs);
    }
    if (!publishedAt.isValid() || platforms == object.end() || !platforms->is_object()) {
        throw ManifestFormatError(QStringLiteral("manifest is missing published_at/platforms"));
    }

    ReleaseManifest manifest;
    manifest.publishedAt = publishedAt.toUTC();
    for (const auto& [name, value] : platforms->items()) {
        const QString member = QString::fromStdString(name);
        const std::optional<ReleasePlatform> platform = releasePlatformFromWire(member);
        // An unknown platform is skipped before its value is looked at, so a manifest may name
        // further platforms without being refused here.
        if (!platform) {
            continue;
        }
        if (!value.is_object()) {
            throw ManifestFormatError(QStringLiteral("platform ") + member +
                                      QStringLiteral(" is not an object"));
        }
        // An error in any known platform's entry refuses the whole manifest, so a bad android
        // entry also blocks the windows one.
        manifest.platforms.insert_or_assign(*platform, PlatformRelease::fromJson(value));
    }
    return manifest;
}

json ReleaseManifest::toJson() const {
    json object = json::object();
    object["format"] = 1;
    object["published_at"] = publishedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    json all = json::object();
    for (const auto& [platform, release] : platforms) {
        all[wireName(platform).toStdString()] = release.toJson();
    }
    object["platforms"] = std::move(all);
    return object;
}

std::optional<UpdateOffer> offerFor(const ReleaseManifest& manifest, std::int64_t runningBuild,
                                    const QUrl& manifestUrl) {
    if (runningBuild <= 0) {
        return std::nullopt;
    }
    const auto windows = manifest.platforms.find(ReleasePlatform::windows);
    if (windows == manifest.platforms.end()) {
        return std::nullopt;
    }
    const PlatformRelease& release = windows->second;
    // Only a higher build is offered: build 24 is offered to 23, but not to 24 or 25.
    if (runningBuild >= release.build) {
        return std::nullopt;
    }
    UpdateOffer offer;
    offer.release = release;
    // With minBuild 22, running build 21 must update and 22 may wait. A minBuild of 0 makes no
    // update required, as runningBuild is above 0 here.
    offer.required = runningBuild < release.minBuild;
    // The file replaces the last segment of the manifest's path: "/app/manifest.json" and
    // "win/setup.exe" give "/app/win/setup.exe".
    offer.downloadUrl = manifestUrl.resolved(QUrl(release.file));
    return offer;
}

}  // namespace velora
