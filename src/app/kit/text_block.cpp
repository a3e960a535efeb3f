/*
 * Shows plain text with a fixed line height, either wrapped with an optional line limit or
 * flattened to one elided line. layoutFor breaks the text for a given width, and painting,
 * height-for-width, line counting and the elision check all call it, so what is measured matches
 * what is drawn. Nothing is cached: setters store the value and ask for a repaint, plus a new
 * geometry where the size can change.
 */
#include "app/kit/text_block.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

#include "app/kit/display_scaler.h"
#include "app/theme/display_scale.h"

namespace velora {

TextBlock::TextBlock(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

void TextBlock::setStyle(const TextStyle& style) {
    m_style = style;
    updateGeometry();
    update();
}

void TextBlock::setMaxLines(int lines) {
    // Zero means no limit, and negative values are treated as zero.
    m_maxLines = std::max(0, lines);
    updateGeometry();
    update();
}

void TextBlock::setSingleLine(bool single) {
    m_singleLine = single;
    QSizePolicy policy = sizePolicy();
    // A single line is equally high at any width, so the layout then relies on sizeHint for the
    // height.
    policy.setHeightForWidth(!single);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void TextBlock::setAlign(Align align) {
    m_align = align;
    update();
}

void TextBlock::setLtr(bool ltr) {
    m_ltr = ltr;
    update();
}

Qt::LayoutDirection TextBlock::direction() const {
    return m_ltr ? Qt::LeftToRight : layoutDirection();
}

TextBlock::Laid TextBlock::layoutFor(qreal width) const {
    Laid out;
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    // A widget not yet laid out can have no width; at least 1 keeps the line breaking on a
    // positive measure.
    width = std::max<qreal>(width, 1);
    if (m_text.isEmpty()) {
        return out;
    }
    if (m_singleLine) {
        const QString flat = QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString cut = metrics.elidedText(flat, Qt::ElideRight, width);
        out.lines << cut;
        out.elided = cut != flat;
        return out;
    }
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& para = paragraphs[p];
        QTextLayout layout(para, font);
        QTextOption option;
        option.setTextDirection(direction());
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> spans;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            spans.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        if (spans.isEmpty()) {
            // Every paragraph yields at least one span, so a blank line between two newlines keeps
            // its height.
            spans.append({0, 0});
        }
        for (int i = 0; i < spans.size(); ++i) {
            // This is the last line allowed, so it takes all the rest of the paragraph and is
            // elided if more follows. With a limit of 2 and a paragraph wrapping to 3 lines, the
            // first is kept whole and the second starts at its own span, holds the third's text
            // too and is cut to the width.
            if (m_maxLines > 0 && out.lines.size() == m_maxLines - 1) {
                const bool more = i < spans.size() - 1 || p < paragraphs.size() - 1;
                QString rest = para.mid(spans[i].first).trimmed();
                if (more) {
                    QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
                    // A line that fits while later paragraphs are left out
                    // still ends in an ellipsis.
                    rest = cut == rest ? rest + QChar(0x2026) : cut;
                }
                out.lines << rest;
                out.elided = more;
                return out;
            }
            // Trimming drops the space left at a wrap point, which would otherwise shift centred
            // or end-aligned lines.
            out.lines << para.mid(spans[i].first, spans[i].second).trimmed();
        }
    }
    return out;
}

bool TextBlock::isElided() const {
    return layoutFor(width()).elided;
}

int TextBlock::lineCountFor(int w) const {
    return static_cast<int>(layoutFor(w).lines.size());
}

// Counts only explicit newlines, not wrapping, which heightForWidth handles. Two newlines make 3
// lines, or 2 under a limit of 2; empty text still reserves one.
QSize TextBlock::sizeHint() const {
    const QFontMetricsF metrics(m_style.font());
    qreal widest = 0;
    for (const QString& para : m_text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(para));
    }
    const int lines = m_text.isEmpty() ? 1 : std::max<int>(1, m_text.count(QLatin1Char('\n')) + 1);
    const int shown = m_singleLine ? 1 : (m_maxLines > 0 ? std::min(lines, m_maxLines) : lines);
    return {static_cast<int>(std::ceil(widest)) + 1,
            static_cast<int>(std::ceil(m_style.lineHeightPx() * shown))};
}

QSize TextBlock::minimumSizeHint() const {
    // Allows the block to shrink to 24 logical pixels, or less if the text is narrower, and wrap
    // or elide there.
    return {std::min(sizeHint().width(), dpi(24)),
            static_cast<int>(std::ceil(m_style.lineHeightPx()))};
}

int TextBlock::heightForWidth(int w) const {
    const int lines = std::max<int>(1, static_cast<int>(layoutFor(w).lines.size()));
    // Rounds the total rather than each line: 3 lines of 18.2 give 54.6 and so 55, not 57. Empty
    // text has no lines but still takes the height of one.
    return static_cast<int>(std::ceil(m_style.lineHeightPx() * lines));
}

bool TextBlock::event(QEvent* event) {
    if (event->type() == DisplayScaler::ScaleChange) {
        updateGeometry();
    }
    return QWidget::event(event);
}

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = m_style.font();
    painter.setFont(font);
    painter.setPen(m_style.color);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = m_style.lineHeightPx();
    const Laid laid = layoutFor(width());
    // With a line height larger than the font's, the extra space is shared
    // above and below each line.
    const qreal lead = (lineHeight - metrics.height()) / 2;
    Qt::Alignment horizontal = Qt::AlignLeading;
    if (m_align == Align::end) {
        horizontal = Qt::AlignTrailing;
    } else if (m_align == Align::center) {
        horizontal = Qt::AlignHCenter;
    }
    // Leading and trailing are resolved to left or right here, and AlignAbsolute below stops the
    // text layout from mirroring them a second time in right-to-left.
    const Qt::Alignment visual = QStyle::visualAlignment(direction(), horizontal);
    qreal y = 0;
    if (m_singleLine) {
        // Only single-line text is centred vertically: a line height of 20 in a widget 42 high
        // starts at 11. Wrapped text starts at the top.
        y = (height() - lineHeight) / 2;
    }
    for (const QString& line : laid.lines) {
        QTextLayout layout(line, font);
        QTextOption option;
        option.setTextDirection(direction());
        option.setAlignment(visual | Qt::AlignAbsolute);
        // The lines are already broken by layoutFor, so each must stay whole; wrapping again could
        // lose its tail, as just one line is created.
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine tl = layout.createLine();
        if (tl.isValid()) {
            tl.setLineWidth(width());
            tl.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        layout.draw(&painter, QPointF(0, y + lead));
        y += lineHeight;
    }
}

}  // namespace velora
