#pragma once

#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_form_state.h"
#include "domain/purchasing/purchase_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

class PurchaseForm;
class ProviderContainer;

// One row of the supplier menu.
struct PurchaseSupplierMenuRow {
    SupplierRow supplier;
    QString chip;  // the rating upper-cased, "—" without one
    bool chosen = false;
    friend bool operator==(const PurchaseSupplierMenuRow&,
                           const PurchaseSupplierMenuRow&) = default;
};

// What the head of a purchase shows: the supplier bar with its menu, the
// settlement block and the problems of the boxes that do not read.
struct PurchaseDocFieldsView {
    bool opening = false;  // only the opening banner is shown

    QString supplierText;  // the chosen name, else "اختر المورد" / "لا يوجد موردون"
    bool supplierMuted = false;
    bool supplierMissing = true;  // the bar's warning border while closed
    bool menuAvailable = false;   // a tap on an empty list opens nothing
    std::optional<QString> phone;
    std::optional<QString> chip;  // none: the truck icon (no selected row)
    std::optional<QString> ratingPill;
    std::optional<QString> balanceText;
    QList<PurchaseSupplierMenuRow> menu;

    PurchaseSettlement settlement = PurchaseSettlement::credit;
    bool paidShown = false;
    std::optional<QString> cashNote;  // "يُخصم … من الصندوق"

    std::optional<QString> dateProblem;
    std::optional<QString> discountProblem;

    friend bool operator==(const PurchaseDocFieldsView&, const PurchaseDocFieldsView&) = default;
};

namespace purchase_doc_fields {

inline constexpr const char16_t* kDateProblem = u"تاريخ القائمة غير صحيح";
inline constexpr const char16_t* kDiscountProblem = u"خصم المذخر يجب أن يكون عدداً صحيحاً";

// The view of the form and the active suppliers (none while loading).
PurchaseDocFieldsView of(const PurchaseFormState& form,
                         const std::optional<QList<SupplierRow>>& suppliers);

// The chip of a rating: upper-cased, "—" without one.
QString ratingChip(const std::optional<QString>& rating);

// The boxes' typing, straight into the form. The date: a day read is stored,
// an emptied box clears the date, anything else marks the box unread (posting
// waits). The discount: a whole number is stored (clamped to 0..100), an
// empty box is 0, anything else (7.5, letters) marks the box unread. The paid
// amount is clamped by the form; the text the box should show afterwards is
// returned when it differs from what was typed.
void typeDocDate(PurchaseForm& form, const QString& text);
void typeDiscount(PurchaseForm& form, const QString& text);
std::optional<QString> typePaid(PurchaseForm& form, const QString& text);

// The date box was first shown: a form without a paper date takes today's.
void dateFieldShown(PurchaseForm& form, const QDate& today);

// The boxes' first texts.
QString initialDateText(const PurchaseFormState& form, const QDate& today);
QString initialPaidText(const PurchaseFormState& form);
QString initialDiscountText(const PurchaseFormState& form);

}  // namespace purchase_doc_fields

// The head fields' state: it listens to the form and the supplier list and
// holds the fields' actions.
class PurchaseDocFieldsViewHolder : public StateHolder<PurchaseDocFieldsView> {
public:
    explicit PurchaseDocFieldsViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void chooseSupplier(const SupplierRow& supplier);
    void setDocNo(const QString& text);
    void setDocDateText(const QString& text);
    // The date box is on screen: today's date goes in when there is none.
    void dateFieldShown();
    void setSettlement(PurchaseSettlement settlement);
    // The text the paid box is rewritten to, when the form clamped the amount.
    std::optional<QString> setPaidText(const QString& text);
    void setDiscountText(const QString& text);
    // The boxes' texts when they are first shown.
    QString initialDocNoText() const;
    QString initialDateText() const;
    QString initialPaidText() const;
    QString initialDiscountText() const;

private:
    void refresh();
    PurchaseForm& form();

    ProviderContainer& m_container;
};

}  // namespace velora
