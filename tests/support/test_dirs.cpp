#include "support/test_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace velora::testing {

QString testBuildDir() {
    if (qEnvironmentVariableIsSet("VELORA_TEST_BUILD_DIR"))
        return QDir::cleanPath(qEnvironmentVariable("VELORA_TEST_BUILD_DIR"));
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

QString testSourceDir() {
    if (qEnvironmentVariableIsSet("VELORA_TEST_SOURCE_DIR"))
        return QDir::cleanPath(qEnvironmentVariable("VELORA_TEST_SOURCE_DIR"));
    // Run by hand: the build names each program's source folder in a file
    // beside it.
    QFile named(QCoreApplication::applicationFilePath() + QStringLiteral(".source"));
    if (!named.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QDir::cleanPath(QString::fromUtf8(named.readAll()).trimmed());
}

}  // namespace velora::testing
