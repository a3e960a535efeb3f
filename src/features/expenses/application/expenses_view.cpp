/*
 * Turns the expense entries into the expenses screen's view and carries out recording and
 * reversing. The free function of() derives figures, chips and rows from one set of sources plus
 * the user's input; the holder gathers those sources in read() and rebuilds the whole view when a
 * watched provider or the input changes. record() and reverse() take a posting context from the
 * caller, write through the repository and put the outcome into the input's error. They do not
 * edit the entries here: the list changes when its provider does.
 */
#include "features/expenses/application/expenses_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/expenses/expense_providers.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "domain/expenses/expense_failure.h"
#include "kit/text/figure_text.h"

#include <QHash>
#include <QPointer>

#include <limits>

namespace velora {

namespace expenses_view {

namespace {

// Rows that arrive from other tills are not bounded by this till's check: a
// sum past 64 bits stays at its bound.
std::int64_t expensesSum(std::int64_t a, std::int64_t b) {
    return checked::add(a, b).value_or(std::numeric_limits<std::int64_t>::max());
}

// The reversing state is settled first and wins: an entry that reverses another shows as such even
// if its own reversal count is 1 or more. Reversing is offered when the caller may act and the
// entry is live.
ExpenseRowView expensesRow(const ExpenseEntry& e, bool reversible) {
    ExpenseRowView row;
    row.id = e.id;
    row.title = e.title();
    row.reversing = e.reversesDocId.has_value();
    row.reversed = !row.reversing && e.reversedBy >= 1;
    row.live = e.isLive();
    row.pill = row.reversing  ? QStringLiteral("قيد عكسي")
               : row.reversed ? QStringLiteral("مُلغى")
                              : QString();
    row.stamp = stamp(e.occurredAt);
    // What a reversing entry brings back reads "+"; a spend has no sign.
    row.amount = figureText(e.amountIqd, {.plus = row.reversing});
    row.amountTone = row.reversing ? Tone::ok : Tone::warn;
    // A missing or empty category name leaves the field empty, whereas a missing or blank creator
    // becomes a dash.
    if (e.categoryName && !e.categoryName->isEmpty())
        row.category = *e.categoryName;
    row.creator = e.createdByName && !e.createdByName->trimmed().isEmpty() ? *e.createdByName
                                                                           : QStringLiteral("—");
    row.reversible = reversible && row.live;
    return row;
}

}  // namespace

// Twelve-hour clock with the hour unpadded and the minute padded: 00:05 gives "12:05 ص", 12:00
// gives "12:00 م" and 13:05 gives "1:05 م". The time is shown in the zone the value carries;
// nothing is converted here.
QString stamp(const QDateTime& at) {
    const QTime t = at.time();
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return at.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" · ") +
           QString::number(hour) + QLatin1Char(':') +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) + QLatin1Char(' ') +
           (t.hour() >= 12 ? QStringLiteral("م") : QStringLiteral("ص"));
}

