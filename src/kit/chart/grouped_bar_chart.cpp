/*
 * Paints grouped bars on a strip inside a horizontal scroll area, and the legend that names the
 * series. The chart holds the data and sets the geometry; the strip reads that data through a back
 * pointer, so setData stores it first, then lays out, prunes the kept labels and retargets the
 * tween. The chart paints by itself only the empty text, while the scroll area is hidden. Shaped
 * text is kept between paints and dropped when the scale, font or direction changes. Bar sizes
 * stay in logical units until dp or dpi turns them into pixels.
 */
#include "kit/chart/grouped_bar_chart.h"
#include "kit/layout/paint_direction.h"

#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

#include "kit/chart/chart_math.h"
#include "kit/chart/chart_text_p.h"
#include "kit/layout/display_scaler.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

constexpr int kBarAnimationMs = 200;
constexpr qreal kLabelGap = 8;
constexpr qreal kLineHeight = 16;

// A bar: top corners rounded to 4, bottom corners to 2.
QPainterPath barPath(const QRectF& r) {
    // Half the shorter side caps each radius, so the curves of a low or thin bar cannot cross. At
    // scale 1, a bar 14 wide and 3 high gets 1.5 for both radii instead of 4 and 2.
    const qreal top = std::min(dp(4), std::min(r.width(), r.height()) / 2);
    const qreal bottom = std::min(dp(2), std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.moveTo(r.left(), r.bottom() - bottom);
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(r.left(), r.top(), r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
    path.closeSubpath();
    return path;
}

// The strip, the chart and the legend all use this test to decide when their shaped lines are
// stale.
bool changesText(const QEvent* event) {
    return event->type() == DisplayScaler::ScaleChange || event->type() == QEvent::FontChange ||
           event->type() == QEvent::LayoutDirectionChange;
}

// The key of a sublabel's shaped line: its text and its colour.
QString sublabelKey(const ChartBucket& bucket) {
    // Reads the sublabel without a check, so callers test it first. The separator keeps text and
    // colour apart, and a missing colour counts as muted, just as it does when the line is
    // painted.
    return *bucket.sublabel + QChar(0x1F) +
           bucket.sublabelColor.value_or(T::muted).name(QColor::HexArgb);
}

}  // namespace

// The row of groups. Holds the bars' drawn sizes and tweens them from what
// was shown to the new values, and keeps the groups' labels shaped: a paint
// shapes only a label it has not met since the buckets, the display scale or
// the font last changed, and draws only the groups it has to.
class BarStrip : public QWidget {
public:
    explicit BarStrip(GroupedBarChart* chart) : QWidget(chart), m_chart(chart) {
        // The tween runs a plain progress fraction from 0 to 1. Each step only asks for a repaint;
        // shown() turns the fraction into sizes.
        m_tween.setDuration(kBarAnimationMs);
        m_tween.setStartValue(0.0);
        m_tween.setEndValue(1.0);
        m_tween.setEasingCurve(QEasingCurve::Linear);
        connect(&m_tween, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    struct BarSize {
        qreal height = 0;
        qreal width = 0;
    };

    // Works from the chart's stored data and current width, so both must be up to date before the
    // call. Without `animate` the bars take their new sizes at once.
    void retarget(bool animate) {
        const auto& d = m_chart->m_data;
        const chart::GroupedBarFit fit = currentFit();
        // One maximum serves all groups, so bars compare across buckets. Starting at 1 keeps it
        // positive when there are no values or all are zero.
        std::int64_t max = 1;
        for (const auto& b : d.buckets) {
            for (const auto v : b.values) {
                max = std::max(max, v);
            }
        }
        QList<QList<BarSize>> target;
        for (const auto& b : d.buckets) {
            QList<BarSize> row;
            for (const auto v : b.values) {
                row << BarSize{chart::barHeight(v, max, d.height), fit.barWidth};
            }
            target << row;
        }
        // What is on screen now becomes the start of the tween; bars that
        // were not there start at their target.
        QList<QList<BarSize>> from = target;
        if (animate) {
            for (int g = 0; g < from.size() && g < m_to.size(); ++g) {
                for (int j = 0; j < from[g].size() && j < m_to[g].size(); ++j) {
                    // Must be read before m_from and m_to are replaced below. A bar going from 40
                    // to 80 that is interrupted halfway starts its next run at 60, without a jump.
                    // Bars are matched by position, not by label.
                    from[g][j] = shown(g, j);
                }
            }
        }
        m_from = from;
        m_to = target;
        if (animate && m_from != m_to) {
            m_tween.stop();
            m_tween.start();
        } else {
            // shown() treats a tween that is not running as finished, so stopping it puts the bars
            // at m_to.
            m_tween.stop();
            m_tween.setCurrentTime(kBarAnimationMs);
        }
        update();
    }

    chart::GroupedBarFit currentFit() const {
        const auto& d = m_chart->m_data;
        // Uses the chart's width, not the strip's, because relayout derives the strip's width from
        // this fit. Dividing by the factor gives logical units: 900 pixels at factor 1.5 are 600.
        const qreal width = m_chart->width() / DisplayScale::factor();
        return chart::fitGroupedBars(width, int(d.buckets.size()), d.minGroupWidth, d.barWidth);
    }

    BarSize shown(int g, int j) const {
        const qreal t =
            m_tween.state() == QAbstractAnimation::Running ? m_tween.currentValue().toReal() : 1.0;
        // value() tolerates indexes outside the lists: a bar without a start uses its target, and
        // one without a target has size zero.
        const BarSize a = m_from.value(g).value(j, m_to.value(g).value(j));
        const BarSize b = m_to.value(g).value(j);
        return {a.height + (b.height - a.height) * t, a.width + (b.width - a.width) * t};
    }

    // Drops the shaped labels of texts the buckets no longer hold.
    void keepLabelsOfBuckets() {
        // Runs once the new data is stored. Texts found in both the old and the new buckets keep
        // their shaped lines, so a change of values alone shapes nothing again.
        QSet<QString> labels;
        QSet<QString> sublabels;
        for (const ChartBucket& b : m_chart->m_data.buckets) {
            labels.insert(b.label);
            if (b.sublabel)
                sublabels.insert(sublabelKey(b));
        }
        for (auto it = m_labels.begin(); it != m_labels.end();)
            it = labels.contains(it.key()) ? std::next(it) : m_labels.erase(it);
        for (auto it = m_sublabels.begin(); it != m_sublabels.end();)
            it = sublabels.contains(it.key()) ? std::next(it) : m_sublabels.erase(it);
    }

    int shapeCount() const { return m_shapes; }

protected:
    bool event(QEvent* event) override {
        if (changesText(event))
            forgetLabels();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override {
        const auto& d = m_chart->m_data;
        const chart::GroupedBarFit fit = currentFit();
        // Checked at each paint besides the events, since a line shaped at another factor would
        // have the wrong size. It comes before any label is fetched below.
        if (m_shapedAt != DisplayScale::factor())
            forgetLabels();
        m_shapedAt = DisplayScale::factor();
        const QRectF area(event->rect());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const PaintDirection dir(this);
        const QRectF row(0, 0, width(), height());
        const bool sub = m_chart->hasSublabels();
        const qreal groupW = dp(fit.groupWidth);
        const qreal gap = dp(chart::kBarGroupGap);
        const qreal barArea = dp(d.height);
        // At least 1, so the modulo for the colour has a valid divisor. With more values than
        // series the colours repeat from the first.
        const int seriesCount = std::max<int>(1, int(d.series.size()));
        const TextStyle label = AppText::mono(10).withWeight(700).withColor(T::muted);
        const TextStyle sublabel = AppText::sans(10.5).withWeight(800);
        for (int g = 0; g < d.buckets.size(); ++g) {
            const auto& bucket = d.buckets[g];
            const qreal offset = g * (groupW + gap);
            const QRectF group = dir.atStart(dir.afterStart(row, offset), groupW);
            // Bars and labels keep inside their group's column.
            if (!group.intersects(area))
                continue;
            // Bars as one centred block standing on the bar area's bottom.
            const int k = int(bucket.values.size());
            // Summed from the sizes shown now, so the block stays centred while widths are
            // changing. k bars have k - 1 gaps: three bars of 14 take 42 plus two gaps.
            qreal blockW = 0;
            for (int j = 0; j < k; ++j) {
                blockW += dp(shown(g, j).width) + (j > 0 ? dp(chart::kBarGap) : 0);
            }
            qreal cursor = group.center().x() - blockW / 2;
            const qreal base = barArea;
            // jj is the place counted from the left and j the series that stands there. With three
            // values in right-to-left, places 0, 1 and 2 hold series 2, 1 and 0, while the cursor
            // still moves right.
            for (int jj = 0; jj < k; ++jj) {
                // In the right-to-left interface the first series stands at the right.
                const int j = dir.rtl() ? k - 1 - jj : jj;
                const BarSize s = shown(g, j);
                // y grows downwards, so the top is the base less the height: at scale 1, a base of
                // 130 and a height of 40 put it at 90.
                const QRectF bar(cursor, base - dp(s.height), dp(s.width), dp(s.height));
                const QColor color =
                    d.series.isEmpty() ? T::brand : d.series[j % seriesCount].color;
                p.fillPath(barPath(bar), color);
                cursor += dp(s.width) + dp(chart::kBarGap);
            }
            const qreal labelTop = barArea + dp(kLabelGap);
            chart::detail::paintLineIn(p, shaped(m_labels, bucket.label, label, false),
                                       QRectF(group.left(), labelTop, groupW, dp(kLineHeight)));
            // One bucket with a sublabel reserves the second line for the whole strip, but buckets
            // without one leave it blank.
            if (sub && bucket.sublabel) {
                chart::detail::paintLineIn(
                    p,
                    shaped(m_sublabels, sublabelKey(bucket), *bucket.sublabel,
                           sublabel.withColor(bucket.sublabelColor.value_or(T::muted)), true),
                    QRectF(group.left(), labelTop + dp(kLineHeight), groupW, dp(kLineHeight)));
            }
        }
    }

private:
    void forgetLabels() {
        m_labels.clear();
        m_sublabels.clear();
    }

    // `text`, `style` and `rtl` matter only when the key is new, so the key must cover whatever
    // differs between calls on the same hash. The reference points into the hash and must be used
    // before the next insertion, which may move the entries.
    const ShapedText& shaped(QHash<QString, ShapedText>& kept, const QString& key,
                             const QString& text, const TextStyle& style, bool rtl) {
        auto it = kept.find(key);
        if (it == kept.end()) {
            it = kept.insert(key, chart::detail::shapeLine(text, style, rtl));
            ++m_shapes;
        }
        return *it;
    }
    // The text alone is enough as a key here, because the group labels share one style and
    // direction.
    const ShapedText& shaped(QHash<QString, ShapedText>& kept, const QString& text,
                             const TextStyle& style, bool rtl) {
        return shaped(kept, text, text, style, rtl);
    }

    // Needed besides the Qt parent, which becomes the scroll area's viewport once setWidget takes
    // the strip.
    GroupedBarChart* m_chart;
    // The labels by text, the sublabels by text and colour, shaped at the
    // display scale `m_shapedAt`.
    QHash<QString, ShapedText> m_labels;
    QHash<QString, ShapedText> m_sublabels;
    qreal m_shapedAt = 0;
    // A running total: dropping labels does not reset it.
    int m_shapes = 0;
    QVariantAnimation m_tween;
    // Start and target of the tween in logical units, the outer list by bucket and the inner by
    // value.
    QList<QList<BarSize>> m_from;
    QList<QList<BarSize>> m_to;

    // Lets retarget see that no size changed and leave the tween stopped.
    friend bool operator==(const BarSize& a, const BarSize& b) {
        return a.height == b.height && a.width == b.width;
    }
};

GroupedBarChart::GroupedBarChart(Data data, QWidget* parent)
    : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("groupedBarChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    m_scroll->setObjectName(QStringLiteral("groupedBarChartScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // relayout sizes the strip itself, because it must be able to grow wider than the viewport for
    // scrolling.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_strip = new BarStrip(this);
    m_strip->setObjectName(QStringLiteral("groupedBarStrip"));
    m_scroll->setWidget(m_strip);
    // setWidget turns the fill on; the chart lies on its card's colour.
    m_strip->setAutoFillBackground(false);
    // Sizes the first bars without a tween. resizeEvent computes them again when the chart gets
    // its width from a layout.
    static_cast<BarStrip*>(m_strip)->retarget(false);
    relayout();
}

void GroupedBarChart::setData(Data data) {
    // A chart that is not visible takes the new sizes without a tween.
    const bool animate = isVisible();
    // Compared before the move below overwrites the old text. An unchanged text keeps its shaped
    // line.
    if (data.emptyText != m_data.emptyText)
        m_emptyShape.reset();
    m_data = std::move(data);
    updateGeometry();
    relayout();
    auto* strip = static_cast<BarStrip*>(m_strip);
    strip->keepLabelsOfBuckets();
    strip->retarget(animate);
    update();
}

int GroupedBarChart::shapeCount() const {
    return static_cast<BarStrip*>(m_strip)->shapeCount() + m_emptyShapes;
}

bool GroupedBarChart::event(QEvent* event) {
    if (changesText(event))
        m_emptyShape.reset();
    return QWidget::event(event);
}

bool GroupedBarChart::hasSublabels() const {
    return std::any_of(m_data.buckets.begin(), m_data.buckets.end(),
                       [](const ChartBucket& b) { return b.sublabel.has_value(); });
}

qreal GroupedBarChart::logicalHeight() const {
    return chart::groupedBarChartHeight(m_data.height, !m_data.buckets.isEmpty() && hasSublabels());
}

bool GroupedBarChart::scrolls() const {
    return static_cast<BarStrip*>(m_strip)->currentFit().scrolls;
}

QSize GroupedBarChart::sizeHint() const {
    return {dpi(360), dpi(logicalHeight())};
}

QSize GroupedBarChart::minimumSizeHint() const {
    return {0, dpi(logicalHeight())};
}

void GroupedBarChart::resizeEvent(QResizeEvent*) {
    relayout();
    // The width of a bar depends on the chart's width, so the targets are computed again. No tween
    // here, so the bars keep up with the edge being dragged.
    static_cast<BarStrip*>(m_strip)->retarget(false);
}

void GroupedBarChart::relayout() {
    // Comes first because the inner rectangle below is cut from rect(). The height depends on data
    // and scale, not on the width, so the call from resizeEvent settles instead of looping.
    setFixedHeight(dpi(logicalHeight()));
    const bool empty = m_data.buckets.isEmpty();
    m_scroll->setVisible(!empty);
    if (empty) {
        return;
    }
    const chart::GroupedBarFit fit = static_cast<BarStrip*>(m_strip)->currentFit();
    const QRect inner = rect().adjusted(dpi(chart::kBarInsetLeft), dpi(chart::kBarInsetTop),
                                        -dpi(chart::kBarInsetRight), 0);
    m_scroll->setGeometry(inner);
    // With the default height of 130 this is 154 logical pixels, or 170 when any bucket has a
    // sublabel.
    const int stripH =
        dpi(m_data.height + kLabelGap + kLineHeight + (hasSublabels() ? kLineHeight : 0));
    // Fills at least the visible width. Rounding up keeps a fraction of the last group from being
    // cut: 600.2 becomes 601.
    m_strip->resize(std::max(inner.width(), int(std::ceil(dp(fit.stripWidth)))), stripH);
}

void GroupedBarChart::paintEvent(QPaintEvent*) {
    if (!m_data.buckets.isEmpty()) {
        return;
    }
    // Text and direction are not compared here, since setData and event() already reset the line
    // when those change.
    if (!m_emptyShape || m_emptyShapedAt != DisplayScale::factor()) {
        m_emptyShape =
            chart::detail::shapeLine(m_data.emptyText, AppText::sans(13).withColor(T::muted),
                                     layoutDirection() == Qt::RightToLeft);
        m_emptyShapedAt = DisplayScale::factor();
        ++m_emptyShapes;
    }
    QPainter p(this);
    chart::detail::paintLine(p, *m_emptyShape, chart::detail::Align::center,
                             QRectF(rect()).center());
}

ChartLegend::ChartLegend(QList<ChartSeries> series, QWidget* parent)
    : QWidget(parent), m_series(std::move(series)) {
    setObjectName(QStringLiteral("chartLegend"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapping makes the height depend on the width, so layouts have to ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChartLegend::setSeries(QList<ChartSeries> series) {
    if (series == m_series)
        return;
    m_series = std::move(series);
    m_shaped.clear();
    updateGeometry();
    update();
}

bool ChartLegend::event(QEvent* event) {
    if (changesText(event))
        m_shaped.clear();
    return QWidget::event(event);
}

// Shapes on demand, from a const method with mutable members, because layouts ask for the height
// before anything is painted. An empty list stands for not shaped yet; once filled, it follows the
// order of m_series.
const QList<ShapedText>& ChartLegend::shapedLabels() const {
    if (m_shapedAt != DisplayScale::factor())
        m_shaped.clear();
    if (m_shaped.isEmpty() && !m_series.isEmpty()) {
        const TextStyle style = AppText::sans(12).withColor(T::muted);
        for (const ChartSeries& s : m_series)
            m_shaped.append(chart::detail::shapeLine(s.label, style, true));
        m_shapedAt = DisplayScale::factor();
        m_shapes += static_cast<int>(m_series.size());
    }
    return m_shaped;
}

// Both measuring and painting go through here, so the height reported to the layout matches the
// rows that get painted.
QList<ChartLegend::Entry> ChartLegend::place(qreal width, qreal* height) const {
    const QList<ShapedText>& labels = shapedLabels();
    const qreal inset = dp(18);
    const qreal avail = std::max<qreal>(0, width - 2 * inset);
    const qreal swatch = dp(9);
    const qreal gap = dp(6);
    const qreal spacing = dp(16);
    const qreal lineGap = dp(6);
    const PaintDirection dir(this);
    const QRectF row = QRectF(0, 0, width, 0).adjusted(inset, 0, -inset, 0);
    QList<Entry> out;
    qreal x = 0;
    qreal y = 0;
    qreal rowH = 0;
    for (const ShapedText& label : labels) {
        const QSizeF text = label.size();
        const qreal w = swatch + gap + text.width();
        const qreal h = std::max(swatch, text.height());
        // An entry too wide for the row still stays when it is the first, since a new row would
        // not help it. At scale 1 with 264 available and labels of 100, each entry takes 115: the
        // second ends at 246 and fits, the third would end at 377 and wraps.
        if (x > 0 && x + w > avail) {
            x = 0;
            y += rowH + lineGap;
            rowH = 0;
        }
        // The swatch at the entry's start edge, the label after it.
        auto run = dir.from(row, x);
        Entry e;
        // The order of the two takes matters: the first uses up the swatch and the gap, so the
        // second begins where the label belongs.
        const qreal swatchX = run.take(swatch, 0, gap).left();
        const qreal labelX = run.take(text.width(), 0).left();
        // Swatch and label are centred on each other: a swatch of 9 beside text 15 high sits 3
        // lower than the text's top.
        e.swatch = QRectF(swatchX, y + (h - swatch) / 2, swatch, swatch);
        e.label = QRectF(labelX, y + (h - text.height()) / 2, text.width(), text.height());
        out << e;
        x += w + spacing;
        rowH = std::max(rowH, h);
    }
    // y covers only the finished rows, so the last row's height is added. The 14 below is kept
    // even for an empty legend.
    if (height) {
        *height = (m_series.isEmpty() ? 0 : y + rowH) + dp(14);
    }
    return out;
}

int ChartLegend::heightForWidth(int width) const {
    qreal h = 0;
    place(width, &h);
    return int(std::ceil(h));
}

QSize ChartLegend::sizeHint() const {
    return {dpi(360), heightForWidth(dpi(360))};
}

void ChartLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<Entry> entries = place(width(), nullptr);
    const QList<ShapedText>& labels = shapedLabels();
    // Entries, shaped labels and series share one index, because place() adds one entry per label
    // without skipping.
    for (int i = 0; i < entries.size(); ++i) {
        QPainterPath path;
        path.addRoundedRect(entries[i].swatch, dp(3), dp(3));
        p.fillPath(path, m_series[i].color);
        chart::detail::paintLine(p, labels[i], chart::detail::Align::start,
                                 QPointF(entries[i].label.left(), entries[i].label.center().y()));
    }
}

}  // namespace velora
