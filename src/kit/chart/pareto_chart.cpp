/*
 * Paints bars scaled to the largest item, with a line of the running share of the total above
 * them, into a picture that is kept between paints. setData marks the picture stale when the item
 * list or the total changes, and paintEvent hands paintCanvas to drawCached, which calls it for a
 * stale picture or a new size. The empty text is painted directly and never enters the picture.
 * paintCanvas works in logical units on a scaled painter.
 */
#include "kit/chart/pareto_chart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "kit/chart/chart_math.h"
#include "kit/chart/chart_text_p.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

using chart::detail::Align;
using chart::detail::paintLine;

namespace {

const QColor& kBarFill = Roles::paretoBar;

QList<chart::ParetoValue> paretoChartValuesOf(const QList<ParetoItem>& items) {
    QList<chart::ParetoValue> out;
    out.reserve(items.size());
    for (const auto& i : items) {
        out << chart::ParetoValue{i.label, i.value};
    }
    return out;
}

}  // namespace

std::optional<int> ParetoChart::countForShare(const QList<ParetoItem>& items, std::int64_t total) {
    return chart::countForShare(paretoChartValuesOf(items), total);
}

ParetoChart::ParetoChart(Data data, QWidget* parent) : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("paretoChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(dpi(m_data.height));
}

void ParetoChart::setData(Data data) {
    // Compares the lists' storage, not their items. QList shares its data between copies, so
    // passing the same list back keeps the picture, while an equal list built anew repaints it.
    // This has to run before the move. A new height needs no check, as drawCached notices the
    // size.
    const bool same = data.items.constData() == m_data.items.constData() &&
                      data.items.size() == m_data.items.size() && data.total == m_data.total;
    m_data = std::move(data);
    setFixedHeight(dpi(m_data.height));
    if (!same) {
        m_dirty = true;
    }
    update();
}

QSize ParetoChart::sizeHint() const {
    return {dpi(360), dpi(m_data.height)};
}

QSize ParetoChart::minimumSizeHint() const {
    return {0, dpi(m_data.height)};
}

void ParetoChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Past this point paintCanvas can divide by the item count, and the shares have a positive
    // total.
    if (m_data.items.isEmpty() || m_data.total <= 0) {
        paintLine(p, m_data.emptyText, AppText::sans(13).withColor(T::muted), Align::center,
                  QRectF(rect()).center(), false, true);
        return;
    }
    // Qt allows one active painter per widget, so this one ends before drawCached is given the
    // widget.
    p.end();
    chart::detail::drawCached(*this, m_cache, m_dirty, m_paints,
                              [this](QPainter& c, qreal w, qreal h) { paintCanvas(c, w, h); });
}

void ParetoChart::paintCanvas(QPainter& p, qreal w, qreal h) const {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = DisplayScale::factor();
    // Scaling the painter and dividing the size by the same factor cancel out: 540 pixels at 1.5
    // are drawn as 360 units.
    p.scale(s, s);
    const qreal W = w / s;
    const qreal H = h / s;
    const auto& items = m_data.items;
    const int n = int(items.size());
    std::int64_t peak = 1;
    for (const auto& i : items) {
        peak = std::max(peak, i.value);
    }
    // The 62 is 16 above the plot and 46 below it. At a height of 214, P is 152, so 100 % lies at
    // 16, 50 % at 92 and 0 % at 168.
    const qreal P = H - 62;
    // The 86 is the left margin of 46 plus the right one of 40. Four items in a width of 360 get
    // slots of 68.5.
    const qreal S = (W - 86) / n;
    const auto yOfShare = [&](double share) { return 16 + (1 - share / 100) * P; };

    const TextStyle percent = AppText::mono(10.5).withWeight(400).withColor(T::brand);
    for (const int pc : {0, 25, 50, 75, 100}) {
        const qreal gy = yOfShare(pc);
        p.setPen(QPen(T::soft, 1));
        p.drawLine(QPointF(46, gy), QPointF(W - 40, gy));
        paintLine(p, QString::number(pc) + QLatin1Char('%'), percent, Align::start,
                  QPointF(W - 34, gy));
    }
    const TextStyle amount = AppText::mono(10.5).withWeight(400).withColor(T::muted);
    paintLine(p, chart::compactIqd(double(peak)), amount, Align::end, QPointF(38, 16));
    paintLine(p, QStringLiteral("0"), amount, Align::end, QPointF(38, H - 46));

    for (int i = 0; i < n; ++i) {
        const qreal top = 16 + (1 - double(items[i].value) / double(peak)) * P;
        // The bar takes the middle 64 % of its slot with 18 % free on each side: a slot of 50
        // splits into 9, 32 and 9.
        const QRectF bar(46 + i * S + 0.18 * S, top, 0.64 * S, (H - 46) - top);
        const qreal r = std::min<qreal>(4, std::min(bar.width(), bar.height()) / 2);
        QPainterPath path;
        path.moveTo(bar.left(), bar.bottom());
        path.lineTo(bar.left(), bar.top() + r);
        path.quadTo(bar.left(), bar.top(), bar.left() + r, bar.top());
        path.lineTo(bar.right() - r, bar.top());
        path.quadTo(bar.right(), bar.top(), bar.right(), bar.top() + r);
        path.lineTo(bar.right(), bar.bottom());
        path.closeSubpath();
        p.fillPath(path, kBarFill);
    }

    const QList<double> shares = chart::cumulativeShares(paretoChartValuesOf(items), m_data.total);
    QPainterPath line;
    QList<QPointF> points;
    for (int i = 0; i < n; ++i) {
        // Half a slot in is also the bar's centre, so each dot stands over its bar. Its height
        // follows the percent axis, not the amount axis.
        const QPointF at(46 + (i + 0.5) * S, yOfShare(shares[i]));
        points << at;
        i == 0 ? line.moveTo(at) : line.lineTo(at);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::brand, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(line);
    // The white disc goes first to hide the line under the dot, then the ring is drawn over it.
    for (const QPointF& at : points) {
        p.setPen(Qt::NoPen);
        p.setBrush(T::white);
        p.drawEllipse(at, 3, 3);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(T::brand, 2));
        p.drawEllipse(at, 3, 3);
    }

    const TextStyle names = AppText::sans(10.5).withWeight(600).withColor(T::muted);
    // The name's width is the slot less 4, so neighbours stay apart: 46 in a slot of 50. The floor
    // of 8 keeps the limit positive in very narrow slots.
    for (int i = 0; i < n; ++i) {
        // Each name keeps to its own bar's slot, cut with an ellipsis there.
        paintLine(p, chart::paretoName(items[i].label), names, Align::center,
                  QPointF(46 + (i + 0.5) * S, H - 26), true, true, std::max<qreal>(S - 4, 8));
    }
}

}  // namespace velora
