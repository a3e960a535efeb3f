#pragma once

#include "features/inventory/application/expiry_page_view.h"

#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace velora {

class ExpiryTableModel;
class PageButton;
class PageChip;
class PageSearchField;
class PageTable;
class ProviderContainer;

// The expiry page: the batches of the active warehouse by expiry with the
// figures over the whole list, a card per band that filters the table, a
// search a scan fills, and the return of expiring goods to their supplier.
// It lays out the expiry view and forwards input; it writes nothing itself.
//
// Keys: the search field takes the focus on entry; digits 1 to 4 (outside
// the field) pick the bands in their order, again to clear.
class ExpiryPage : public QWidget {
    Q_OBJECT
public:
    explicit ExpiryPage(ProviderContainer& container, QWidget* parent = nullptr);

    ExpiryPageViewHolder& holder() const { return *m_holder; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void show(const ExpiryView& view);
    void showHero(const ExpiryView& view);
    void showNote(const std::optional<ExpiryNote>& note);
    void showStats(const QList<ExpiryStat>& stats);
    void showBands(const QList<ExpiryBandCard>& bands);
    void showTable(const ExpiryView& view);

    ProviderContainer& m_container;
    ExpiryPageViewHolder* m_holder;
    std::optional<ExpiryView> m_shown;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_note;
    QVBoxLayout* m_stats;
    QWidget* m_bandBox;
    QGridLayout* m_bands;
    int m_bandColumns = 0;
    PageSearchField* m_search;
    PageChip* m_clearChip;
    QVBoxLayout* m_empty;
    QWidget* m_loading;
    PageTable* m_table;
    ExpiryTableModel* m_model;
    bool m_focused = false;
};

}  // namespace velora
