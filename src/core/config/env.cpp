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
