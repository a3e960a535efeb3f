#pragma once

#include <QWidget>

#include <optional>

#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"

namespace velora {

// A block of text in one TextStyle, wrapped to its width with the style's
// line height (or the taller lines its fonts and glyphs need: it is measured
// and drawn through ShapedText, so no glyph is ever cut), at most `maxLines` lines (0: no limit)
// with an ellipsis on the last one when the text goes on. Aligned to the start of its direction
// (the right in the right-to-left interface) unless told otherwise; a left-to-right block (Latin
// codes, document numbers) starts at the left. With `singleLine` it never wraps and is cut with an
// ellipsis instead.
class TextBlock : public QWidget {
    Q_OBJECT
public:
    enum class Align { start, end, center };

    explicit TextBlock(QString text, TextStyle style, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setStyle(const TextStyle& style);
    const TextStyle& style() const { return m_style; }
    void setMaxLines(int lines);
    void setSingleLine(bool single);
    void setAlign(Align align);
    // Lays the text out left to right whatever the interface direction.
    void setLtr(bool ltr);
    bool isLtr() const { return m_ltr; }

    // Whether the text, at the current width, is cut with an ellipsis.
    bool isElided() const;
    // The lines shown at `width`.
    int lineCountFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !m_singleLine; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The text shaped for `width` (0: unbounded); the last few are kept
    // while text, style and scale stay the same.
    const ShapedText& shapedFor(qreal width) const;
    void forget();
    Qt::LayoutDirection direction() const;

    struct Shaped {
        qreal width;
        qreal factor;
        ShapedText text;
    };
    mutable QList<Shaped> m_shaped;

    QString m_text;
    TextStyle m_style;
    int m_maxLines = 0;
    bool m_singleLine = false;
    bool m_ltr = false;
    Align m_align = Align::start;
};

}  // namespace velora
