#pragma once

#include "features/reports/application/busy_hours_view.h"
#include "kit/layout/pos_layout.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velora {

class BusyHeatMap;
class LayoutWatch;
class PageTabs;
class ProviderContainer;

// The busy hours page: the weekday-by-hour heat map of the last eight weeks
// by bills or takings, the hour in detail, the short-staffed banner and the
// two bar cards. It lays out the busy hours view and forwards the tabs and
// the grid's selection to it; it changes nothing itself.
class BusyHoursPage : public QWidget {
    Q_OBJECT
public:
    explicit BusyHoursPage(ProviderContainer& container, QWidget* parent = nullptr);

    BusyHoursViewHolder& holder() const { return *m_holder; }
    BusyHeatMap* heatMap() const { return m_map; }

private:
    void show(const BusyHoursView& view);
    void showDetail(const BusyHoursView& view);
    void showBars(const BusyHoursView& view);
    void follow(const PosLayout& layout);

    ProviderContainer& m_container;
    BusyHoursViewHolder* m_holder;
    std::optional<BusyHoursView> m_shown;
    PageTabs* m_metric;
    QVBoxLayout* m_state;
    QWidget* m_mapCard;
    BusyHeatMap* m_map;
    QVBoxLayout* m_detail;
    QVBoxLayout* m_banner;
    QVBoxLayout* m_bars;
    QWidget* m_content;
    LayoutWatch* m_watch;
    PosLayout m_layout;
    std::optional<bool> m_phone;
};

}  // namespace velora
