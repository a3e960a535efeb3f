/*
 * Turns an expense entry, today's date and the typed reason into the reverse dialog's state, and
 * builds that state anew on each edit of the reason. The flag that enables the button and the
 * reason handed out on confirmation go through the same length rule, so the two can't disagree.
 */
#include "features/expenses/application/reverse_expense_view.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "kit/text/figure_text.h"

namespace velora {

namespace reverse_expense_view {

std::optional<QString> reasonOf(const QString& typed) {
    const QString reason = typed.trimmed();
    // The size is taken after trimming and counts UTF-16 units: "  ab " leaves 2 and gives none,
    // while " abc " gives "abc".
    if (reason.size() < 3)
        return std::nullopt;
    return reason;
}

ReverseExpenseView of(const ExpenseEntry& entry, const QString& today, const QString& reason) {
    ReverseExpenseView v;
    v.subtitle = entry.title();
    v.amount = figureText(entry.amountIqd, {.currency = true});
    v.entryDate = entry.businessDate;
    if (entry.businessDate != today) {
        // Each date keeps its own order inside the Arabic sentence.
        const IsolateOptions date{.leftToRight = true, .unbroken = true};
        v.dateNote = QStringLiteral("القيد الأصلي من يوم ") + isolate(entry.businessDate, date) +
                     QStringLiteral(". القيد العكسي يدخل درج اليوم الحالي (") +
                     isolate(today, date) +
                     QStringLiteral(")، لأن ذلك هو اليوم الذي يعود فيه المبلغ فعلاً إلى الصندوق.");
    }
    v.confirmEnabled = reasonOf(reason).has_value();
    return v;
}

}  // namespace reverse_expense_view

// The base is initialised before the members, so of() has read entry and today before they are
// moved into m_entry and m_today.
ReverseExpenseViewHolder::ReverseExpenseViewHolder(ExpenseEntry entry, QString today,
                                                   QObject* parent)
    : StateHolder<ReverseExpenseView>(reverse_expense_view::of(entry, today, QString()), parent),
      m_entry(std::move(entry)),
      m_today(std::move(today)) {}

void ReverseExpenseViewHolder::setReason(const QString& text) {
    m_reason = text;
    setState(reverse_expense_view::of(m_entry, m_today, m_reason));
}

std::optional<QString> ReverseExpenseViewHolder::confirmedReason() const {
    return reverse_expense_view::reasonOf(m_reason);
}

}  // namespace velora
