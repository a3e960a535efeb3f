/*
 * Paints the weekday-by-hour grid and turns taps and keys into a chosen cell. Cells are addressed
 * by a weekday and hour pair in both layouts; spotAt and cellRect convert between that pair and
 * the displayed row and column, and painting and hit testing share them. A tap or Enter only calls
 * the callback, and the outline moves when setView brings a view with another shown cell. The
 * keyboard cursor is the widget's own state and stands on the shown cell while unset.
 */
#include "features/reports/presentation/busy_heat_map.h"

#include "kit/layout/paint_direction.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velora {

namespace {

// Unscaled; sizeHint and cellRect must both count this gap, or the last rows would fall outside
// the widget.
constexpr qreal kHeatMapGap = 3;

}  // namespace

BusyHeatMap::BusyHeatMap(std::function<void(BusySpot)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("busyHeatMap"));
    setFocusPolicy(Qt::StrongFocus);
    // The height is fixed to the hint, so rows keep their height while the width is shared out
    // among the columns.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("خريطة أوقات الذروة"));
}

void BusyHeatMap::setView(const BusyHoursView& view) {
    m_view = view;
    // A cursor on a cell that went away or lost its bills goes back to the
    // shown cell.
    if (m_cursor) {
        const auto [row, hour] = *m_cursor;
        // The bounds are tested before the cell is read, as the new view may have fewer rows or
        // hours than the old one.
        if (row >= m_view.cells.size() || hour >= m_view.cells[row].size() ||
            m_view.cells[row][hour].hatched)
            m_cursor.reset();
    }
    // On a phone each hour is a row, so a different number of hours changes the height.
    updateGeometry();
    update();
}

void BusyHeatMap::setPhone(bool phone) {
    if (phone == m_phone)
        return;
    // The cursor survives the turn because it names a weekday and an hour, not a place on the
    // screen.
    m_phone = phone;
    updateGeometry();
    update();
}

int BusyHeatMap::displayRows() const {
    return m_phone ? static_cast<int>(m_view.hourLabels.size()) : 7;
}

int BusyHeatMap::displayColumns() const {
    return m_phone ? 7 : static_cast<int>(m_view.hourLabels.size());
}

BusySpot BusyHeatMap::spotAt(int r, int c) const {
    // Display row 3, column 2 is weekday 3, hour 2 when wide, but weekday 2, hour 3 on a phone.
    return m_phone ? BusySpot{c, r} : BusySpot{r, c};
}

qreal BusyHeatMap::labelWidth() const {
    return dp(m_phone ? 52 : 78);
}

qreal BusyHeatMap::headHeight() const {
    return dp(24);
}

qreal BusyHeatMap::cellHeight() const {
    return dp(m_phone ? 26 : 36);
}

QSize BusyHeatMap::sizeHint() const {
    // Wide, at a scale of one: 24 + 7 * (36 + 3) = 297. Rounding up keeps a fraction of a pixel
    // from being cut off.
    const qreal h = headHeight() + displayRows() * (cellHeight() + dp(kHeatMapGap));
    return {dpi(600), static_cast<int>(std::ceil(h))};
}

QSize BusyHeatMap::minimumSizeHint() const {
    return {dpi(240), sizeHint().height()};
}

QRectF BusyHeatMap::cellRect(BusySpot spot) const {
    // The inverse of spotAt: back from weekday and hour to display row and column.
    const int r = m_phone ? spot.second : spot.first;
    const int c = m_phone ? spot.first : spot.second;
    // At least one column, so that a view without hours does not divide by zero below.
    const int columns = std::max(1, displayColumns());
    const qreal gap = dp(kHeatMapGap);
    // On a phone 353 wide, at a scale of one: (353 - 52 - 3 * 7) / 7 = 40, so column 2 starts at
    // 52 + 3 + 2 * 43 = 141.
    const qreal width = (rect().width() - labelWidth() - gap * columns) / columns;
    // Laid out left to right from the label column, then mirrored.
    const QRectF laid(labelWidth() + gap + c * (width + gap),
                      headHeight() + r * (cellHeight() + gap), width, cellHeight());
    return PaintDirection(this).mirrored(laid, QRectF(rect()));
}

// Tests the painted rectangles themselves, so mirroring needs no extra care; the labels and the
// gaps between cells give no spot.
std::optional<BusySpot> BusyHeatMap::hit(const QPointF& point) const {
    for (int r = 0; r < displayRows(); ++r) {
        for (int c = 0; c < displayColumns(); ++c) {
            const BusySpot spot = spotAt(r, c);
            if (cellRect(spot).contains(point))
                return spot;
        }
    }
    return std::nullopt;
}

void BusyHeatMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PaintDirection dir(this);
    if (m_view.cells.isEmpty())
        return;
    const TextStyle headStyle = AppText::sans(10.5).withWeight(700).withColor(Roles::ink.soft);
    const TextStyle rowStyle = AppText::sans(12).withWeight(700).withColor(Roles::ink.strong);
    ShapedTextOptions oneLine;
    oneLine.singleLine = true;
    oneLine.direction = layoutDirection();

    // The column labels over the first row.
    for (int c = 0; c < displayColumns(); ++c) {
        const QRectF cell = cellRect(spotAt(0, c));
        const QString label = m_phone ? busy_hours_view::shortDayName(c) : m_view.hourLabels[c];
        oneLine.width = cell.width() + dp(kHeatMapGap);
        ShapedText::shape(label, headStyle, oneLine)
            .draw(p, QRectF(cell.left(), 0, cell.width(), headHeight()), Qt::AlignCenter);
    }
    // Each row's label in the label column at the start edge.
    const QRectF labels = dir.atStart(QRectF(rect()), labelWidth());
    for (int r = 0; r < displayRows(); ++r) {
        const QRectF cell = cellRect(spotAt(r, 0));
        const QString label = m_phone ? m_view.hourLabels[r] : busy_hours_view::dayName(r);
        oneLine.width = labels.width();
        // The side is already chosen from the direction, and AlignAbsolute keeps it from being
        // flipped a second time.
        ShapedText::shape(label, rowStyle, oneLine)
            .draw(p, QRectF(labels.left(), cell.top(), labels.width(), cell.height()),
                  (dir.rtl() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                      Qt::AlignVCenter);
    }

    const qreal radius = dp(6);
    for (int r = 0; r < displayRows(); ++r) {
        for (int c = 0; c < displayColumns(); ++c) {
            const BusySpot spot = spotAt(r, c);
            const BusyCellView& cell = m_view.cells[spot.first][spot.second];
            const QRectF box = cellRect(spot);
            if (cell.hatched) {
                paintRoundedBox(p, box, radius, Roles::pageGround);
                p.save();
                QPainterPath clip;
                clip.addRoundedRect(box, radius, radius);
                p.setClipPath(clip);
                p.setPen(QPen(Roles::surface.strong, dp(1.5)));
                // The slanted lines start one box height left of the box so that its top left
                // corner is covered too; the clip trims what sticks out. A box 40 by 26 gets 11
                // lines, from -26 to 34.
                const qreal step = dp(6);
                for (qreal x = box.left() - box.height(); x < box.right(); x += step)
                    p.drawLine(QPointF(x, box.bottom()), QPointF(x + box.height(), box.top()));
                p.restore();
            } else {
                paintRoundedBox(p, box, radius, Roles::heat(cell.shade));
            }
            if (cell.dot) {
                const qreal d = dp(7);
                const QRectF corner = dir.atEnd(box.adjusted(dp(4), dp(4), -dp(4), 0), d);
                p.setPen(Qt::NoPen);
                p.setBrush(Roles::danger.base);
                p.drawEllipse(QRectF(corner.left(), corner.top(), d, d));
            }
        }
    }
    // The shown cell's outline, then the keyboard cursor's ring.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Roles::ink.base, dp(2)));
    // The pen is centred on its path, so moving in by half its width keeps the whole stroke inside
    // the cell.
    p.drawRoundedRect(cellRect(m_view.shown).adjusted(dp(1), dp(1), -dp(1), -dp(1)), radius,
                      radius);
    if (hasFocus()) {
        p.setPen(QPen(Roles::accent.base, dp(2), Qt::DashLine));
        // Drawn outside the cell, so it stays visible when the cursor and the outline share one.
        p.drawRoundedRect(cellRect(cursor()).adjusted(-dp(2), -dp(2), dp(2), dp(2)), radius + dp(2),
                          radius + dp(2));
    }
}

void BusyHeatMap::mousePressEvent(QMouseEvent* event) {
    const std::optional<BusySpot> spot = hit(event->position());
    if (spot && !m_view.cells[spot->first][spot->second].hatched) {
        // Set before the callback, so the arrows go on from the tapped cell.
        m_cursor = *spot;
        if (m_onSelect)
            m_onSelect(*spot);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BusyHeatMap::keyPressEvent(QKeyEvent* event) {
    int across = 0;
    int down = 0;
    // Left and right follow the screen: in right-to-left reading, left is
    // forwards.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
        case Qt::Key_Left:
            across = rtl ? 1 : -1;
            break;
        case Qt::Key_Right:
            across = rtl ? -1 : 1;
            break;
        case Qt::Key_Up:
            down = -1;
            break;
        case Qt::Key_Down:
            down = 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_onSelect && !m_view.cells.isEmpty())
                m_onSelect(cursor());
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Without a next cell the cursor stays put, but the key is still accepted. Moving selects
    // nothing; that waits for Enter or Space.
    if (const auto next = busy_hours_view::step(m_view, cursor(), across, down, m_phone)) {
        m_cursor = *next;
        update();
    }
    event->accept();
}

void BusyHeatMap::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace velora
