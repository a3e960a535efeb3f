#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace velora {

// The body of a list page with a slip: the list column (a holder for the
// loading line or the empty state, above the table) and the slip column (the
// selected row's slip). Arranged beside each other in a sticky aside, the slip
// 320 wide and 16 apart, or the slip below the list; the page decides which,
// by its width, and calls `arrange` before it is first shown.
class PageListSlip : public QWidget {
    Q_OBJECT
public:
    explicit PageListSlip(QWidget* table, QWidget* parent = nullptr);
    ~PageListSlip() override;

    // Above the table.
    QVBoxLayout* emptyHolder() const { return m_empty; }
    // The slip's place.
    QVBoxLayout* slipHolder() const { return m_slipHolder; }
    QWidget* listColumn() const { return m_listColumn; }
    QWidget* slipColumn() const { return m_slipColumn; }

    // The slip beside the list or below it; the slip column hidden unless
    // `slipShown`.
    void arrange(bool beside, bool slipShown = true);

private:
    QWidget* m_listColumn;
    QWidget* m_slipColumn;
    QVBoxLayout* m_empty;
    QVBoxLayout* m_slipHolder;
    QVBoxLayout* m_content;
};

}  // namespace velora
