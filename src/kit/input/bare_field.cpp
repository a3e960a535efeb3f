/*
 * Builds a single QLineEdit rule; the colour goes in before the closing brace, as #rrggbb, so
 * alpha is dropped.
 */
#include "kit/input/bare_field.h"

#include <QString>

namespace velora {

QString bareFieldSheet(std::optional<QColor> ink) {
    QString sheet = QStringLiteral(
        "QLineEdit { background: transparent; border: none; padding: 0; margin: 0; "
        "min-height: 0;");
    if (ink)
        sheet += QStringLiteral(" color: %1;").arg(ink->name());
    return sheet + QStringLiteral(" }");
}

}  // namespace velora
