#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

#include <optional>

#include "kit/theme/tokens.h"

namespace velora {

// A text style: a family chain, a size in logical pixels at 100 %, a weight
// (100..900), a colour and the optional line height (a multiple of the size)
// and letter spacing (logical pixels). font() applies the current display
// scale, so a style is a value and never goes stale.
struct TextStyle {
    QStringList families;
    qreal size = 14;
    int weight = 400;
    QColor color = T::ink;
    std::optional<qreal> lineHeight;
    std::optional<qreal> letterSpacing;
    // Monospaced styles draw figures of equal width. The mono family's digits
    // are all one advance wide, so the flag holds by the choice of font.
    bool tabularFigures = false;
    // A line through the text (a value that has been replaced), drawn by
    // ShapedText across each line's whole advance: the font's own strike-out
    // leaves out the runs a fallback family draws (the Arabic).
    bool struckThrough = false;

    QFont font() const;
    // The height of one line in device-independent pixels at the current
    // scale: the line height when given, else the font's own.
    qreal lineHeightPx() const;

    TextStyle withColor(const QColor& c) const;
    TextStyle withSize(qreal s) const;
    TextStyle withWeight(int w) const;
    TextStyle withLineHeight(qreal h) const;
    TextStyle withLetterSpacing(qreal spacing) const;
    TextStyle withStrikeThrough(bool struck = true) const;

    bool operator==(const TextStyle&) const = default;
};

// The factory of every text style of the interface. The named options
// (colour, line height, letter spacing, weight) are set on the result:
// AppText::sans(12).withColor(T::muted).withWeight(600).
class AppText {
public:
    // Weight 400, ink, no line height or letter spacing.
    static TextStyle sans(qreal size);
    // Weight 700, ink, tabular figures.
    static TextStyle mono(qreal size);

    static const TextStyle& pageTitle();
    static const TextStyle& pageSubtitle();
    static const TextStyle& sectionTitle();
    static const TextStyle& button();
    static const TextStyle& buttonGhost();
    static const TextStyle& railUserName();
    static const TextStyle& railUserRole();
    static const TextStyle& sessionLabel();
    static const TextStyle& sessionValue();
    static TextStyle railItem(const QColor& color, qreal size);
};

}  // namespace velora
