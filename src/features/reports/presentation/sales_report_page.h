#pragma once

#include "features/reports/application/sales_report_view.h"
#include "kit/layout/pos_layout.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class LayoutWatch;
class PageBody;
class PageTabs;
class ProviderContainer;

// The sales report page: four headline figures, the bars of the chosen
// metric by day or week with the change against the previous period, the
// period's summary and the latest sales. It lays out the sales report view
// and forwards the tabs to it; it changes nothing itself.
class SalesReportPage : public QWidget {
    Q_OBJECT
public:
    explicit SalesReportPage(ProviderContainer& container, QWidget* parent = nullptr);

    SalesReportViewHolder& holder() const { return *m_holder; }

private:
    void show(const SalesReportView& view);
    void showChart(const SalesReportView& view);
    void showSummary(const SalesReportView& view);
    void showRecent(const SalesReportView& view);
    void follow(const PosLayout& layout);

    ProviderContainer& m_container;
    SalesReportViewHolder* m_holder;
    std::optional<SalesReportView> m_shown;
    PageBody* m_body;
    QVBoxLayout* m_stats;
    PageTabs* m_window;
    PageTabs* m_metric;
    PageTabs* m_grain;
    QVBoxLayout* m_chart;
    QBoxLayout* m_pair;
    QVBoxLayout* m_summary;
    QVBoxLayout* m_recent;
    LayoutWatch* m_watch;
    std::optional<bool> m_sideBySide;
};

}  // namespace velora
