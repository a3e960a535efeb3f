#pragma once

#include "features/reports/application/busy_hours_view.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velora {

// The weekday-by-hour grid of the busy hours page, painted: hatched cells
// without bills, shaded cells by their share of the peak, the outline of the
// shown cell and the red dot of a short-staffed hour. Wide (above 900) the
// hours run across and the weekdays down with their full names; on a phone
// the grid is turned, the weekdays across under their short names. A tap on
// a filled cell selects it. It takes the focus: the arrows move a cursor
// over the filled cells in the grid's reading order (mirrored right to left)
// and Enter or Space selects the cell under it.
class BusyHeatMap : public QWidget {
    Q_OBJECT
public:
    explicit BusyHeatMap(std::function<void(BusySpot)> onSelect, QWidget* parent = nullptr);

    void setView(const BusyHoursView& view);
    void setPhone(bool phone);
    bool isPhone() const { return m_phone; }
    // Where the keyboard cursor stands (the shown cell until an arrow moves it).
    BusySpot cursor() const { return m_cursor.value_or(m_view.shown); }
    // Where a cell is drawn, in the widget's coordinates.
    QRectF cellRect(BusySpot spot) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int displayRows() const;
    int displayColumns() const;
    BusySpot spotAt(int r, int c) const;
    qreal labelWidth() const;
    qreal headHeight() const;
    qreal cellHeight() const;
    std::optional<BusySpot> hit(const QPointF& point) const;

    std::function<void(BusySpot)> m_onSelect;
    BusyHoursView m_view;
    std::optional<BusySpot> m_cursor;
    bool m_phone = false;
};

}  // namespace velora
