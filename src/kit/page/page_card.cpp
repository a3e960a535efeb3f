/*
 * Draws a rounded card whose column holds an optional title bar and then the children. The bar
 * paints its icon, title and count itself, while the trailing part is a real child widget that it
 * places by hand. Whether that part fits beside the title is decided in wrapsAt() alone; the
 * height, the title's rectangle and the trailing part's position all ask it, so they agree at a
 * given width. Changes of title, of size and of the trailing part's own layout each lead back to
 * placeTrailing().
 */
#include "kit/page/page_card.h"
#include "kit/layout/paint_direction.h"

#include <QEvent>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/layout/display_scaler.h"
#include "kit/page/page_paint_p.h"

namespace velora {

namespace {

constexpr qreal kPageCardRadius = 16;
constexpr qreal kBarPadH = 18;
constexpr qreal kBarPadV = 14;
constexpr qreal kPageCardIcon = 16;
constexpr qreal kIconGap = 8;
constexpr qreal kSideGap = 12;
constexpr qreal kWrapGap = 8;

TextStyle titleStyle() {
    return AppText::sans(14.5).withWeight(700);
}

TextStyle pageCardCountStyle() {
    return AppText::mono(14.5).withWeight(700).withColor(T::muted);
}

// The two leading spaces are the gap between title and count, and are measured with the count. A
// count of 0 is still shown; only an absent one gives an empty text.
QString countText(const std::optional<int>& count) {
    return count ? QStringLiteral("  ") + QString::number(*count) : QString();
}

}  // namespace

PageCard::PageCard(PageCardOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("pageCard"));
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    if (!m_options.title.isEmpty()) {
        m_titleBar = new PageCardTitleBar(m_options, this);
        m_column->addWidget(m_titleBar);
    } else if (m_options.trailing) {
        // Without a bar the trailing part has no place, but the card still becomes its parent, so
        // it is destroyed with the card and does not appear as a window of its own.
        m_options.trailing->hide();
        m_options.trailing->setParent(this);
    }
    applyMargins();
}

void PageCard::addChild(QWidget* child) {
    m_column->addWidget(child);
}

void PageCard::applyMargins() {
    const QMargins& m = m_options.margin;
    m_column->setContentsMargins(dpMargins(m.left(), m.top(), m.right(), m.bottom()));
}

bool PageCard::event(QEvent* event) {
    // The margins are stored in logical pixels and converted when set, so a new scale needs them
    // converted again.
    if (event->type() == DisplayScaler::ScaleChange) {
        applyMargins();
    }
    return QWidget::event(event);
}

void PageCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QMargins& m = m_options.margin;
    // The same margins inset the column, which keeps the children on the painted box.
    const QRectF card =
        QRectF(rect()).adjusted(dp(m.left()), dp(m.top()), -dp(m.right()), -dp(m.bottom()));
    paintRoundedBox(painter, card, dp(kPageCardRadius), T::white, T::line);
}

