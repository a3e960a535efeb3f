#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

#include "kit/theme/app_text.h"

class QPainter;
class QTextLayout;

namespace velora {

struct ShapedTextOptions {
    // The room the text may take, in device-independent pixels; 0 or less:
    // unbounded (every paragraph on one line).
    qreal width = 0;
    // At most this many lines, the last one cut with an ellipsis when the
    // text goes on (0: no limit).
    int maxLines = 0;
    // One line whatever the text holds, cut with an ellipsis at `width`.
    bool singleLine = false;
    Qt::LayoutDirection direction = Qt::RightToLeft;
};

// The one measure of text in the kit. The text is shaped by QTextLayout with
// the style's whole family chain, and every length comes from the shaped
// lines: their advance, and the ink of the glyphs of the fonts that really
// draw them (Arabic comes from a fallback family whose marks reach far above
// and below the first family's ascent and descent, and whose tails reach past
// the advance). Every line of a style is at least as tall as the ink of both
// scripts' tallest and deepest glyphs, so lines of one style share their
// baseline. The box it reports holds every inked pixel with one clear pixel on
// each side, so a part that gives its text that box never cuts a glyph; a
// width measured here wraps exactly as it was measured.
class ShapedText {
public:
    struct Line {
        QString text;
        // The advance of the shaped line.
        qreal advance = 0;
        // From the baseline up and down: the style's common extent, or the
        // line's own ink where it reaches further.
        qreal ascent = 0;
        qreal descent = 0;
        // Ink before the start and after the end of the advance (>= 0).
        qreal inkLeft = 0;
        qreal inkRight = 0;
        // Distance from this line's top to the next line's top.
        qreal pitch = 0;
        // The shaped line itself, laid out from x = 0, as it is drawn.
        std::shared_ptr<const QTextLayout> layout;
        qreal layoutAscent = 0;

        qreal inkWidth() const { return inkLeft + advance + inkRight; }
    };

    // The clear margin on each side of the text box.
    static constexpr qreal kClear = 1;

    static ShapedText shape(const QString& text, const TextStyle& style,
                            const ShapedTextOptions& options = {});
    // The width a text needs to stay on one line per paragraph.
    static qreal naturalWidth(const QString& text, const TextStyle& style);
    // The height of `lines` lines of the style (a line of the text's own
    // metrics when the text is given).
    static qreal lineHeight(const TextStyle& style, const QString& sample = {});

    // The height a box needs for one line of the style when the line is
    // centred by the first family's metrics (as QLineEdit places its text)
    // and the style's tallest and deepest glyphs must keep the clear margin.
    static qreal centredLineBox(const TextStyle& style);

    // For a text editor that stacks its lines at their own height (as
    // QPlainTextEdit does): the greatest pitch of a line of the style, and the
    // margin around the text that keeps the ink of its first and last lines,
    // which reaches past their tops and bottoms, inside the editor.
    struct EditorLines {
        qreal pitch = 0;
        qreal margin = 0;
    };
    static EditorLines editorLines(const TextStyle& style);

    const QList<Line>& lines() const { return m_lines; }
    bool isElided() const { return m_elided; }
    // The box holding every line and its ink, with the clear margin.
    qreal width() const;
    qreal height() const;
    QSizeF size() const { return {width(), height()}; }

    // Draws the lines in `box`: horizontally by `align` as Qt reads it in the
    // text's direction (leading unless told otherwise; AlignAbsolute for a
    // physical side), vertically at the top unless `align` asks for the
    // centre or the bottom.
    void draw(QPainter& painter, const QRectF& box, Qt::Alignment align) const;
    // Where line `index` is drawn in `box` (its ink box with the margin).
    QRectF lineRect(int index, const QRectF& box, Qt::Alignment align) const;

private:
    QList<Line> m_lines;
    TextStyle m_style;
    Qt::LayoutDirection m_direction = Qt::RightToLeft;
    bool m_elided = false;
};

}  // namespace velora
