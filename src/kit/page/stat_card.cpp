/*
 * Draws one headline figure, a caption over a value with an optional unit, either as a framed card
 * or as a bare cell. The options and the cell flag choose colours, text styles and padding; the
 * size hint, the value's scale and the painting all derive from that same choice, so what is
 * measured matches what is drawn. Padding and the card's figure size come from the layout watch,
 * whose callback asks for a new layout and a repaint.
 */
#include "kit/page/stat_card.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QPainter>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_paint_p.h"

namespace velora {

namespace {

const QColor& kWarnFill = Roles::warn.soft;
const QColor& kWarnBorder = Roles::warnCardEdge;
const QColor& kCellMuted = Roles::stripCaption;
const QColor& kCellGreen = Roles::stripOk;

TextStyle cairo(const QColor& color, int weight, qreal size) {
    TextStyle s = AppText::sans(size).withColor(color).withWeight(weight);
    s.families = {QStringLiteral("CairoLatin"), QStringLiteral("CairoArabic"),
                  QStringLiteral("CairoLatinExt")};
    s.tabularFigures = true;
    return s;
}

}  // namespace

StatCard::StatCard(StatCardOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("statCard"));
    setAccessibleName(m_options.label + QLatin1Char(' ') + m_options.value);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // sizeHint() reads m_watch through padding() and valueSize(), so nothing above this line may
    // ask for the size. The callback ignores the layout it is given because both read the current
    // one from m_watch on each call.
    m_watch = new LayoutWatch(this, [this](const PosLayout&) {
        updateGeometry();
        update();
    });
}

