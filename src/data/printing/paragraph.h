#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace velora {

enum class ParagraphAlign { start, center };

struct ParagraphStyle {
    QFont font;
    ParagraphAlign align = ParagraphAlign::start;
    bool rightToLeft = false;
    // Each line takes this multiple of the font's pixel size; the glyphs sit
    // in the middle of their line.
    qreal lineHeight = 1.1;
    // At most this many lines (0: no limit); a longer text ends its last line
    // with "…".
    int maxLines = 0;
};

// One paragraph laid out once with QTextLayout at a given width: Qt shapes
// the text (joined Arabic, mixed directions), this places the lines. Start is
// the right edge for a right-to-left paragraph and the left edge otherwise.
class Paragraph {
public:
    Paragraph(const QString& text, const ParagraphStyle& style, qreal width);

    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    // The widest line's natural width.
    qreal longestLine() const { return m_longest; }
    int lineCount() const;
    // The text laid out (with "…" when it was cut).
    QString text() const;

    void draw(QPainter& painter, QPointF topLeft) const;

private:
    void layout(const QString& text);

    ParagraphStyle m_style;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_longest = 0;
    std::unique_ptr<QTextLayout> m_layout;
};

}  // namespace velora
