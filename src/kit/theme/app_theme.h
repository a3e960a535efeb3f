#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "kit/theme/app_text.h"

class QApplication;

namespace velora {

// The colour roles of the light scheme.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError;
    QColor surface, onSurface, surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor onSurfaceVariant, outline, outlineVariant;
    QColor background, onBackground;
};

// The text styles the theme gives the standard slots; kit parts take theirs
// from AppText directly.
struct TextTheme {
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
};

// The one visual theme of the application. light() builds it; install()
// makes it the application's: the bundled fonts, the base font, the palette,
// the style (tooltip delay, no focus frames) and the style sheet of the few
// standard controls the kit keeps (line edits, scroll bars). The style sheet
// is written through dp() and rewritten whenever the display scale changes.
struct AppTheme {
    ColorScheme scheme;
    TextTheme text;
    QColor pageBackground;
    QColor hoverColor;
    int tooltipDelayMs = 400;
    qreal iconSize = 18;
    QColor iconColor;
    // The height of the text line inside an input for a style: the kit's text
    // measure supplies it (installKitTheme), since an Arabic line needs more
    // room than the first font family reports. Unset, inputs keep 22.
    qreal (*fieldLineBox)(const TextStyle&) = nullptr;

    static AppTheme light();

    QPalette palette() const;
    // The style sheet at the current display scale.
    QString styleSheet() const;

    void install(QApplication& app) const;
};

}  // namespace velora
