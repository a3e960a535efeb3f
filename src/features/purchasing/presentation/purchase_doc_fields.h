#pragma once

#include <QWidget>

namespace velora {

class HoverButton;
class ModalSegmentedBase;
class ModalTextField;
class ProviderContainer;
class PurchaseDocFieldsViewHolder;
struct PurchaseDocFieldsView;
class TextBlock;

// The head of a purchase: the supplier with its menu (arrows move, Enter
// picks, typing jumps to a name, Escape closes), the paper's number and
// date, cash or credit with the amount paid now, and the supplier's
// discount. In opening-stock mode only the opening banner shows.
class PurchaseDocFields : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseDocFields(ProviderContainer& container, QWidget* parent = nullptr);

    PurchaseDocFieldsViewHolder* view() const { return m_view; }
    HoverButton* supplierBar() const { return m_bar; }

private:
    void show(const PurchaseDocFieldsView& view);
    void openMenu();

    PurchaseDocFieldsViewHolder* m_view;
    QWidget* m_banner;
    QWidget* m_block;
    HoverButton* m_bar;
    bool m_menuOpen = false;
    QWidget* m_pills;
    TextBlock* m_rating;
    TextBlock* m_balance;
    ModalTextField* m_docNo;
    ModalTextField* m_date;
    TextBlock* m_dateProblem;
    ModalSegmentedBase* m_settlement;
    QWidget* m_paidRow;
    ModalTextField* m_paid;
    TextBlock* m_cashNote;
    ModalTextField* m_discount;
    TextBlock* m_discountProblem;
};

}  // namespace velora
