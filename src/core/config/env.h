#pragma once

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

    // Whether neither the backend address nor the key is empty.
    static bool backendComplete() { return missingSettings().isEmpty(); }
    // Names of the settings that are empty, as they are spelled in env.json.
    static QStringList missingSettings();
    static QStringList missingSettings(const QString& url, const QString& anonKey);
};

}  // namespace velora
