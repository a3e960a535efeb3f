#pragma once

#include <QString>
#include <QStringList>

namespace velora {

// The fonts bundled into the program. The family names the design uses
// ("LatoLatin", "CairoArabic", "JetBrainsMonoLatin", ...) are mapped onto the
// bundled files: Lato, Cairo and JetBrains Mono. Noto Sans Arabic follows
// Cairo in both chains, for any letter Cairo lacks.
namespace app_fonts {

inline const QString kLato = QStringLiteral("Lato");
inline const QString kArabic = QStringLiteral("Cairo");
inline const QString kArabicFallback = QStringLiteral("Noto Sans Arabic");
inline const QString kMono = QStringLiteral("JetBrains Mono");

// Registers every bundled font with QFontDatabase and the design's family
// names as substitutions. Idempotent; returns false (and logs) when a file
// could not be loaded.
bool registerAppFonts();

// The families that were registered from the bundled files.
QStringList registeredFamilies();

// The bundled family that stands for one of the design's family names; the
// name itself when it is not one of them.
QString familyFor(const QString& designName);

// The fallback chains of the two type families, first choice first, as
// bundled family names: sans "LatoLatin", "LatoLatinExt", "CairoArabic",
// "CairoLatin", "CairoLatinExt"; mono "JetBrainsMonoLatin",
// "JetBrainsMonoLatinExt", "CairoArabic"; each ends with the fallback.
QStringList sansFamilies();
QStringList monoFamilies();

}  // namespace app_fonts
}  // namespace velora
