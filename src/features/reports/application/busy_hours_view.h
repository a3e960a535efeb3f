#pragma once

#include "core/providers/state_holder.h"
#include "domain/reports/busy_hours.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velora {

class ProviderContainer;

// What the heat map shades and the bars measure.
enum class BusyMetric { bills, revenue };

// A (weekday row, hour position) of the heat map.
using BusySpot = std::pair<int, int>;

struct BusyCellView {
    bool hatched = false;  // no bills: drawn hatched, never selected
    double shade = 0;      // the metric against the peak, 0..1
    bool dot = false;      // at least 14 bills per staff member
    friend bool operator==(const BusyCellView&, const BusyCellView&) = default;
};

struct BusyFigure {
    QString label;
    QString value;
    QString unit;
    friend bool operator==(const BusyFigure&, const BusyFigure&) = default;
};

struct BusyBar {
    QString label;
    double length = 0;     // against the card's largest, 0..1
    bool largest = false;  // equal to the largest (above 0): the accent colour
    QString figure;
    friend bool operator==(const BusyBar&, const BusyBar&) = default;
};

// Everything the busy hours page shows.
struct BusyHoursView {
    enum class Stage { loading, empty, failed, map };
    Stage stage = Stage::loading;
    BusyMetric metric = BusyMetric::bills;
    QString title;  // "متوسط آخر " + weeks + " أسابيع"
    QStringList hourLabels;
    QList<QList<BusyCellView>> cells;  // seven rows, Saturday first
    BusySpot peak{0, 0};
    BusySpot shown{0, 0};  // the selection, else the peak
    QList<BusyFigure> detail;
    std::optional<QString> banner;
    QList<BusyBar> hourBars;
    QList<BusyBar> dayBars;
    friend bool operator==(const BusyHoursView&, const BusyHoursView&) = default;
};

struct BusyHoursInput {
    BusyMetric metric = BusyMetric::bills;
    std::optional<BusySpot> selected;
};

namespace busy_hours_view {

// "السبت" … "الجمعة", and the phone's short forms سبت … جمع.
QString dayName(int row);
QString shortDayName(int row);
// Bills, staff and bills per staff with at most one decimal: "3", "2.5".
QString oneDecimal(double value);
// The metric value of a cell.
double valueOf(const BusyCell& cell, BusyMetric metric);
// The largest value, Saturday first and the earliest hour on a tie; the first
// cell when all are 0.
BusySpot peakOf(const BusyHours& hours, BusyMetric metric);

BusyHoursView of(const std::optional<BusyHours>& hours, bool failed, const BusyHoursInput& input);

// The next filled cell from `from` for an arrow on the grid as laid out:
// `across` steps along the reading order of the grid (+1 forwards), `down`
// along its columns; the wide grid has the hours across, the phone grid the
// weekdays. Hatched cells are skipped; none when there is none that way.
std::optional<BusySpot> step(const BusyHoursView& view, BusySpot from, int across, int down,
                             bool phone);

}  // namespace busy_hours_view

// The busy hours page's state: it listens to the busy hours, keeps the
// metric and the selection, and recomputes the view.
class BusyHoursViewHolder : public StateHolder<BusyHoursView> {
    Q_OBJECT
public:
    explicit BusyHoursViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setMetric(BusyMetric metric);
    // Selects a filled cell; a hatched or missing one is ignored.
    void select(BusySpot spot);

private:
    void refresh();

    ProviderContainer& m_container;
    BusyHoursInput m_input;
    std::optional<BusyHours> m_last;
};

}  // namespace velora
