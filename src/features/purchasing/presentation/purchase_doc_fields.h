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
    // The phone shows the head (banner, supplier, paper) and the settlement
    // (cash or credit, paid now, discount) apart.
    enum class Parts { all, head, settlement };

    explicit PurchaseDocFields(ProviderContainer& container, QWidget* parent = nullptr);
    PurchaseDocFields(ProviderContainer& container, Parts parts, QWidget* parent = nullptr);

    PurchaseDocFieldsViewHolder* view() const { return m_view; }
    HoverButton* supplierBar() const { return m_bar; }

private:
    void show(const PurchaseDocFieldsView& view);
    void openMenu();

    PurchaseDocFieldsViewHolder* m_view;
    QWidget* m_banner;
    Parts m_parts = Parts::all;
    QWidget* m_block;
    QWidget* m_head;
    QWidget* m_settle;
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
