/*
 * Turns an optional existing warehouse, the staff list and the person's edits into the state of a
 * warehouse form, and saves the result. The holder keeps the edits in `m_input`; setters change
 * it, and `refresh()` rebuilds the view from it through the pure function `of`. `save()` checks
 * the name, builds a draft, asks the repository whether the name is taken and only then stores it.
 * Its outcome returns through the same `m_input`, so a taken name or a failure shows in the next
 * view.
 */
#include "features/inventory/application/warehouse_form_view.h"

#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/inventory/warehouse_providers.h"
#include "data/inventory/warehouse_repository.h"
#include "data/staff/staff_providers.h"
#include "domain/common/digits.h"
#include "domain/inventory/warehouse_failure.h"

#include <QPointer>
#include <QRegularExpression>

namespace velora {

namespace {

const QString kWarehouseSaveFailed = QStringLiteral("تعذّر حفظ المخزن — أعد المحاولة");

const Logger& warehouseFormLog() {
    static const Logger log(QStringLiteral("warehouses"));
    return log;
}

// While the provider has no value the list is empty, so the form can still be built.
QList<WarehouseFormStaff> warehouseFormStaff(ProviderContainer& container) {
    QList<WarehouseFormStaff> out;
    const auto members = container.read(staffMembersProvider);
    if (const auto* list = members.valueOrNull()) {
        for (const staff::StaffMember& m : *list)
            out.append({m.id, m.fullName, m.isActive});
    }
    return out;
}

}  // namespace

namespace warehouse_form_view {

WarehouseFormInput start(const std::optional<WarehouseSummary>& initial) {
    WarehouseFormInput input;
    if (!initial)
        return input;
    input.name = initial->name;
    input.location = initial->location.value_or(QString());
    input.capacity = initial->capacityUnits ? QString::number(*initial->capacityUnits) : QString();
    input.kind = initial->kind;
    input.cooled = initial->isCooled;
    // By the id, so that a colleague of the same name is never taken for
    // the manager.
    input.managerId = initial->managerId;
    return input;
}

// Digits are westernised and trimmed before the match, so " 250 " gives 250. Empty text, "12.5"
// and a number too large for 64 bits all give none.
std::optional<std::int64_t> capacityOf(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = westernDigits(text).trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

WarehouseFormView of(const std::optional<WarehouseSummary>& initial,
                     const QList<WarehouseFormStaff>& staff, const WarehouseFormInput& input) {
    WarehouseFormView v;
    v.title = initial ? QStringLiteral("تعديل المخزن") : QStringLiteral("مخزن جديد");
    v.saveLabel = initial ? QStringLiteral("حفظ التعديل") : QStringLiteral("إضافة المخزن");
    v.kind = input.kind;
    v.cooled = input.cooled;
    v.coolingChoice = input.kind != WarehouseKind::cold;
    // The row without a manager comes first and is selected only while no manager id is set.
    v.managers.append({std::nullopt, QStringLiteral("بلا مسؤول"), !input.managerId});
    for (const WarehouseFormStaff& m : staff) {
        if (m.isActive)
            v.managers.append({m.id, m.fullName, input.managerId == m.id});
    }
    const bool blank = input.name.trimmed().isEmpty();
    // A blank name counts as an error only after a save was tried, so a fresh form opens without
    // one. Typing a name clears it, as blankness is recomputed on each build.
    v.nameError = input.attempted && blank;
    if (v.nameError)
        v.nameNote = QStringLiteral("اكتب اسماً للمخزن قبل الحفظ.");
    else if (input.nameTaken)
        v.nameNote = QStringLiteral("يوجد مخزن بهذا الاسم. اختر اسماً مختلفاً.");
    v.failure = input.failure;
    v.saving = input.saving;
    return v;
}

}  // namespace warehouse_form_view

// `m_input` is built from the member `m_initial`, since the parameter has already been moved from;
// `m_initial` must therefore be declared first in the class.
WarehouseFormViewHolder::WarehouseFormViewHolder(ProviderContainer& container,
                                                 std::optional<WarehouseSummary> initial,
                                                 QObject* parent)
    : StateHolder(WarehouseFormView{}, parent),
      m_container(container),
      m_initial(std::move(initial)),
      m_input(warehouse_form_view::start(m_initial)) {
    m_staff = container.listen(staffMembersProvider, [this](const auto&) { refresh(); });
    refresh();
}

void WarehouseFormViewHolder::refresh() {
    setState(warehouse_form_view::of(m_initial, warehouseFormStaff(m_container), m_input));
}

void WarehouseFormViewHolder::setName(const QString& text) {
    if (text == m_input.name)
        return;
    m_input.name = text;
    m_input.nameTaken = false;
    refresh();
}

// No refresh: the view carries no location text, so nothing shown would change.
void WarehouseFormViewHolder::setLocation(const QString& text) {
    m_input.location = text;
}

void WarehouseFormViewHolder::setCapacity(const QString& text) {
    m_input.capacity = text;
}

void WarehouseFormViewHolder::setKind(WarehouseKind kind) {
    m_input.kind = kind;
    // A cold warehouse is always cooled and offers no choice. Switching to another kind afterwards
    // leaves cooled on until it is changed.
    if (kind == WarehouseKind::cold)
        m_input.cooled = true;
    refresh();
}

void WarehouseFormViewHolder::setCooled(bool cooled) {
    m_input.cooled = cooled;
    refresh();
}

void WarehouseFormViewHolder::setManager(const std::optional<QString>& id) {
    m_input.managerId = id;
    refresh();
}

QCoro::Task<> WarehouseFormViewHolder::save() {
    if (m_input.saving)
        co_return;
    const QString name = m_input.name.trimmed();
    if (name.isEmpty()) {
        m_input.attempted = true;
        refresh();
        co_return;
    }
    const auto pharmacy = m_container.read(pharmacyProvider).valueOr(std::nullopt);
    // Leaves before `saving` is set, so the form is not left locked.
    if (!pharmacy)
        co_return;
    // The holder may be destroyed while a repository call is suspended; this pointer then turns
    // null.
    QPointer<WarehouseFormViewHolder> self(this);
    const auto repository = m_container.read(warehouseRepositoryProvider);
    const QString actor =
        m_container.read(activeProfileIdProvider).valueOr(std::nullopt).value_or(QString());
    // The draft is filled before the first suspension, so edits made meanwhile do not reach it.
    WarehouseDraft draft;
    draft.id = m_initial ? std::optional<QString>(m_initial->id) : std::nullopt;
    draft.pharmacyId = pharmacy->id;
    draft.name = name;
    draft.kind = m_input.kind;
    const QString location = m_input.location.trimmed();
    draft.location = location.isEmpty() ? std::nullopt : std::optional<QString>(location);
    draft.managerId = m_input.managerId;
    draft.capacityUnits = warehouse_form_view::capacityOf(m_input.capacity);
    draft.isCooled = m_input.cooled;
    // Set before the first `co_await`, so a second call returns at the guard above.
    m_input.saving = true;
    m_input.nameTaken = false;
    m_input.failure.reset();
    refresh();

    // Results stay in locals until the holder is known to be alive.
    std::optional<QString> failure;
    std::optional<QString> savedId;
    bool taken = false;
    try {
        taken = co_await repository->nameTaken(draft.id, name, draft.pharmacyId);
        if (!self)
            co_return;
        if (!taken)
            savedId = co_await repository->save(draft, actor);
    } catch (const WarehouseFailure& refused) {
        failure = refused.message();
    } catch (...) {
        warehouseFormLog().warning(QStringLiteral("Saving a warehouse failed"),
                                   std::current_exception());
        failure = kWarehouseSaveFailed;
    }
    // Needed again after the second suspension, and on the paths that arrive through a catch.
    if (!self)
        co_return;
    m_input.saving = false;
    m_input.nameTaken = taken;
    m_input.failure = failure;
    refresh();
    // Runs last, once the state is settled, and touches no member after the callback. A taken name
    // or a failure leaves `savedId` empty, so it is not called.
    if (savedId && m_onSaved)
        m_onSaved(*savedId);
}

}  // namespace velora
