/*
 * Checks and gathers what is typed in the new-expense dialog. The holder keeps the raw text, memo
 * and choice, and refresh() derives the view from them, the chips and the business date. The
 * view's confirm flag and draft() both go through amountOf(), so the two agree on what a valid
 * amount is.
 */
#include "features/expenses/application/expense_dialog_view.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/expenses/expense_repository.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"

namespace velora {

namespace expense_dialog_view {

// Text that does not parse and a number out of range give the same empty result: "0" is refused,
// "1" passes, and the upper limit itself is still allowed.
std::optional<std::int64_t> amountOf(const QString& text) {
    const auto amount = tryParseDigits(text);
    if (!amount || *amount < 1 || *amount > ExpenseRepository::kMaxAmountIqd)
        return std::nullopt;
    return amount;
}

QList<ExpenseDialogChip> chipsOf(const std::vector<ExpenseCategory>& categories) {
    QList<ExpenseDialogChip> chips;
    for (const ExpenseCategory& c : categories) {
        if (c.isActive)
            chips.append({c.id, c.name});
    }
    return chips;
}

ExpenseDialogView of(const QList<ExpenseDialogChip>& chips, const QString& businessDate,
                     const ExpenseDialogInput& input) {
    ExpenseDialogView v;
    v.chips = chips;
    v.selectedId = input.selectedId;
    v.noCategories = chips.isEmpty();
    const auto amount = amountOf(input.amountText);
    // A blank field is no error, though it cannot be confirmed either: "" gives neither flag, "0"
    // gives the error, "2500" enables confirming. A category is not required.
    v.amountError = !input.amountText.trimmed().isEmpty() && !amount;
    // The date keeps its own order inside the Arabic sentence.
    v.dateNote = QStringLiteral("يُقيَّد على يوم ") +
                 isolate(businessDate, {.leftToRight = true, .unbroken = true}) +
                 QStringLiteral(" — الجلسة المفتوحة حالياً — ويُخصم من النقد المتوقع عند الإغلاق.");
    v.confirmEnabled = amount.has_value();
    return v;
}

}  // namespace expense_dialog_view

ExpenseDialogViewHolder::ExpenseDialogViewHolder(ProviderContainer& container,
                                                 const std::vector<ExpenseCategory>& categories,
                                                 QObject* parent)
    : StateHolder<ExpenseDialogView>(ExpenseDialogView{}, parent),
      m_container(container),
      m_chips(expense_dialog_view::chipsOf(categories)) {
    // Set before the first refresh(), so the first view already shows the choice. With no chips
    // the choice stays empty.
    if (!m_chips.isEmpty())
        m_input.selectedId = m_chips.front().id;
    container.listen(businessDateProvider, this, [this](const auto&) { refresh(); });
    refresh();
}

void ExpenseDialogViewHolder::refresh() {
    setState(expense_dialog_view::of(m_chips, m_container.read(businessDateProvider), m_input));
}

void ExpenseDialogViewHolder::setAmountText(const QString& text) {
    m_input.amountText = text;
    refresh();
}

// No refresh() here, since the view does not carry the memo; draft() picks it up.
void ExpenseDialogViewHolder::setMemo(const QString& text) {
    m_input.memo = text;
}

void ExpenseDialogViewHolder::tapChip(const QString& id) {
    if (m_input.selectedId == id)
        m_input.selectedId.reset();
    else
        m_input.selectedId = id;
    refresh();
}

// Parses the text anew instead of relying on the view, and passes the memo on untrimmed.
std::optional<ExpenseDraft> ExpenseDialogViewHolder::draft() const {
    const auto amount = expense_dialog_view::amountOf(m_input.amountText);
    if (!amount)
        return std::nullopt;
    return ExpenseDraft{*amount, m_input.selectedId, m_input.memo};
}

}  // namespace velora
