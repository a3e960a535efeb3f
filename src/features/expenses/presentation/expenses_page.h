#pragma once

#include "features/expenses/application/expenses_view.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velora {

class PageBody;
class PageSearchField;
class PageTable;
class PageTableModel;
class ProviderContainer;

// The expenses page: today's and the window's figures, the search and the
// category chips, and the list of expenses and their reversals. It lays out
// the expenses view, opens the three dialogs and hands what they return to
// the view; it writes nothing itself.
class ExpensesPage : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesPage(ProviderContainer& container, QWidget* parent = nullptr);

    ExpensesViewHolder& holder() const { return *m_holder; }

private:
    void show(const ExpensesView& view);
    void showHero(bool recordEnabled);
    void showStats(const QList<ExpenseStatView>& stats);
    void showError(const std::optional<QString>& error);
    void showChips(const QList<ExpenseChipView>& chips);
    void showList(const ExpensesView& view);
    void chainTabs();
    void startRecord();
    void startReverse(const QString& entryId);

    ProviderContainer& m_container;
    ExpensesViewHolder* m_holder;
    std::optional<ExpensesView> m_shown;
    PageBody* m_body;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_stats;
    QVBoxLayout* m_error;
    PageSearchField* m_search;
    QVBoxLayout* m_chips;
    QVBoxLayout* m_empty;
    PageTable* m_table;
    PageTableModel* m_model;
    QStringList m_rowIds;
    QWidget* m_stamps;
    QHash<QString, QWidget*> m_pills;
};

}  // namespace velora
