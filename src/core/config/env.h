#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velora {

// Build-time settings, fixed when the program is built (see cmake/Env.cmake).
class Env {
public:
    static QString backendUrl();
    static QString backendAnonKey();
    static QString version();  // "1.0.5+22"

    // Digits after the first "+" of the version; 0 when absent or not a number.
    static int appBuild();
    static int buildOf(const QString& version);
    static bool updatesConfigured() { return appBuild() > 0; }

    // The self-update: the release signing key's public half as 64 hex
    // digits (empty: no manifest is accepted), the text signed in front of
    // each manifest payload, and the release host (empty: no check at all).
    static QString updatePublicKey();
    static QByteArray updateContext();
    static QString releaseHost();
    // "https://" + the release host + "/velora/manifest.json"; empty without a host.
    static QString manifestUrl();

    // Whether neither the backend address nor the key is empty.
    static bool backendComplete() { return missingSettings().isEmpty(); }
    // Names of the settings that are empty, as they are spelled in env.json.
    static QStringList missingSettings();
    static QStringList missingSettings(const QString& url, const QString& anonKey);
};

}  // namespace velora
