/*
 * Draws a series of daily values as a line chart and keeps the result in a pixmap for later
 * repaints. setData decides whether the kept painting still holds and marks it stale through
 * m_dirty; paintEvent hands that flag and the pixmap to the shared cache helper, with paintCanvas
 * as the callback that draws anew. An empty series bypasses the cache and shows only its text.
 */
#include "kit/chart/trend_chart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "kit/chart/chart_math.h"
#include "kit/chart/chart_text_p.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

using chart::detail::Align;
using chart::detail::paintLine;

QString TrendPoint::shortLabel() const {
    return chart::trendShortLabel(date);
}

TrendChart::TrendChart(Data data, QWidget* parent) : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("trendChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(dpi(m_data.height));
}

void TrendChart::setData(Data data) {
    // Same list (shared data) and same colour: the painting stands.
    const bool same = data.points.constData() == m_data.points.constData() &&
                      data.points.size() == m_data.points.size() && data.color == m_data.color;
    // Moved only after the comparison, which needs the old list; an equal list built separately
    // has another buffer and so counts as new.
    m_data = std::move(data);
    setFixedHeight(dpi(m_data.height));
    if (!same) {
        m_dirty = true;
    }
    update();
}

QSize TrendChart::sizeHint() const {
    return {dpi(360), dpi(m_data.height)};
}

QSize TrendChart::minimumSizeHint() const {
    return {0, dpi(m_data.height)};
}

void TrendChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // paintCanvas divides by the number of points, so an empty list must not reach it.
    if (m_data.points.isEmpty()) {
        paintLine(p, m_data.emptyText, AppText::sans(13).withColor(T::muted), Align::center,
                  QRectF(rect()).center(), false, true);
        return;
    }
    // Qt allows one active painter on a widget at a time, so this one ends before the helper gets
    // the widget.
    p.end();
    chart::detail::drawCached(*this, m_cache, m_dirty, m_paints,
                              [this](QPainter& c, qreal w, qreal h) { paintCanvas(c, w, h); });
}

void TrendChart::paintCanvas(QPainter& p, qreal w, qreal h) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Lengths are logical; the canvas works in logical pixels and scales.
    const qreal s = DisplayScale::factor();
    p.scale(s, s);
    const qreal W = w / s;
    const qreal H = h / s;
    const auto& pts = m_data.points;
    const int n = int(pts.size());
    QList<std::int64_t> values;
    double sum = 0;
    for (const auto& pt : pts) {
        values << pt.value;
        sum += double(pt.value);
    }
    const chart::TrendScale scale = chart::trendScale(values);
    // 18 stays free above the plot and 30 below: at H = 196 it is 148 high, with scale.lo at y =
    // 166.
    const qreal plotH = H - 48;
    const auto y = [&](double v) { return 18 + (1 - (v - scale.lo) / scale.span()) * plotH; };
    // Points spread evenly from 52 to W - 14; a single one stands at 52, which avoids dividing by
    // n - 1 = 0.
    const auto x = [&](int i) { return n <= 1 ? 52.0 : 52 + qreal(i) / (n - 1) * (W - 66); };

    const QStringList grid = chart::trendGridLabels(scale);
    const double fractions[] = {0, 0.25, 0.5, 0.75, 1};
    const TextStyle axis = AppText::mono(11).withWeight(400).withColor(T::muted);
    for (int k = 0; k < 5; ++k) {
        // Fraction 0 is the bottom line, so grid must hold five labels, lowest first.
        const qreal gy = 18 + (1 - fractions[k]) * plotH;
        p.setPen(QPen(T::soft, 1));
        p.drawLine(QPointF(52, gy), QPointF(W - 14, gy));
        paintLine(p, grid[k], axis, Align::end, QPointF(44, gy));
    }

    const double avg = sum / n;
    QColor dash = T::brand;
    dash.setAlphaF(0.6);
    QPen dashPen(dash, 1.5);
    p.setPen(dashPen);
    for (qreal dx = 52; dx < W - 14; dx += 9) {
        p.drawLine(QPointF(dx, y(avg)), QPointF(std::min(dx + 5, W - 14), y(avg)));
    }
    paintLine(p, m_data.averageLabel + QLatin1Char(' ') + chart::compactIqd(avg),
              AppText::sans(10.5).withWeight(700).withColor(T::brand), Align::end,
              QPointF(W - 14, y(avg) - 6), true, true);

    QPainterPath line;
    for (int i = 0; i < n; ++i) {
        const QPointF at(x(i), y(double(pts[i].value)));
        i == 0 ? line.moveTo(at) : line.lineTo(at);
    }
    // Closed along the plot's bottom edge and filled before the stroke, so the line stays on top.
    QPainterPath area = line;
    area.lineTo(x(n - 1), H - 30);
    area.lineTo(x(0), H - 30);
    area.closeSubpath();
    QLinearGradient fill(0, 18, 0, H - 30);
    fill.setColorAt(0, T::withAlpha(T::green, int(0.26 * 255)));
    fill.setColorAt(1, T::withAlpha(T::green, 0));
    p.fillPath(area, fill);

    QPen stroke(m_data.color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);

    const int step = chart::trendLabelStep(n);
    const TextStyle dates = AppText::mono(10.5).withWeight(400).withColor(T::muted);
    // Counting starts at the first point, so the last is dated only when n - 1 is a multiple of
    // step.
    for (int i = 0; i < n; i += step) {
        paintLine(p, pts[i].shortLabel(), dates, Align::center, QPointF(x(i), H - 9), true);
    }
}

}  // namespace velora
