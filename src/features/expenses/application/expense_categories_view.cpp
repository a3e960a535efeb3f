/*
 * Builds the view of the expense categories dialog and carries out its adds and switches. The free
 * function of() turns sources and input into a view, and the holder runs it through refresh() when
 * a watched provider or its own input changes. add() and toggle() decide from the view last built
 * whether they may act, write through the repository and keep a refusal's message for the next
 * view. The holder can be destroyed while they wait, so both check a QPointer before touching
 * members again.
 */
#include "features/expenses/application/expense_categories_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/expenses/expense_providers.h"
#include "domain/common/iqd.h"
#include "domain/expenses/expense_failure.h"

#include <QPointer>

namespace velora {

namespace expense_categories_view {

ExpenseCategoriesView of(const ExpenseCategoriesSources& sources,
                         const ExpenseCategoriesInput& input) {
    ExpenseCategoriesView v;
    v.busy = input.busy;
    v.error = input.error;
    // A name of spaces alone counts as empty. Busy is part of the condition, so a second add is
    // turned away while the first still waits.
    v.addEnabled =
        sources.posting && sources.mayMoveCash && !input.name.trimmed().isEmpty() && !input.busy;
    for (const ExpenseCategory& c : sources.categories) {
        ExpenseCategoryRowView row;
        row.id = c.id;
        row.name = c.name;
        row.active = c.isActive;
        row.count = c.entryCount > 0 ? Iqd::format(c.entryCount) : QString();
        // The tip doubles as the permission mark: toggle() ignores a row whose tip is empty.
        if (sources.mayMoveCash)
            row.toggleTip =
                c.isActive ? QStringLiteral("إيقاف الفئة") : QStringLiteral("إعادة تفعيلها");
        v.rows.append(row);
    }
    return v;
}

}  // namespace expense_categories_view

ExpenseCategoriesViewHolder::ExpenseCategoriesViewHolder(ProviderContainer& container,
                                                         QObject* parent)
    : StateHolder<ExpenseCategoriesView>(ExpenseCategoriesView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(expenseCategoriesProvider, this, redraw);
    container.listen(postingGateProvider, this, redraw);
    container.listen(canProvider(Permission::moveCash), this, redraw);
    refresh();
}

ExpenseCategoriesSources ExpenseCategoriesViewHolder::read() const {
    ExpenseCategoriesSources s;
    const auto held = m_container.read(expenseCategoriesProvider);
    // With no value held, the list stays empty and the view has no rows.
    if (const auto* list = held.valueOrNull())
        s.categories = *list;
    s.posting = std::holds_alternative<PostingContext>(m_container.read(postingGateProvider));
    s.mayMoveCash = m_container.read(canProvider(Permission::moveCash));
    return s;
}

void ExpenseCategoriesViewHolder::refresh() {
    setState(expense_categories_view::of(read(), m_input));
}

void ExpenseCategoriesViewHolder::setName(const QString& text) {
    m_input.name = text;
    refresh();
}

QCoro::Task<bool> ExpenseCategoriesViewHolder::add() {
    if (!state().addEnabled)
        co_return false;
    // The view keeps the gate as a mere flag, but the write needs the context itself, so the gate
    // is read again here.
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* context = std::get_if<PostingContext>(&gate);
    if (!context)
        co_return false;
    const PostingContext taken = *context;
    QPointer<ExpenseCategoriesViewHolder> self(this);
    auto repository = m_container.read(expenseRepositoryProvider);
    m_input.busy = true;
    refresh();
    std::optional<QString> refusal;
    try {
        co_await repository->addCategory(taken, m_input.name);
    } catch (const ExpenseFailure& failure) {
        refusal = failure.message();
    }
    // With the holder gone no member may be touched, yet the caller still learns the outcome.
    if (!self)
        co_return !refusal;
    m_input.busy = false;
    m_input.error = refusal;
    // A refused name stays typed for another try.
    if (!refusal) {
        m_input.name.clear();
        emit added();
    }
    refresh();
    co_return !refusal;
}

void ExpenseCategoriesViewHolder::submit() {
    if (!state().addEnabled)
        return;
    // The pointer is a parameter, not a capture: parameters live in the coroutine's frame, while a
    // capture would die with the lambda when submit() returns.
    auto run = [](QPointer<ExpenseCategoriesViewHolder> self) -> QCoro::Task<> {
        if (self)
            co_await self->add();
    };
    runUnawaited(run(QPointer<ExpenseCategoriesViewHolder>(this)));
}

QCoro::Task<> ExpenseCategoriesViewHolder::toggle(QString categoryId) {
    std::optional<bool> active;
    for (const ExpenseCategoryRowView& row : state().rows) {
        if (row.id == categoryId && !row.toggleTip.isEmpty())
            active = row.active;
    }
    if (!active)
        co_return;
    const auto profile = m_container.read(currentProfileProvider).valueOr(std::nullopt);
    const QString actor = profile ? profile->id : QString();
    QPointer<ExpenseCategoriesViewHolder> self(this);
    auto repository = m_container.read(expenseRepositoryProvider);
    std::optional<QString> refusal;
    try {
        // The new state is the opposite of the one the row showed at the call: an active category
        // is switched off.
        co_await repository->setCategoryActive(!*active, categoryId, actor);
    } catch (const ExpenseFailure& failure) {
        refusal = failure.message();
    }
    if (!self)
        co_return;
    m_input.error = refusal;
    refresh();
}

}  // namespace velora
