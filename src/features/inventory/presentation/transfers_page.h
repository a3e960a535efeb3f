#pragma once

#include "features/inventory/application/transfers_view.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace velora {

class Button;
class CommitLineEdit;
class PageBody;
class PageCard;
class PageCardTitleBar;
class PageSearchField;
class PosLayoutScope;
class ProviderContainer;
class TextBlock;

// One line of the transfer draft: the batch, what is available, "نقل الكل",
// the stepper with its quantity field, the value and the remove button.
class TransferLineRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<std::optional<std::int64_t>(const QString&, const QString&)> commit;
        std::function<void(const QString&, int)> step;
        std::function<void(const QString&)> takeAll;
        std::function<void(const QString&)> drop;
    };
    explicit TransferLineRow(Actions actions, QWidget* parent = nullptr);

    void show(const TransferLineView& line, bool narrow);
    const QString& batchId() const { return m_line.batchId; }
    CommitLineEdit* field() const { return m_field; }
    QWidget* minus() const;
    QWidget* plus() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build(bool narrow);
    void fill();

    Actions m_actions;
    TransferLineView m_line;
    // What the parts show now; none right after they are built.
    std::optional<TransferLineView> m_filled;
    std::optional<bool> m_narrow;
    QBoxLayout* m_layout = nullptr;
    CommitLineEdit* m_field = nullptr;
    QWidget* m_fieldBox = nullptr;
    TextBlock* m_availability = nullptr;
    TextBlock* m_value = nullptr;
    // The value's box in the wide form, held at the value's size.
    QWidget* m_valueBox = nullptr;
    TextBlock* m_piece = nullptr;
    Button* m_takeAll = nullptr;
    Button* m_minus = nullptr;
    Button* m_plus = nullptr;
};

// The transfers page: the route of two warehouses, the search and its
// results, the draft lines with the footer that sends them, the transfers
// still in transit and the history. It lays out the transfers view and
// forwards input to it; it writes nothing itself.
class TransfersPage : public QWidget {
    Q_OBJECT
public:
    explicit TransfersPage(ProviderContainer& container, QWidget* parent = nullptr);

    TransfersViewHolder& holder() const { return *m_holder; }
    PageSearchField* search() const { return m_search; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void show(const TransfersView& view);
    void showRoute(const TransfersView& view);
    void showNotes(const TransfersView& view);
    void showResults(const TransfersView& view);
    void showLines(const TransfersView& view);
    void showTransit(const TransfersView& view);
    void showHistory(const TransfersView& view);
    void showFooter(const TransfersView& view);
    void buildLinesCard();
    void showLinesCount(int count);
    void layLines(const QStringList& order);
    void buildFooter(bool narrow);
    void openMenu(QWidget* anchor, bool source);
    void openDialogs(const TransfersView& view);
    bool narrow() const;
    void findScope();

    TransfersViewHolder* m_holder;
    std::optional<TransfersView> m_shown;
    std::optional<bool> m_shownNarrow;
    PageBody* m_body;
    QVBoxLayout* m_route;
    QVBoxLayout* m_notes;
    QVBoxLayout* m_strips;
    PageSearchField* m_search;
    Button* m_clearSearch;
    QVBoxLayout* m_results;
    QVBoxLayout* m_linesBox;
    // The draft's card, built once: its title bar (replaced alone when the
    // count changes), the rows and the empty state.
    PageCard* m_linesCard = nullptr;
    PageCardTitleBar* m_linesTitle = nullptr;
    std::optional<int> m_linesCount;
    QWidget* m_linesEmpty = nullptr;
    QVBoxLayout* m_lineRows = nullptr;
    QHash<QString, TransferLineRow*> m_rowWidgets;
    // The rows in the order laid out, and the rule above each row but the first.
    QStringList m_rowOrder;
    QHash<QString, QWidget*> m_ruleAbove;
    QVBoxLayout* m_transit;
    QVBoxLayout* m_history;
    QWidget* m_footer;
    QVBoxLayout* m_footerLayout;
    // The footer's parts, built for one layout and then filled in place.
    std::optional<bool> m_footerNarrow;
    TextBlock* m_footerCount = nullptr;
    TextBlock* m_footerUnits = nullptr;
    Button* m_send = nullptr;
    std::optional<bool> m_sendEnabled;
    bool m_sendOpen = false;
    bool m_receiveOpen = false;
    QPointer<PosLayoutScope> m_scope;
};

}  // namespace velora
