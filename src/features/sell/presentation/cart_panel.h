#pragma once

#include "features/sell/application/cart_panel_view.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velora {

class FormattedLineEdit;
class LayoutWatch;
class ProviderContainer;

// The cart beside the sell page (and in the phone's cart sheet): the active
// bill's lines with their steppers, the customer, the footer's figures, the
// tender pad or the part paid now, the below-cost banner and the create
// button. It lays out the panel's view and forwards every tap to it.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    explicit CartPanel(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void show(const CartPanelView& view);
    void rebuildLines(const CartPanelView& view);
    void rebuildFoot(const CartPanelView& view);
    void pickCustomer();
    void askClear();
    void create();
    // Writes a chip's amount into a field and its store.
    void writeTender(std::int64_t amount);
    void writePaidNow(std::int64_t amount);

    ProviderContainer& m_container;
    CartPanelViewHolder* m_view;
    LayoutWatch* m_watch = nullptr;
    QVBoxLayout* m_top;
    QScrollArea* m_scroll;
    QVBoxLayout* m_lines;
    QVBoxLayout* m_foot;
    QWidget* m_tenderBox;
    FormattedLineEdit* m_tenderEdit;
    QVBoxLayout* m_tenderParts;
    QWidget* m_paidBox;
    FormattedLineEdit* m_paidEdit;
    QVBoxLayout* m_paidParts;
    QVBoxLayout* m_tail;
    bool m_hadTender = false;
    bool m_hadPaid = false;
    int m_lineCount = 0;
};

}  // namespace velora
