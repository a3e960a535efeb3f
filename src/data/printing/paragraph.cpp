/*
 * Breaks a text into lines of a given width, spaces them by a fixed step and shortens the text
 * with an ellipsis when it runs past the line limit. The constructor lays out the whole text first
 * and, only if that is too long, builds a shorter text and passes it through layout() again. Each
 * layout() call replaces the QTextLayout and recomputes the height and longest line with it, so
 * the getters and draw() read one consistent state.
 */
#include "data/printing/paragraph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

const QString kEllipsis = QStringLiteral("…");

// QFont::pixelSize() is -1 for a font sized in points, so the point size stands in then. A 20
// pixel font at lineHeight 1.1 gives a step of 22.
qreal lineStep(const ParagraphStyle& style) {
    const qreal size =
        style.font.pixelSize() > 0 ? style.font.pixelSize() : style.font.pointSizeF();
    return style.lineHeight * size;
}

}  // namespace

Paragraph::Paragraph(const QString& text, const ParagraphStyle& style, qreal width)
    : m_style(style), m_width(std::max<qreal>(width, 1)) {
    layout(text);
    if (m_style.maxLines <= 0 || m_layout->lineCount() <= m_style.maxLines) {
        return;
    }
    // Too long: keep the lines before the last one allowed, and fill that one
    // with as much of the rest as fits beside the ellipsis.
    const QTextLine last = m_layout->lineAt(m_style.maxLines - 1);
    const int head = last.textStart();
    const QString rest = text.mid(head);
    const qreal room =
        std::max<qreal>(m_width - QFontMetricsF(m_style.font).horizontalAdvance(kEllipsis), 1);
    // The probe uses the same font, direction and wrap mode as layout(), so the break it finds is
    // one layout() would make in the narrower room.
    QTextLayout probe(rest, m_style.font);
    QTextOption option;
    option.setTextDirection(m_style.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    probe.setTextOption(option);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    int fits = 0;
    if (line.isValid()) {
        line.setLineWidth(room);
        fits = line.textLength();
    }
    probe.endLayout();
    QString cut = text.left(head) + rest.left(fits).trimmed() + kEllipsis;
    layout(cut);
    // Rounding may still push the ellipsis to a line of its own: drop
    // characters until the limit holds.
    while (m_layout->lineCount() > m_style.maxLines && cut.size() > kEllipsis.size() + head) {
        // Takes off the ellipsis and one more character, then puts the ellipsis back: "abcd…"
        // becomes "abc…". Each pass shortens the text by at least one, so the loop ends.
        cut = cut.left(cut.size() - kEllipsis.size() - 1).trimmed() + kEllipsis;
        layout(cut);
    }
}

void Paragraph::layout(const QString& text) {
    m_layout = std::make_unique<QTextLayout>(text, m_style.font);
    QTextOption option;
    option.setTextDirection(m_style.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Lines are placed by hand below; Qt only breaks and shapes them.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);

    const qreal step = lineStep(m_style);
    m_longest = 0;
    int index = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(m_width);
        // The cap keeps x from going negative when a line is naturally wider than the paragraph.
        const qreal natural = std::min(line.naturalTextWidth(), m_width);
        m_longest = std::max(m_longest, natural);
        qreal x = 0;
        if (m_style.align == ParagraphAlign::center) {
            x = (m_width - natural) / 2;
        } else if (m_style.rightToLeft) {
            x = m_width - natural;
        }
        const qreal glyphs = line.ascent() + line.descent();
        // Centres the glyph box in its step: with a step of 22 and glyphs of 18, the lines start
        // at 2, 24, 46.
        line.setPosition(QPointF(x, index * step + (step - glyphs) / 2));
        ++index;
    }
    m_layout->endLayout();
    m_height = index * step;
}

int Paragraph::lineCount() const {
    return m_layout->lineCount();
}

QString Paragraph::text() const {
    return m_layout->text();
}

void Paragraph::draw(QPainter& painter, QPointF topLeft) const {
    m_layout->draw(&painter, topLeft);
}

}  // namespace velora
