/*
 * Builds the head of the purchase form for display and writes what is typed in its boxes back to
 * the form. The form is the single store: the holder keeps no field values of its own, each action
 * changes the form, and the form's change signal leads to refresh(), which rebuilds the view from
 * the form and the supplier list. Text that cannot be read as a date or a discount is kept as an
 * unread flag on the form, which the view turns into a problem text.
 */
#include "features/purchasing/application/purchase_doc_fields_view.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/purchasing/purchase_field_text.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"

namespace velora {

namespace purchase_doc_fields {

// The rating " a " gives "A"; a missing or blank one gives the dash.
QString ratingChip(const std::optional<QString>& rating) {
    if (!rating || rating->trimmed().isEmpty())
        return QStringLiteral("—");
    return rating->trimmed().toUpper();
}

PurchaseDocFieldsView of(const PurchaseFormState& form,
                         const std::optional<QList<SupplierRow>>& suppliers) {
    PurchaseDocFieldsView v;
    v.opening = form.opening;
    // An opening entry leaves the other fields at their defaults, since just the banner is shown.
    if (v.opening)
        return v;
    const QList<SupplierRow> list = suppliers.value_or(QList<SupplierRow>{});
    // Points into `list`, which therefore must stay unchanged until the view is built.
    const SupplierRow* selected = nullptr;
    for (const SupplierRow& row : list) {
        if (form.supplierId && row.id == *form.supplierId) {
            selected = &row;
            break;
        }
    }
    // The name comes from the form and not from the supplier row, so a chosen supplier who is not
    // in the list still shows by name, without phone, chip or pill. The missing flag looks at the
    // id and the muted flag at the name.
    const bool named = form.supplierName && !form.supplierName->isEmpty();
    v.supplierMissing = !form.supplierId || form.supplierId->isEmpty();
    v.menuAvailable = !list.isEmpty();
    v.supplierMuted = !named;
    v.supplierText =
        named ? *form.supplierName
              : (list.isEmpty() ? QStringLiteral("لا يوجد موردون") : QStringLiteral("اختر المورد"));
    if (selected) {
        v.phone = selected->phone;
        v.chip = ratingChip(selected->rating);
        v.ratingPill = QStringLiteral("تقييم ") + selected->rating.value_or(QStringLiteral("—"));
        // A zero balance gives no text; any other amount, negative ones included, is shown.
        if (selected->balanceIqd != 0)
            v.balanceText = QStringLiteral("رصيد سابق ") + Iqd::format(selected->balanceIqd) +
                            QStringLiteral(" د.ع");
    }
    for (const SupplierRow& row : list)
        v.menu.push_back({row, ratingChip(row.rating), selected && row.id == selected->id});
    v.settlement = form.settlement;
    v.paidShown = form.settlement == PurchaseSettlement::credit;
    // Cash takes the form's whole total from the till, so it gets a note where credit gets the
    // paid box.
    if (form.settlement == PurchaseSettlement::cash)
        v.cashNote = QStringLiteral("يُخصم ") + Iqd::withSymbol(form.totalIqd()) +
                     QStringLiteral(" من الصندوق");
    if (form.supplierDocDateUnread)
        v.dateProblem = QString::fromUtf16(kDateProblem);
    if (form.supplierDiscountUnread)
        v.discountProblem = QString::fromUtf16(kDiscountProblem);
    return v;
}

void typeDocDate(PurchaseForm& form, const QString& text) {
    if (text.trimmed().isEmpty()) {
        form.clearSupplierDocDate();
        return;
    }
    // The date goes in without a document number, just as setDocNo() passes a number without a
    // date: each box hands the form its own half.
    if (const auto day = purchase_field_text::parseDocDate(text))
        form.setSupplierDoc(std::nullopt, *day);
    else
        form.setSupplierDocDateUnread(true);
}

void typeDiscount(PurchaseForm& form, const QString& text) {
    // Digits are made western before parsing, so a discount typed in Arabic digits reads the same.
    const QString plain = westernDigits(text).trimmed();
    if (plain.isEmpty()) {
        form.setSupplierDiscountPercent(0);
        return;
    }
    bool ok = false;
    const qlonglong percent = plain.toLongLong(&ok);
    if (!ok) {
        form.setSupplierDiscountUnread(true);
        return;
    }
    // Parsed as 64 bits and clamped before the cast, so 5000000000 becomes 100 and does not
    // overflow the int; -5 becomes 0. Text such as 7.5, or a number too large for 64 bits, has
    // already been marked unread above.
    form.setSupplierDiscountPercent(int(std::clamp<qlonglong>(percent, 0, 100)));
}

std::optional<QString> typePaid(PurchaseForm& form, const QString& text) {
    // Text that is not a number counts as 0.
    const std::int64_t typed = tryParseDigits(text).value_or(0);
    form.setPaid(typed);
    // Read back because the form may keep another amount than the one given. If 7000 is typed and
    // the form keeps 5000, the formatted 5000 is returned for the box; if it keeps 0, the box is
    // emptied. No value means the box is left exactly as typed, which spares the cursor and a
    // half-typed text.
    const std::int64_t kept = form.state().paidIqd;
    if (kept == typed)
        return std::nullopt;
    return kept == 0 ? QString() : Iqd::format(kept);
}

void dateFieldShown(PurchaseForm& form, const QDate& today) {
    // The unread flag is tested too; otherwise showing the box again would replace a date the
    // person still has to correct with today's.
    if (!form.state().supplierDocDate && !form.state().supplierDocDateUnread)
        form.setSupplierDoc(std::nullopt, today);
}

// Falls back to the same day that dateFieldShown() stores, so box and form agree from the start.
QString initialDateText(const PurchaseFormState& form, const QDate& today) {
    return purchase_field_text::docDateText(form.supplierDocDate.value_or(today));
}

QString initialPaidText(const PurchaseFormState& form) {
    return form.paidIqd == 0 ? QString() : Iqd::format(form.paidIqd);
}

// Zero shows as an empty box, which typeDiscount() reads back as 0.
QString initialDiscountText(const PurchaseFormState& form) {
    return form.supplierDiscountPercent == 0 ? QString()
                                             : QString::number(form.supplierDiscountPercent);
}

}  // namespace purchase_doc_fields

PurchaseDocFieldsViewHolder::PurchaseDocFieldsViewHolder(ProviderContainer& container,
                                                         QObject* parent)
    : StateHolder<PurchaseDocFieldsView>(PurchaseDocFieldsView{}, parent), m_container(container) {
    // The supplier list and the form load and change separately, so either one redraws the whole
    // head.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(suppliersProvider, this, redraw);
    connect(&form(), &StateHolderBase::changed, this, [this] { refresh(); });
    refresh();
}

PurchaseForm& PurchaseDocFieldsViewHolder::form() {
    return m_container.read(purchaseFormProvider);
}

void PurchaseDocFieldsViewHolder::refresh() {
    const auto suppliers = m_container.read(suppliersProvider);
    // Stays without a value until suppliers have loaded; of() then treats it like an empty list,
    // and the menu cannot be opened.
    std::optional<QList<SupplierRow>> list;
    if (const auto* rows = suppliers.valueOrNull())
        list = *rows;
    setState(purchase_doc_fields::of(form().state(), list));
}

void PurchaseDocFieldsViewHolder::chooseSupplier(const SupplierRow& supplier) {
    form().setSupplier(supplier);
}

void PurchaseDocFieldsViewHolder::setDocNo(const QString& text) {
    form().setSupplierDoc(text, std::nullopt);
}

void PurchaseDocFieldsViewHolder::setDocDateText(const QString& text) {
    purchase_doc_fields::typeDocDate(form(), text);
}

// The clock's time is turned into local time before the day is taken, since around midnight the
// UTC day can differ from the one on the paper.
void PurchaseDocFieldsViewHolder::dateFieldShown() {
    purchase_doc_fields::dateFieldShown(
        form(), m_container.read(clockProvider)->now().toLocalTime().date());
}

void PurchaseDocFieldsViewHolder::setSettlement(PurchaseSettlement settlement) {
    form().setSettlement(settlement);
}

std::optional<QString> PurchaseDocFieldsViewHolder::setPaidText(const QString& text) {
    return purchase_doc_fields::typePaid(form(), text);
}

void PurchaseDocFieldsViewHolder::setDiscountText(const QString& text) {
    purchase_doc_fields::typeDiscount(form(), text);
}

// A const method cannot call form(), so the form is read through the container here and in the
// texts below.
QString PurchaseDocFieldsViewHolder::initialDocNoText() const {
    return m_container.read(purchaseFormProvider).state().supplierDocNo.value_or(QString());
}

QString PurchaseDocFieldsViewHolder::initialDateText() const {
    return purchase_doc_fields::initialDateText(
        m_container.read(purchaseFormProvider).state(),
        m_container.read(clockProvider)->now().toLocalTime().date());
}

QString PurchaseDocFieldsViewHolder::initialPaidText() const {
    return purchase_doc_fields::initialPaidText(m_container.read(purchaseFormProvider).state());
}

QString PurchaseDocFieldsViewHolder::initialDiscountText() const {
    return purchase_doc_fields::initialDiscountText(m_container.read(purchaseFormProvider).state());
}

}  // namespace velora
