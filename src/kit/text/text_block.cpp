/*
 * Shows one styled text as a widget, wrapping it or cutting it to its width. Setters that change
 * the shaping empty a small cache through forget(), and the next size query or paint fills it
 * again through shapedFor(). sizeHint(), heightForWidth() and painting share that cache, so a
 * height is measured from the same shaping that is drawn.
 */
#include "kit/text/text_block.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "kit/layout/display_scaler.h"
#include "kit/theme/display_scale.h"

namespace velora {

TextBlock::TextBlock(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Must agree with hasHeightForWidth(); setSingleLine() changes both together.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    forget();
}

void TextBlock::setStyle(const TextStyle& style) {
    if (style == m_style) {
        return;
    }
    m_style = style;
    forget();
}

void TextBlock::setMaxLines(int lines) {
    m_maxLines = std::max(0, lines);
    forget();
}

void TextBlock::setSingleLine(bool single) {
    m_singleLine = single;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(!single);
    setSizePolicy(policy);
    forget();
}

void TextBlock::setAlign(Align align) {
    // Alignment is applied only when drawing, so the shaped lines and the size stay valid and a
    // repaint is enough.
    m_align = align;
    update();
}

void TextBlock::setLtr(bool ltr) {
    m_ltr = ltr;
    forget();
}

void TextBlock::forget() {
    // Text, style, line limit, single-line mode and direction are not in the cache key, so
    // shapedFor() would return old lines if this were skipped.
    m_shaped.clear();
    updateGeometry();
    update();
}

Qt::LayoutDirection TextBlock::direction() const {
    return m_ltr ? Qt::LeftToRight : layoutDirection();
}

// The reference points into the cache, so finish with it before another call that may shape or
// clear.
const ShapedText& TextBlock::shapedFor(qreal width) const {
    const qreal factor = DisplayScale::factor();
    for (const Shaped& s : m_shaped) {
        if (s.width == width && s.factor == factor) {
            return s.text;
        }
    }
    // With four entries held, a fifth width drops the one added first, however recently it was
    // used.
    if (m_shaped.size() >= 4) {
        m_shaped.removeFirst();
    }
    ShapedTextOptions options;
    options.width = width;
    options.maxLines = m_maxLines;
    options.singleLine = m_singleLine;
    options.direction = direction();
    m_shaped.append({width, factor, ShapedText::shape(m_text, m_style, options)});
    return m_shaped.last().text;
}

bool TextBlock::isElided() const {
    return shapedFor(width()).isElided();
}

int TextBlock::lineCountFor(int w) const {
    return static_cast<int>(shapedFor(w).lines().size());
}

QSize TextBlock::sizeHint() const {
    // Unbounded: each paragraph on one line, measured as it will be wrapped.
    const ShapedText& natural = shapedFor(0);
    qreal height = natural.height();
    if (m_maxLines > 0 && natural.lines().size() > m_maxLines) {
        height = 2 * ShapedText::kClear;
        for (int i = 0; i < m_maxLines; ++i) {
            height += natural.lines()[i].pitch;
        }
    }
    return {static_cast<int>(std::ceil(natural.width())), static_cast<int>(std::ceil(height))};
}

QSize TextBlock::minimumSizeHint() const {
    return {std::min(sizeHint().width(), dpi(24)),
            static_cast<int>(std::ceil(ShapedText::lineHeight(m_style, m_text.left(64))))};
}

int TextBlock::heightForWidth(int w) const {
    // A layout asks at its column's width even when the block is narrower
    // (a fixed or maximum width): the height is for the width it is given.
    w = std::clamp(w, minimumWidth(), maximumWidth());
    // Width 0 would mean unbounded, so the floor is 1. With a maximum width of 200, a query at 600
    // gets the height for 200.
    return static_cast<int>(std::ceil(shapedFor(std::max(w, 1)).height()));
}

bool TextBlock::event(QEvent* event) {
    if (event->type() == DisplayScaler::ScaleChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        // An inherited direction is not in the cache key, so lines shaped for the old one would
        // still match.
        m_shaped.clear();
        updateGeometry();
    }
    return QWidget::event(event);
}

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Qt::Alignment align = Qt::AlignLeading;
    if (m_align == Align::end) {
        align = Qt::AlignTrailing;
    } else if (m_align == Align::center) {
        align = Qt::AlignHCenter;
    }
    if (m_singleLine) {
        align |= Qt::AlignVCenter;
    }
    shapedFor(width()).draw(painter, QRectF(rect()), align);
}

}  // namespace velora