// The figures and chip counts come from a pass over the live entries, before search and category
// are applied, so filtering the rows does not change them. The rows come from a second pass that
// also keeps entries that are not live.
ExpensesView of(const ExpensesSources& sources, const ExpensesInput& input) {
    ExpensesView v;
    const bool acts = sources.posting && sources.mayMoveCash;
    v.recordEnabled = acts;
    v.error = input.error;

    std::int64_t todayTotal = 0;
    std::int64_t todayCount = 0;
    std::int64_t windowTotal = 0;
    std::int64_t liveCount = 0;
    std::int64_t uncategorised = 0;
    QHash<QString, std::int64_t> perCategory;
    for (const ExpenseEntry& e : sources.entries) {
        if (!e.isLive())
            continue;
        ++liveCount;
        windowTotal = expensesSum(windowTotal, e.amountIqd);
        // Today means the open business date, compared with the date stored on the entry, not the
        // calendar day of its timestamp.
        if (e.businessDate == sources.businessDate) {
            todayTotal = expensesSum(todayTotal, e.amountIqd);
            ++todayCount;
        }
        // These counts feed the chips below. With five live entries, three in one category and two
        // in none, the chips read 5, 3 and 2.
        if (e.expenseCategoryId)
            ++perCategory[*e.expenseCategoryId];
        else
            ++uncategorised;
    }
    std::int64_t activeCategories = 0;
    for (const ExpenseCategory& c : sources.categories) {
        if (c.isActive)
            ++activeCategories;
    }
    // The window total adds up the live entries of the list as given; no date limit is applied
    // here. Today's total takes the warning tone from 1 upwards and stays plain at 0.
    v.stats = {{QStringLiteral("مصاريف اليوم"), Iqd::format(todayTotal), QStringLiteral("د.ع"),
                todayTotal >= 1 ? Tone::warn : Tone::plain, ExpenseGlyph::wallet},
               {QStringLiteral("عدد قيود اليوم"), Iqd::format(todayCount), QString(), Tone::plain,
                ExpenseGlyph::receipt},
               {QStringLiteral("مجموع 30 يوماً"), Iqd::format(windowTotal), QStringLiteral("د.ع"),
                Tone::plain, ExpenseGlyph::calendar},
               {QStringLiteral("الفئات"), Iqd::format(activeCategories), QString(), Tone::accent,
                ExpenseGlyph::tag}};

    ExpenseChipView all;
    all.kind = ExpenseChipView::Kind::all;
    all.label = QStringLiteral("الكل");
    all.count = liveCount;
    all.selected = !input.categoryId;
    v.chips.append(all);
    for (const ExpenseCategory& c : sources.categories) {
        const std::int64_t n = perCategory.value(c.id);
        // A category without live entries gets no chip, though it still counts in the categories
        // figure if it is active. An inactive category with live entries keeps its chip.
        if (n < 1)
            continue;
        ExpenseChipView chip;
        chip.kind = ExpenseChipView::Kind::category;
        chip.categoryId = c.id;
        chip.label = c.name;
        chip.count = n;
        chip.selected = input.categoryId == c.id;
        v.chips.append(chip);
    }
    if (uncategorised > 0) {
        ExpenseChipView none;
        none.kind = ExpenseChipView::Kind::uncategorised;
        none.label = QStringLiteral("بلا فئة");
        none.count = uncategorised;
        v.chips.append(none);
    }

    const QString query = input.search.trimmed().toLower();
    for (const ExpenseEntry& e : sources.entries) {
        // Both sides are optionals, so an entry without a category never equals a chosen one and
        // drops out.
        if (input.categoryId && e.expenseCategoryId != input.categoryId)
            continue;
        if (!matchesSearch(query, {e.memo, e.categoryName, e.createdByName}))
            continue;
        v.rows.append(expensesRow(e, acts));
    }
    if (v.rows.isEmpty()) {
        // An empty list invites a first entry; a list whose entries were all filtered out suggests
        // changing the filter.
        v.empty = sources.entries.empty()
                      ? ExpensesEmptyView{QStringLiteral("لا مصاريف بعد"),
                                          QStringLiteral("سجّل ما يخرج من الدرج — التوصيل والنظافة "
                                                         "والمولّدة — ليظهر في تقرير إغلاق اليوم")}
                      : ExpensesEmptyView{QStringLiteral("لا مصاريف مطابقة"),
                                          QStringLiteral("جرّب تعديل البحث أو الفئة")};
    }
    return v;
}

}  // namespace expenses_view

ExpensesViewHolder::ExpensesViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<ExpensesView>(ExpensesView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(expenseEntriesProvider, this, redraw);
    container.listen(expenseCategoriesProvider, this, redraw);
    container.listen(businessDateProvider, this, redraw);
    container.listen(postingGateProvider, this, redraw);
    container.listen(canProvider(Permission::moveCash), this, redraw);
    // Replaces the blank view handed to the base class with one built from the current values.
    refresh();
}

