/*
 * Reads a text's direction from its letters and cuts a text with an ellipsis to a width; the two
 * functions share no state.
 */
#include "kit/text/elide_text.h"

#include "domain/common/bidi_text.h"

namespace velora {

Qt::LayoutDirection readingDirection(const QString& text, Qt::LayoutDirection fallback) {
    for (const QChar c : text) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
                return Qt::RightToLeft;
            case QChar::DirL:
                return Qt::LeftToRight;
            default:
                break;
        }
    }
    return fallback;
}

QString elideAtEnd(const QString& text, const QFontMetrics& metrics, int width) {
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    // Only a cut text is isolated, so a text that fits still compares equal to its source.
    return shown == text ? text : isolate(shown);
}

}  // namespace velora
