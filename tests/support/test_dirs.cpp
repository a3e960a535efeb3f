#include "support/test_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace velora::testing {

namespace {

QString testDirsFromEnvironment(const char* name) {
    return QDir::cleanPath(qEnvironmentVariable(name));
}

// The root of the sources, as the build's cache names it.
QString testDirsSourceRoot(const QString& buildDir) {
    QFile cache(buildDir + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&cache);
    const QString key = QStringLiteral("CMAKE_HOME_DIRECTORY:INTERNAL=");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return {};
}

}  // namespace

QString testBuildDir() {
    if (qEnvironmentVariableIsSet("VELORA_TEST_BUILD_DIR"))
        return testDirsFromEnvironment("VELORA_TEST_BUILD_DIR");
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

QString testSourceDir() {
    if (qEnvironmentVariableIsSet("VELORA_TEST_SOURCE_DIR"))
        return testDirsFromEnvironment("VELORA_TEST_SOURCE_DIR");
    // test_data_documents is tests/data/documents: the first part names the
    // layer folder, the rest the folder below it, whose own name may hold an
    // underscore or a dash.
    const QString root = testDirsSourceRoot(testBuildDir());
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QStringList parts = name.mid(QStringLiteral("test_").size()).split(QLatin1Char('_'));
    if (root.isEmpty() || parts.size() < 2)
        return {};
    const QString layer = root + QStringLiteral("/tests/") + parts.first();
    const QString rest = parts.mid(1).join(QLatin1Char('_'));
    for (const QString& candidate :
         {rest, QString(rest).replace(QLatin1Char('_'), QLatin1Char('/')),
          QString(rest).replace(QLatin1Char('_'), QLatin1Char('-'))}) {
        if (QFileInfo(layer + QLatin1Char('/') + candidate).isDir())
            return layer + QLatin1Char('/') + candidate;
    }
    return {};
}

}  // namespace velora::testing
