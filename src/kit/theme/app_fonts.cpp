/*
 * Loads the fonts compiled into the program under :/fonts into Qt's font database and translates
 * the design's family names to the bundled ones. One name table feeds both the QFont substitutions
 * and familyFor(), from which the sans and mono chains are built. The chains come from that table
 * alone, so they can be read before registerAppFonts(), but the bundled files serve them only
 * after it.
 */
#include "kit/theme/app_fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QHash>

#include "core/utils/logger.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initFontResources() {
    Q_INIT_RESOURCE(velora_fonts);
}

namespace velora::app_fonts {

namespace {

const QHash<QString, QString>& designNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("LatoLatin"), kLato},
        {QStringLiteral("LatoLatinExt"), kLato},
        {QStringLiteral("Lato"), kLato},
        {QStringLiteral("CairoArabic"), kArabic},
        {QStringLiteral("CairoLatin"), kArabic},
        {QStringLiteral("CairoLatinExt"), kArabic},
        {QStringLiteral("Cairo"), kArabic},
        {QStringLiteral("JetBrainsMonoLatin"), kMono},
        {QStringLiteral("JetBrainsMonoLatinExt"), kMono},
        {QStringLiteral("JetBrains Mono"), kMono},
    };
    return names;
}

const Logger& appFontsLog() {
    static const Logger logger(QStringLiteral("fonts"));
    return logger;
}

QStringList& registered() {
    static QStringList families;
    return families;
}

// Design names that share a family collapse to its first position: the five sans names give Lato,
// Cairo, and then the Arabic fallback.
QStringList bundled(const QStringList& designChain) {
    QStringList out;
    for (const QString& name : designChain) {
        const QString family = familyFor(name);
        if (!out.contains(family)) {
            out << family;
        }
    }
    out << kArabicFallback;
    return out;
}

}  // namespace

bool registerAppFonts() {
    static bool done = false;
    static bool ok = true;
    if (done) {
        return ok;
    }
    // Set before the work, so a failed attempt is not repeated; later calls return the stored
    // result.
    done = true;
    // Has to run before the listing below, which finds the files only once the resource is
    // registered.
    initFontResources();
    const QStringList files = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        appFontsLog().severe(QStringLiteral("No bundled fonts in the program's resources"));
        ok = false;
    }
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file);
        // A negative id means Qt rejected the file; the remaining fonts are still loaded.
        if (id < 0) {
            appFontsLog().severe(QStringLiteral("Could not load bundled font %1").arg(file));
            ok = false;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            // Several files, such as the weights of one family, can report the same family name.
            if (!registered().contains(family)) {
                registered() << family;
            }
        }
    }
    for (auto it = designNames().cbegin(); it != designNames().cend(); ++it) {
        // Entries that already carry the bundled name, such as "Lato", need no substitution.
        if (it.key() != it.value()) {
            QFont::insertSubstitution(it.key(), it.value());
        }
    }
    return ok;
}

QStringList registeredFamilies() {
    return registered();
}

QString familyFor(const QString& designName) {
    return designNames().value(designName, designName);
}

QStringList sansFamilies() {
    static const QStringList chain = bundled(
        {QStringLiteral("LatoLatin"), QStringLiteral("LatoLatinExt"), QStringLiteral("CairoArabic"),
         QStringLiteral("CairoLatin"), QStringLiteral("CairoLatinExt")});
    return chain;
}

QStringList monoFamilies() {
    static const QStringList chain =
        bundled({QStringLiteral("JetBrainsMonoLatin"), QStringLiteral("JetBrainsMonoLatinExt"),
                 QStringLiteral("CairoArabic")});
    return chain;
}

}  // namespace velora::app_fonts