ExpensesSources ExpensesViewHolder::read() const {
    ExpensesSources s;
    const auto held = m_container.read(expenseEntriesProvider);
    if (const auto* list = held.valueOrNull())
        s.entries = *list;
    s.categories = categories();
    s.businessDate = m_container.read(businessDateProvider);
    s.posting = std::holds_alternative<PostingContext>(m_container.read(postingGateProvider));
    s.mayMoveCash = m_container.read(canProvider(Permission::moveCash));
    return s;
}

void ExpensesViewHolder::refresh() {
    setState(expenses_view::of(read(), m_input));
}

void ExpensesViewHolder::setSearch(const QString& text) {
    // The same text again would give the same view, so the rebuild is skipped.
    if (m_input.search == text)
        return;
    m_input.search = text;
    refresh();
}

void ExpensesViewHolder::tapChip(int index) {
    const auto& chips = state().chips;
    if (index < 0 || index >= chips.size())
        return;
    // This refers into the current state, which refresh() replaces, so the id is copied into the
    // input first and the chip is not used afterwards.
    const ExpenseChipView& chip = chips[index];
    // "الكل" and "بلا فئة" clear the choice; a category's chip toggles it.
    if (chip.kind == ExpenseChipView::Kind::category && !chip.selected)
        m_input.categoryId = chip.categoryId;
    else
        m_input.categoryId.reset();
    refresh();
}

void ExpensesViewHolder::clearError() {
    m_input.error.reset();
    refresh();
}

// Asks for the same two things that enable recording in the view, permission and an open gate, but
// reads them at the time of the call and yields the context the write needs.
std::optional<PostingContext> ExpensesViewHolder::postingContext() const {
    if (!m_container.read(canProvider(Permission::moveCash)))
        return std::nullopt;
    const PostingGate gate = m_container.read(postingGateProvider);
    if (const auto* context = std::get_if<PostingContext>(&gate))
        return *context;
    return std::nullopt;
}

std::vector<ExpenseCategory> ExpensesViewHolder::categories() const {
    const auto held = m_container.read(expenseCategoriesProvider);
    if (const auto* list = held.valueOrNull())
        return *list;
    return {};
}

QString ExpensesViewHolder::businessDate() const {
    return m_container.read(businessDateProvider);
}

// Returns a copy, so the caller's entry does not depend on the list staying as it is. Nothing
// comes back for an unknown id or while the list has no value.
std::optional<ExpenseEntry> ExpensesViewHolder::entry(const QString& id) const {
    const auto held = m_container.read(expenseEntriesProvider);
    if (const auto* list = held.valueOrNull()) {
        for (const ExpenseEntry& e : *list) {
            if (e.id == id)
                return e;
        }
    }
    return std::nullopt;
}

// The arguments are taken by value because the coroutine still needs them after the caller's own
// variables may be gone.
QCoro::Task<> ExpensesViewHolder::record(PostingContext context, ExpenseDraft draft) {
    QPointer<ExpensesViewHolder> self(this);
    auto repository = m_container.read(expenseRepositoryProvider);
    std::optional<QString> refusal;
    try {
        co_await repository->record(draft.amountIqd, draft.categoryId, context, draft.memo);
    } catch (const ExpenseFailure& failure) {
        refusal = failure.message();
    }
    // The holder may have been destroyed during the wait; then there is no input left to update.
    if (!self)
        co_return;
    // Success assigns an empty optional, which also clears the message of an earlier refusal.
    m_input.error = refusal;
    refresh();
}

// Follows the same course as record(): one refusal message is kept, and a later success of either
// clears it.
QCoro::Task<> ExpensesViewHolder::reverse(PostingContext context, QString entryId, QString reason) {
    QPointer<ExpensesViewHolder> self(this);
    auto repository = m_container.read(expenseRepositoryProvider);
    std::optional<QString> refusal;
    try {
        co_await repository->reverse(context, entryId, reason);
    } catch (const ExpenseFailure& failure) {
        refusal = failure.message();
    }
    if (!self)
        co_return;
    m_input.error = refusal;
    refresh();
}

}  // namespace velora
