/*
 * Turns the averaged weekday-by-hour grid into a heat map with its peak, the detail of one
 * selected cell, a staffing banner and bars per hour and per day. In the map stage of() builds the
 * cells first, because the choice of the shown cell depends on which of them are hatched. step()
 * works on a finished view and finds the next cell to move to. The holder keeps the metric, the
 * selection and the last hours read, and runs of() again on each change.
 */
#include "features/reports/application/busy_hours_view.h"

#include "core/providers/provider_container.h"
#include "data/reports/reports_providers.h"
#include "domain/common/iqd.h"

#include <algorithm>
#include <cmath>

namespace velora {

namespace busy_hours_view {

namespace {

// The bounds come before the cell is read, because a spot may stem from a grid that had more
// hours.
bool busyViewFilled(const BusyHoursView& view, BusySpot spot) {
    return spot.first >= 0 && spot.first < view.cells.size() && spot.second >= 0 &&
           spot.second < view.cells[spot.first].size() &&
           !view.cells[spot.first][spot.second].hatched;
}

// Lengths are relative to the largest value: 2 and 4 give 0.5 and 1. `labels` needs an entry for
// each value. The small tolerance lets sums that differ only by floating-point rounding share the
// mark as largest. Revenue is shown in thousands, so 12400 becomes 12k.
QList<BusyBar> busyViewBars(const QStringList& labels, const QList<double>& values,
                            BusyMetric metric) {
    double largest = 0;
    for (const double v : values)
        largest = std::max(largest, v);
    QList<BusyBar> bars;
    for (int i = 0; i < values.size(); ++i) {
        const double v = values[i];
        BusyBar bar;
        bar.label = labels[i];
        bar.length = largest > 0 ? std::clamp(v / largest, 0.0, 1.0) : 0.0;
        bar.largest = largest > 0 && std::abs(v - largest) <= largest * 1e-12;
        bar.figure = metric == BusyMetric::bills
                         ? Iqd::format(std::llround(v))
                         : Iqd::format(std::llround(v / 1000.0)) + QLatin1Char('k');
        bars.append(bar);
    }
    return bars;
}

}  // namespace

// Row 0 is Saturday and row 6 Friday; another row gives an empty string.
QString dayName(int row) {
    static const QStringList names{QStringLiteral("السبت"),    QStringLiteral("الأحد"),
                                   QStringLiteral("الاثنين"),  QStringLiteral("الثلاثاء"),
                                   QStringLiteral("الأربعاء"), QStringLiteral("الخميس"),
                                   QStringLiteral("الجمعة")};
    return row >= 0 && row < names.size() ? names[row] : QString();
}

// Drops the leading article, then keeps at most three letters, so الخميس becomes خمي and الأحد
// becomes أحد.
QString shortDayName(int row) {
    QString name = dayName(row);
    if (name.startsWith(QStringLiteral("ال")))
        name = name.mid(2);
    return name.size() > 3 ? name.left(3) : name;
}

// Rounds to tenths first and then decides on the decimal: 2.96 becomes 30 tenths and shows as 3,
// while 2.34 shows as 2.3.
QString oneDecimal(double value) {
    const long long tenths = std::llround(value * 10.0);
    if (tenths % 10 == 0)
        return Iqd::format(tenths / 10);
    return QString::number(static_cast<double>(tenths) / 10.0, 'f', 1);
}

double valueOf(const BusyCell& cell, BusyMetric metric) {
    return metric == BusyMetric::bills ? cell.bills : cell.revenue;
}

// Only a strictly greater value replaces the best, so among equals the earliest day wins, then the
// earliest hour. A grid without cells gives {0, 0}.
BusySpot peakOf(const BusyHours& hours, BusyMetric metric) {
    BusySpot peak{0, 0};
    double best = 0;
    bool found = false;
    for (int row = 0; row < hours.cells().size(); ++row) {
        for (int h = 0; h < hours.cells()[row].size(); ++h) {
            const double v = valueOf(hours.cell(row, h), metric);
            if (!found || v > best) {
                found = true;
                best = v;
                peak = {row, h};
            }
        }
    }
    return peak;
}

BusyHoursView of(const std::optional<BusyHours>& hours, bool failed, const BusyHoursInput& input) {
    BusyHoursView v;
    v.metric = input.metric;
    // A failure counts only when there are no hours to show. These early returns leave the cells
    // empty, which step() and select() rely on to do nothing.
    if (!hours) {
        v.stage = failed ? BusyHoursView::Stage::failed : BusyHoursView::Stage::loading;
        return v;
    }
    if (hours->isEmpty()) {
        v.stage = BusyHoursView::Stage::empty;
        return v;
    }
    v.stage = BusyHoursView::Stage::map;
    v.title =
        QStringLiteral("متوسط آخر ") + QString::number(hours->weeks()) + QStringLiteral(" أسابيع");
    for (const int hour : hours->hours())
        v.hourLabels.append(busyHourLabel(hour));

    v.peak = peakOf(*hours, input.metric);
    const double peakValue = valueOf(hours->cell(v.peak.first, v.peak.second), input.metric);
    const QList<std::pair<int, int>> shortStaffed = hours->shortStaffed();
    const int columns = static_cast<int>(hours->hours().size());
    for (int row = 0; row < 7; ++row) {
        QList<BusyCellView> cells;
        for (int h = 0; h < columns; ++h) {
            const BusyCell& cell = hours->cell(row, h);
            BusyCellView c;
            // Hatching depends on bills under both metrics, so switching to revenue doesn't change
            // which cells can be selected.
            c.hatched = cell.bills == 0;
            // With a peak of 8, a cell of 6 gets the shade 0.75. A peak of 0 would divide by zero,
            // so the shades are then 0.
            c.shade =
                peakValue > 0 ? std::clamp(valueOf(cell, input.metric) / peakValue, 0.0, 1.0) : 0.0;
            c.dot = shortStaffed.contains(std::pair<int, int>(row, h));
            cells.append(c);
        }
        v.cells.append(cells);
    }

    // The selection, unless an update took its place away or emptied it.
    v.shown = input.selected && busyViewFilled(v, *input.selected) ? *input.selected : v.peak;
    // The second part of a spot is a column index, not an hour of the day; hourLabels turns it
    // into the text.
    const BusyCell& shown = hours->cell(v.shown.first, v.shown.second);
    QString staff = QStringLiteral("—");
    // The bills per employee are dereferenced only when there is staff; otherwise the dash stays.
    if (shown.staff > 0) {
        staff = oneDecimal(shown.staff) + QStringLiteral(" · ") +
                oneDecimal(*shown.billsPerStaff()) + QStringLiteral(" فاتورة لكل موظف");
    }
    v.detail = {
        {QStringLiteral("الوقت"),
         dayName(v.shown.first) + QStringLiteral(" · ") + v.hourLabels[v.shown.second], QString()},
        {QStringLiteral("الفواتير بالساعة"), oneDecimal(shown.bills), QString()},
        {QStringLiteral("الإيراد بالساعة"), Iqd::format(std::llround(shown.revenue)),
         QStringLiteral("د.ع")},
        {QStringLiteral("الموظفون في الجلسة"), staff, QString()}};

    if (!shortStaffed.isEmpty()) {
        const auto count = static_cast<std::int64_t>(shortStaffed.size());
        QString banner = Iqd::format(count) + QLatin1Char(' ') +
                         (count == 1 ? QStringLiteral("ساعة") : QStringLiteral("ساعات")) +
                         QStringLiteral(" أسبوعياً تحتاج موظفاً إضافياً");
        if (const auto day = hours->mostShortDay())
            banner += QStringLiteral("، أغلبها ") + dayName(*day);
        v.banner = banner;
    }

    // An hour's bar is the mean over the seven weekdays, a day's bar the sum over its hours. If
    // each cell held 3 in a grid of ten columns, the hour bars would be 3 and the day bars 30.
    QList<double> byHour;
    for (int h = 0; h < columns; ++h) {
        double sum = 0;
        for (int row = 0; row < 7; ++row)
            sum += valueOf(hours->cell(row, h), input.metric);
        byHour.append(sum / 7.0);
    }
    QList<double> byDay;
    QStringList days;
    for (int row = 0; row < 7; ++row) {
        double sum = 0;
        for (int h = 0; h < columns; ++h)
            sum += valueOf(hours->cell(row, h), input.metric);
        byDay.append(sum);
        days.append(dayName(row));
    }
    v.hourBars = busyViewBars(v.hourLabels, byHour, input.metric);
    v.dayBars = busyViewBars(days, byDay, input.metric);
    return v;
}

// Moving across treats the grid as one long line and so wraps: in a wide grid of ten hours, one
// step from row 1, column 9 goes from index 19 to 20, which is row 2, column 0. Moving down stays
// in its column. Both skip hatched cells and give nothing at the edge, and `across` wins when both
// are set.
std::optional<BusySpot> step(const BusyHoursView& view, BusySpot from, int across, int down,
                             bool phone) {
    if (view.cells.isEmpty())
        return std::nullopt;
    const int hours = static_cast<int>(view.cells.front().size());
    // The grid as laid out: wide, weekdays down and hours across; phone, the
    // other way round.
    const int rows = phone ? hours : 7;
    const int columns = phone ? 7 : hours;
    // Turns a laid-out place back into day and hour, the order in which the cells are stored
    // whatever the layout.
    auto spotAt = [phone](int r, int c) { return phone ? BusySpot{c, r} : BusySpot{r, c}; };
    int r = phone ? from.second : from.first;
    int c = phone ? from.first : from.second;
    if (across != 0) {
        int index = r * columns + c;
        for (index += across; index >= 0 && index < rows * columns; index += across) {
            const BusySpot spot = spotAt(index / columns, index % columns);
            if (busyViewFilled(view, spot))
                return spot;
        }
        return std::nullopt;
    }
    // The test of `down` ends the loop when there is no movement; without it r would never change
    // and an unfilled cell would be tested forever.
    for (r += down; down != 0 && r >= 0 && r < rows; r += down) {
        const BusySpot spot = spotAt(r, c);
        if (busyViewFilled(view, spot))
            return spot;
    }
    return std::nullopt;
}

}  // namespace busy_hours_view

BusyHoursViewHolder::BusyHoursViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<BusyHoursView>(BusyHoursView{}, parent), m_container(container) {
    container.listen(busyHoursProvider, this, [this](const auto&) { refresh(); });
    refresh();
}

void BusyHoursViewHolder::refresh() {
    const auto value = m_container.read(busyHoursProvider);
    // The last hours outlive a read without a value, so a later error leaves the map in place.
    if (const auto* hours = value.valueOrNull())
        m_last = *hours;
    BusyHoursView next = busy_hours_view::of(m_last, !m_last && value.hasError(), m_input);
    // A selection that an update took away (fewer hours, or no bills left
    // there) gives way to the peak for good.
    if (m_input.selected && next.stage == BusyHoursView::Stage::map &&
        next.shown != *m_input.selected)
        m_input.selected.reset();
    // The view is moved away only after the comparison above has read it. It needs no rebuilding
    // when the selection is dropped, as of() has already fallen back to the peak.
    setState(std::move(next));
}

void BusyHoursViewHolder::setMetric(BusyMetric metric) {
    m_input.metric = metric;
    refresh();
}

// Checked against the published view, so before a map exists each spot is refused. Selecting the
// peak itself pins that cell, even if the peak later moves elsewhere.
void BusyHoursViewHolder::select(BusySpot spot) {
    const BusyHoursView& v = state();
    if (spot.first < 0 || spot.first >= v.cells.size() || spot.second < 0 ||
        spot.second >= v.cells[spot.first].size() || v.cells[spot.first][spot.second].hatched)
        return;
    m_input.selected = spot;
    refresh();
}

}  // namespace velora