void StatCard::setOptions(StatCardOptions options) {
    // Taken before the move, while the old options still stand. Options reach the hint only as the
    // value's colour, so longer text is fitted or elided in place instead of causing a new layout.
    const QSize before = sizeHint();
    m_options = std::move(options);
    setAccessibleName(m_options.label + QLatin1Char(' ') + m_options.value);
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void StatCard::setCell(bool cell) {
    m_cell = cell;
    updateGeometry();
    update();
}

bool StatCard::warm() const {
    return m_options.tone == Tone::warn && m_options.framed;
}

QColor StatCard::valueColor() const {
    if (m_options.color) {
        return *m_options.color;
    }
    switch (m_options.tone) {
        case Tone::plain:
            return T::ink;
        case Tone::accent:
            return T::brand;
        // The card's large figures in the shades that read at 3:1 or more on
        // white (the bright green and orange do not).
        case Tone::ok:
            return m_cell ? kCellGreen : T::greenFill;
        case Tone::warn:
            // warm() does not look at m_cell, so a framed warn figure stays deep orange in a
            // strip, where the warm frame itself is not drawn.
            return warm() ? T::orangeDeep : T::orangeFill;
        case Tone::danger:
        case Tone::muted:
            return roleOf(m_options.tone).base;
    }
    return T::ink;
}

QColor StatCard::fill() const {
    if (m_cell) {
        return Roles::none();
    }
    return warm() ? kWarnFill : T::white;
}

QColor StatCard::border() const {
    if (m_cell) {
        return Roles::none();
    }
    return warm() ? kWarnBorder : T::line;
}

QMarginsF StatCard::padding() const {
    return m_cell ? QMarginsF(8, 14, 8, 14) : m_watch->layout().statPadding();
}

qreal StatCard::valueSize() const {
    return m_watch->layout().statValueSize();
}

namespace {
struct Lines {
    TextStyle caption;
    TextStyle value;
    TextStyle unit;
};
}  // namespace

// The cell form ignores valueSize and has a fixed 17 figure. Measuring and painting share these
// styles, so a change here reaches both.
static Lines linesOf(bool cell, const QColor& value, qreal valueSize) {
    if (cell) {
        return {cairo(kCellMuted, 600, 13), cairo(value, 800, 17).withLineHeight(1.2),
                cairo(kCellMuted, 700, 11)};
    }
    return {AppText::sans(12).withWeight(600).withColor(T::muted),
            AppText::mono(valueSize).withWeight(800).withColor(value),
            AppText::sans(12).withWeight(600).withColor(T::muted)};
}

// Repeats the width sums of paintEvent(), so the two must change together. With a dp factor of 1,
// a 160 wide cell without a unit has 160 - 8 - 8 = 144 of room; a natural width of 180 gives 0.8,
// and one of 100 gives 1, as the clamp never enlarges. Room below zero gives 0, and a natural
// width of zero skips the division.
qreal StatCard::valueScale() const {
    const Lines l = linesOf(m_cell, valueColor(), valueSize());
    const QMarginsF p = padding();
    qreal room = width() - dp(p.left()) - dp(p.right());
    if (!m_options.unit.isEmpty()) {
        room -= dp(4) + ShapedText::naturalWidth(m_options.unit, l.unit) + 2 * ShapedText::kClear;
    }
    const qreal natural =
        ShapedText::naturalWidth(m_options.value, l.value) + 2 * ShapedText::kClear;
    return natural > 0 ? std::clamp<qreal>(room / natural, 0, 1) : 1;
}

QSize StatCard::sizeHint() const {
    const Lines l = linesOf(m_cell, valueColor(), valueSize());
    const QMarginsF p = padding();
    const qreal h = dp(p.top()) + ShapedText::lineHeight(l.caption) + dp(m_cell ? 6 : 8) +
                    ShapedText::lineHeight(l.value) + dp(p.bottom());
    // Rounded up so that a fractional line height is not cut off. The width does not depend on the
    // text.
    return {dpi(160), static_cast<int>(std::ceil(h))};
}

QSize StatCard::minimumSizeHint() const {
    return {dpi(60), sizeHint().height()};
}

void StatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Lines l = linesOf(m_cell, valueColor(), valueSize());
    if (!m_cell) {
        paintRoundedBox(painter, QRectF(rect()), dp(14), fill(), border());
    }
    const QMarginsF p = padding();
    const QRectF inner =
        QRectF(rect()).adjusted(dp(p.left()), dp(p.top()), -dp(p.right()), -dp(p.bottom()));
    const qreal ch = ShapedText::lineHeight(l.caption);
    const qreal vh = ShapedText::lineHeight(l.value);
    const qreal gap = dp(m_cell ? 6 : 8);
    // Centres both lines as one block, so a card stretched taller than its hint keeps them in the
    // middle: centre 50 with heights 16, 8 and 36 starts at 20.
    const qreal top = inner.center().y() - (ch + gap + vh) / 2;
    const PaintDirection dir(this);
    QRectF caption(inner.left(), top, inner.width(), ch);
    if (m_cell) {
        fitLine(painter, m_options.label, l.caption, caption, Qt::AlignHCenter, layoutDirection());
    } else {
        if (m_options.icon) {
            const qreal s = dp(13);
            Ic::paint(painter, dir.from(caption).take(s, s), *m_options.icon, T::muted);
            caption = dir.afterStart(caption, s + dp(6));
        }
        elidedLine(painter, m_options.label, l.caption, caption, Qt::AlignLeading,
                   layoutDirection());
    }
    // The value line: the figure shrunk as a whole, then the unit.
    const QRectF line(inner.left(), top + ch + gap, inner.width(), vh);
    const qreal unitW =
        m_options.unit.isEmpty()
            ? 0
            : ShapedText::naturalWidth(m_options.unit, l.unit) + 2 * ShapedText::kClear;
    const qreal unitPart = unitW > 0 ? unitW + dp(4) : 0;
    const qreal natural =
        ShapedText::naturalWidth(m_options.value, l.value) + 2 * ShapedText::kClear;
    // The unit keeps its full width and the value takes what is left: on a 144 wide line with a
    // unit part of 30, a natural 150 is held to 114.
    const qreal valueW = std::min(natural, std::max<qreal>(0, line.width() - unitPart));
    qreal start = 0;
    if (m_cell) {
        start = (line.width() - valueW - unitPart) / 2;
    }
    auto run = dir.from(line, start);
    const qreal vx = run.take(valueW, 0, dp(4)).left();
    fitLine(painter, m_options.value, l.value, QRectF(vx, line.top(), valueW, vh), Qt::AlignHCenter,
            layoutDirection());
    if (unitW > 0) {
        const qreal uh = ShapedText::lineHeight(l.unit);
        const qreal ux = run.take(unitW, 0).left();
        // On the value's baseline, near enough: bottoms aligned.
        elidedLine(painter, m_options.unit, l.unit,
                   QRectF(ux, line.bottom() - uh - dp(2), unitW, uh), Qt::AlignLeading,
                   layoutDirection());
    }
}

}  // namespace velora
