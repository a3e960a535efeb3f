#pragma once

#include "features/purchasing/application/purchase_returns_page_view.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velora {

class PageBody;
class PosLayoutScope;
class PageSearchField;
class PageTable;
class ProviderContainer;
class PurchaseReturnsTableModel;

// The supplier returns page: the four figures over the returns that stand,
// the strips of the last outcome, a search over the list, and a table whose
// rows open each return's document dialog. "إرجاع جديد" (orange in the
// header, the floating button on a phone) and a scanned code open the
// new-return dialog. It lays out its view and forwards input.
//
// Keys: the search has the focus on entry; Down moves into the table, where
// arrows pick a return and Enter opens it.
class PurchaseReturnsPage : public QWidget {
    Q_OBJECT
public:
    // `runner` stands in for runPurchaseReturn in tests.
    explicit PurchaseReturnsPage(ProviderContainer& container,
                                 PurchaseReturnsPageViewHolder::Runner runner = {},
                                 QWidget* parent = nullptr);

    PurchaseReturnsPageViewHolder& holder() const { return *m_holder; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void show(const PurchaseReturnsPageView& view);
    void showHero(const PurchaseReturnsPageView& view);
    void showStats(const QList<PurchaseReturnsStat>& stats);
    void showStrips(const PurchaseReturnsPageView& view);
    void showTable(const PurchaseReturnsPageView& view);
    void open(int row);
    bool phone() const;
    void followForm();

    ProviderContainer& m_container;
    PurchaseReturnsPageViewHolder* m_holder;
    std::optional<PurchaseReturnsPageView> m_shown;
    bool m_shownPhone = false;
    PageBody* m_body;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_stats;
    QVBoxLayout* m_strips;
    PageSearchField* m_search;
    QVBoxLayout* m_empty;
    PageTable* m_table;
    PurchaseReturnsTableModel* m_model;
    bool m_focused = false;
    QPointer<PosLayoutScope> m_scope;
};

}  // namespace velora
