#pragma once

#include "features/inventory/application/damaged_page_view.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velora {

class DamagedTableModel;
class PageFilterSelect;
class PageSearchField;
class PageTable;
class ProviderContainer;

// The damaged page: the waste log with its loss figures, the report of a
// damaged, expired or recalled batch, the review of pending reports by a
// second person, the return to the supplier and the losses report. It lays
// out the damaged view and forwards input; it writes nothing itself.
//
// Keys: the search takes the focus on entry; in the table, arrows move the
// current row and Enter reviews it when it can be reviewed.
class DamagedPage : public QWidget {
    Q_OBJECT
public:
    explicit DamagedPage(ProviderContainer& container, QWidget* parent = nullptr);

    DamagedPageViewHolder& holder() const { return *m_holder; }
    PageTable* table() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show(const DamagedView& view);
    void showHero(const DamagedView& view);
    void showNotice(const DamagedView& view);
    void showStats(const QList<DamagedStat>& stats);
    void showTable(const DamagedView& view);
    void openLosses();
    void reviewRow(int row);

    ProviderContainer& m_container;
    DamagedPageViewHolder* m_holder;
    std::optional<DamagedView> m_shown;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_notice;
    QVBoxLayout* m_stats;
    PageSearchField* m_search;
    PageFilterSelect* m_status;
    PageFilterSelect* m_reason;
    QVBoxLayout* m_empty;
    PageTable* m_table;
    DamagedTableModel* m_model;
    bool m_focused = false;
};

// The losses dialog of the listed records: the loss by reason and the
// alerts, and the way to the losses report.
void showLossesDialog(QWidget* context, ProviderContainer& container,
                      const QList<WasteRecord>& records, std::int64_t lossValue);

}  // namespace velora
