#pragma once

#include "core/providers/state_holder.h"
#include "domain/expenses/expense_category.h"
#include "domain/expenses/expense_entry.h"
#include "domain/session/posting_gate.h"
#include "features/expenses/application/expense_dialog_view.h"
#include "kit/theme/tone.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;

// The glyph of a figure or of the empty list.
enum class ExpenseGlyph { wallet, receipt, calendar, tag };

struct ExpenseStatView {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;
    ExpenseGlyph glyph = ExpenseGlyph::wallet;
    friend bool operator==(const ExpenseStatView&, const ExpenseStatView&) = default;
};

// One category chip: "الكل", a category, or "بلا فئة".
struct ExpenseChipView {
    enum class Kind { all, category, uncategorised };
    Kind kind = Kind::all;
    std::optional<QString> categoryId;
    QString label;
    std::int64_t count = 0;
    bool selected = false;
    friend bool operator==(const ExpenseChipView&, const ExpenseChipView&) = default;
};

// One row of the list.
struct ExpenseRowView {
    QString id;
    QString title;
    // A reversing row (the upward arrow, "+" in green, the pill "قيد عكسي").
    bool reversing = false;
    // A reversed expense (struck through, the pill "مُلغى").
    bool reversed = false;
    // Counts in the totals; the others are drawn faded.
    bool live = true;
    QString pill;   // "قيد عكسي", "مُلغى" or empty
    QString stamp;  // "2026-03-10 · 9:05 ص"
    QString amount;
    Tone amountTone = Tone::warn;
    std::optional<QString> category;  // none: a muted "—"
    QString creator;                  // the name, or "—"
    bool reversible = false;
    friend bool operator==(const ExpenseRowView&, const ExpenseRowView&) = default;
};

struct ExpensesEmptyView {
    QString title;
    QString message;
    friend bool operator==(const ExpensesEmptyView&, const ExpensesEmptyView&) = default;
};

// Everything the expenses page shows.
struct ExpensesView {
    bool recordEnabled = false;
    QList<ExpenseStatView> stats;
    std::optional<QString> error;
    QList<ExpenseChipView> chips;
    QList<ExpenseRowView> rows;
    std::optional<ExpensesEmptyView> empty;
    friend bool operator==(const ExpensesView&, const ExpensesView&) = default;
};

// What the view is made of, read from the providers.
struct ExpensesSources {
    std::vector<ExpenseEntry> entries;  // empty while loading
    std::vector<ExpenseCategory> categories;
    QString businessDate;
    // The gate yields a context now.
    bool posting = false;
    bool mayMoveCash = false;
};

// What the person has typed, chosen or been told on the page.
struct ExpensesInput {
    QString search;
    std::optional<QString> categoryId;
    std::optional<QString> error;
};

namespace expenses_view {

ExpensesView of(const ExpensesSources& sources, const ExpensesInput& input);

// The row's time: "2026-03-10 · 12:05 ص" (the 12-hour dial, no leading zero).
QString stamp(const QDateTime& at);

}  // namespace expenses_view

// The expenses page's state: it follows the entries, the categories, the
// business date, the posting gate and the moveCash right, keeps the search,
// the chosen category and the last refusal, and records and reverses through
// the expense repository.
class ExpensesViewHolder : public StateHolder<ExpensesView> {
    Q_OBJECT
public:
    explicit ExpensesViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setSearch(const QString& text);
    // Taps the chip at `index` of the view's chips.
    void tapChip(int index);
    void clearError();

    // The posting context of this moment, while recording and reversing are
    // offered.
    std::optional<PostingContext> postingContext() const;
    // The categories as they stand (for the new-expense dialog).
    std::vector<ExpenseCategory> categories() const;
    QString businessDate() const;
    // The entry of a listed row.
    std::optional<ExpenseEntry> entry(const QString& id) const;

    // Records the draft with `context`; a refusal lands in the error strip,
    // a success clears it.
    QCoro::Task<> record(PostingContext context, ExpenseDraft draft);
    // Reverses the entry `entryId` with `context` and the reason.
    QCoro::Task<> reverse(PostingContext context, QString entryId, QString reason);

private:
    ExpensesSources read() const;
    void refresh();

    ProviderContainer& m_container;
    ExpensesInput m_input;
};

}  // namespace velora