PageCardTitleBar::PageCardTitleBar(const PageCardOptions& options, QWidget* parent)
    : QWidget(parent),
      m_title(options.title),
      m_icon(options.icon),
      m_count(options.count),
      m_fill(options.headerColor),
      m_trailing(options.trailing) {
    setObjectName(QStringLiteral("pageCardTitleBar"));
    // Qt hides a widget when its parent changes, hence the show() after setParent(). m_trailing is
    // a QPointer and turns null if the widget is destroyed elsewhere, so each use tests it.
    if (m_trailing) {
        m_trailing->setParent(this);
        m_trailing->show();
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize PageCardTitleBar::trailingSize() const {
    // The default QSize is -1 by -1, not zero, so callers test m_trailing before they add this
    // size to anything.
    if (!m_trailing) {
        return {};
    }
    // As a layout would size it: a part that only fixes its size (and has no
    // size hint of its own) takes that size.
    return QWidgetItem(m_trailing).sizeHint();
}

bool PageCardTitleBar::event(QEvent* event) {
    // A trailing part whose size changes asks its parent, the bar, to lay it
    // out again: the bar's height follows it.
    if (event->type() == QEvent::LayoutRequest && m_trailing) {
        updateGeometry();
        placeTrailing();
    }
    return QWidget::event(event);
}

// A longer title can push the trailing part onto the second line, or a shorter one bring it back,
// without the bar being resized at once. The part is therefore placed here and not left to
// resizeEvent().
void PageCardTitleBar::setTitle(const QString& title) {
    if (title == m_title) {
        return;
    }
    m_title = title;
    updateGeometry();
    placeTrailing();
    update();
}

QString PageCardTitleBar::shownTitle() const {
    return m_title + countText(m_count);
}

// Title and count are measured apart because they use different text styles. The result holds the
// icon and its gap, but not the bar's padding.
qreal PageCardTitleBar::titleWidth() const {
    const qreal icon = m_icon ? dp(kPageCardIcon) + dp(kIconGap) : 0;
    qreal w = icon + ShapedText::naturalWidth(m_title, titleStyle()) + 2 * ShapedText::kClear;
    if (m_count) {
        w += ShapedText::naturalWidth(countText(m_count), pageCardCountStyle());
    }
    return w;
}

qreal PageCardTitleBar::titleHeight() const {
    return std::max(ShapedText::lineHeight(titleStyle()), dp(kPageCardIcon));
}

// With one pixel to the logical pixel, a bar 300 wide has 300 - 36 = 264 of room. A title of 180
// and a trailing part of 72 need 180 + 12 + 72 = 264 and stay side by side; a part of 73 wraps.
bool PageCardTitleBar::wrapsAt(int width) const {
    if (!m_trailing) {
        return false;
    }
    const qreal room = width - 2 * dp(kBarPadH);
    return titleWidth() + dp(kSideGap) + trailingSize().width() > room;
}

int PageCardTitleBar::heightForWidth(int width) const {
    const qreal t = m_trailing ? trailingSize().height() : 0;
    qreal h = wrapsAt(width) ? titleHeight() + dp(kWrapGap) + t : std::max(titleHeight(), t);
    // The extra pixel is the line along the bottom edge, which does not scale. With a title 18
    // high and a trailing part 32 high at scale 1, one row gives 32 + 28 + 1 = 61 and two rows
    // give 18 + 8 + 32 + 28 + 1 = 87.
    h += 2 * dp(kBarPadV) + 1;
    return static_cast<int>(std::ceil(h));
}

QSize PageCardTitleBar::sizeHint() const {
    const qreal t = m_trailing ? dp(kSideGap) + trailingSize().width() : 0;
    // This is the width at which both parts fit on one row; rounding down could make wrapsAt()
    // break the row at the bar's own preferred width.
    const int w = static_cast<int>(std::ceil(titleWidth() + t + 2 * dp(kBarPadH)));
    return {w, heightForWidth(w)};
}

QSize PageCardTitleBar::minimumSizeHint() const {
    return {dpi(120), heightForWidth(dpi(120))};
}

QRectF PageCardTitleBar::titleRect() const {
    const QRectF inner =
        QRectF(rect()).adjusted(dp(kBarPadH), dp(kBarPadV), -dp(kBarPadH), -dp(kBarPadV) - 1);
    const bool wraps = wrapsAt(width());
    const qreal t = m_trailing && !wraps ? trailingSize().width() + dp(kSideGap) : 0;
    // On a shared row the title yields to the trailing part and its gap, down to a width of 0.
    // Once wrapped it may use the whole row.
    const qreal w = std::min(titleWidth(), std::max<qreal>(0, inner.width() - t));
    const qreal h = wraps ? titleHeight() : inner.height();
    return {PaintDirection(this).atStart(inner, w).left(), inner.top(), w, h};
}

void PageCardTitleBar::resizeEvent(QResizeEvent*) {
    placeTrailing();
}

void PageCardTitleBar::placeTrailing() {
    if (!m_trailing) {
        return;
    }
    const QRectF inner =
        QRectF(rect()).adjusted(dp(kBarPadH), dp(kBarPadV), -dp(kBarPadH), -dp(kBarPadV) - 1);
    const QSize hint = trailingSize();
    // A part wider than the bar's inner width is narrowed to it, while its height stays as hinted.
    const int w = std::min(hint.width(), static_cast<int>(inner.width()));
    const PaintDirection dir(this);
    // The trailing part stands at the end edge: the left in right to left.
    const int x = static_cast<int>(dir.atEnd(inner, w).left());
    int y;
    if (wrapsAt(width())) {
        // On its own line, at the start edge like the title.
        const int sx = static_cast<int>(dir.atStart(inner, w).left());
        y = static_cast<int>(inner.top() + titleHeight() + dp(kWrapGap));
        m_trailing->setGeometry(sx, y, w, hint.height());
        return;
    }
    y = static_cast<int>(inner.center().y() - hint.height() / 2.0);
    m_trailing->setGeometry(x, y, w, hint.height());
}

void PageCardTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_fill) {
        painter.fillRect(rect(), *m_fill);
    }
    // Drawn after the header colour, which would otherwise cover it.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), T::line);
    const QRectF row = titleRect();
    const PaintDirection dir(this);
    QRectF text = row;
    if (m_icon) {
        const qreal side = dp(kPageCardIcon);
        Ic::paint(painter, dir.from(row).take(side, side), *m_icon, T::brand);
        text = dir.afterStart(row, side + dp(kIconGap));
    }
    // The count keeps its place; the title gives way with an ellipsis.
    const qreal count =
        m_count ? ShapedText::naturalWidth(countText(m_count), pageCardCountStyle()) : 0;
    // The count's width is taken off first, so a lack of room shortens the title and not the
    // number.
    const qreal titleRoom = std::max<qreal>(0, text.width() - count);
    const QRectF titleBox = dir.atStart(text, titleRoom);
    ShapedTextOptions o;
    o.width = titleRoom;
    o.singleLine = true;
    o.direction = layoutDirection();
    const ShapedText title = ShapedText::shape(m_title, titleStyle(), o);
    // The count follows the title as drawn, not the room set aside for it. With 200 for the text
    // and a count of 30, the title has 170: a title of 90 puts the count at 90, one of 300 puts it
    // at 170.
    const qreal used = std::min(title.width(), titleRoom);
    title.draw(painter,
               QRectF(titleBox.left(), titleBox.center().y() - title.height() / 2, titleBox.width(),
                      title.height()),
               Qt::AlignLeading);
    if (m_count) {
        // The box is placed by layout direction, but the text in it runs left to right in both
        // directions.
        const QRectF countBox = dir.atStart(dir.afterStart(titleBox, used), count);
        elidedLine(painter, countText(m_count), pageCardCountStyle(), countBox,
                   Qt::AlignLeft | Qt::AlignAbsolute, Qt::LeftToRight);
    }
}

}  // namespace velora
