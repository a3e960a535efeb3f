/*
 * Paints one rounded bar divided into coloured segments by weight. The segments' values go to the
 * chart maths, which returns the parts with their weights and label texts; painting then lays
 * these end to end from the reading direction's start edge. Nothing is kept between paints, so
 * setData only stores the data, fixes the height and asks for a repaint.
 */
#include "kit/chart/split_bar.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/chart/chart_math.h"
#include "kit/chart/chart_text_p.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

QList<chart::SplitSegmentValue> splitBarValuesOf(const QList<BarSegment>& segments) {
    QList<chart::SplitSegmentValue> out;
    for (const auto& s : segments) {
        out << chart::SplitSegmentValue{s.value, s.minLabelShare};
    }
    return out;
}

}  // namespace

SplitBar::SplitBar(Data data, QWidget* parent) : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("splitBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(dpi(m_data.height));
}

void SplitBar::setData(Data data) {
    m_data = std::move(data);
    setFixedHeight(dpi(m_data.height));
    update();
}

std::int64_t SplitBar::total() const {
    return chart::splitTotal(splitBarValuesOf(m_data.segments));
}

QSize SplitBar::sizeHint() const {
    return {dpi(240), dpi(m_data.height)};
}

QSize SplitBar::minimumSizeHint() const {
    return {0, dpi(m_data.height)};
}

void SplitBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, dp(m_data.radius), dp(m_data.radius));
    // The clip rounds the outer ends, so the segments can be filled as plain rectangles.
    p.setClipPath(clip);
    const QList<chart::SplitPart> parts =
        chart::splitParts(splitBarValuesOf(m_data.segments), m_data.decimals);
    // Without parts the whole bar shows as an empty track.
    if (parts.isEmpty()) {
        p.fillRect(box, T::soft);
        return;
    }
    int weights = 0;
    for (const auto& part : parts) {
        weights += part.weight;
    }
    const PaintDirection dir(this);
    const TextStyle label = AppText::mono(12.5).withWeight(800).withColor(T::white);
    qreal offset = 0;
    for (const auto& part : parts) {
        // Each part gets its share of the summed weights: weights 3 and 1 in a box 200 wide give
        // 150 and 50. A zero sum gives zero widths instead of a division by zero.
        const qreal w = weights > 0 ? box.width() * part.weight / weights : 0;
        const QRectF r = dir.atStart(dir.afterStart(box, offset), w);
        // The colour is found through the part's own index into the segments, not through its
        // place in this loop.
        p.fillRect(r, m_data.segments[part.index].color);
        if (part.labelled && w > 0) {
            chart::detail::paintLineIn(p, part.text, label, r, false);
        }
        offset += w;
    }
}

}  // namespace velora
