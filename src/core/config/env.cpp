/*
 * Turns the generated build constants into Qt strings and derives the manifest address, the build
 * number and the list of empty settings from them. Most values are trimmed, so a setting of blanks
 * only counts as empty.
 */
#include "core/config/env.h"

#include "velora/env_config.h"

namespace velora {

QString Env::backendUrl() {
    return QString::fromUtf8(generated::kBackendUrl).trimmed();
}

QString Env::backendAnonKey() {
    return QString::fromUtf8(generated::kBackendAnonKey).trimmed();
}

QString Env::version() {
    return QString::fromUtf8(generated::kVersion);
}

QString Env::updatePublicKey() {
    return QString::fromUtf8(generated::kUpdatePublicKey).trimmed();
}

QByteArray Env::updateContext() {
    // Left untrimmed, since these bytes are part of what is signed and a dropped blank would
    // change them.
    return QByteArray(generated::kUpdateContext);
}

QString Env::releaseHost() {
    return QString::fromUtf8(generated::kReleaseHost).trimmed();
}

QString Env::manifestUrl() {
    const QString host = releaseHost();
    if (host.isEmpty()) {
        return {};
    }
    return QStringLiteral("https://") + host + QStringLiteral("/velora/manifest.json");
}

// "1.0.5+22" gives 22; "1.0.5" and "1.0.5+22b" give 0, because the whole rest after the plus must
// parse as a number.
int Env::buildOf(const QString& version) {
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    if (plus < 0) {
        return 0;
    }
    const QString digits = version.mid(plus + 1);
    bool ok = false;
    const int build = digits.toInt(&ok);
    return ok ? build : 0;
}

int Env::appBuild() {
    return buildOf(version());
}

QStringList Env::missingSettings(const QString& url, const QString& anonKey) {
    QStringList missing;
    if (url.isEmpty()) {
        missing << QStringLiteral("SUPABASE_URL");
    }
    if (anonKey.isEmpty()) {
        missing << QStringLiteral("SUPABASE_ANON_KEY");
    }
    return missing;
}

QStringList Env::missingSettings() {
    return missingSettings(backendUrl(), backendAnonKey());
}

}  // namespace velora
