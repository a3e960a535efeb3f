/*
 * Turns the edits of the permissions page into repository calls and keeps the error, the notice
 * and the saving set in step with them. A permission edit first publishes a state with its wire
 * name marked as saving, then a coroutine waits for the call and hands the result to answered(),
 * or to resetDone() for a whole reset. Calls may overlap, so each step starts from the state of
 * that moment and not from an older copy. The coroutines hold the object through a QPointer and
 * drop the report if it is gone.
 */
#include "features/staff/application/permission_edits.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/staff/staff_providers.h"
#include "features/staff/application/permission_rules.h"

#include <QPointer>

namespace velora {

// The notice after a single edit or a ceiling was accepted; a reset brings its own text.
const QString PermissionEdits::kSaved =
    QStringLiteral("حُفظ على الخادم — يظهر هنا خلال ثوانٍ عند وصول المزامنة");

namespace {

using EditDone = std::function<void(PermissionEdits&, const QString&, const PermissionEditResult&)>;
using ResetDone = std::function<void(PermissionEdits&, std::optional<QString>)>;

// The state once an edit of `wire` has started: no error, the notice kept.
// Built afresh rather than copied and reset: moving an optional that was
// reset makes GCC 12 warn at -O3 that its text may be used uninitialised.
PermissionEditsState permissionEditsSaving(const PermissionEditsState& now, const QString& wire) {
    PermissionEditsState next;
    next.notice = now.notice;
    // Other edits may still be running, and their rows must stay inert.
    next.saving = now.saving;
    next.saving.insert(wire);
    return next;
}

// Arguments reach the coroutines as named values: GCC 12 destroys a
// temporary passed by value to a coroutine twice.
QCoro::Task<> runEdit(QPointer<PermissionEdits> self, QString wire,
                      QCoro::Task<PermissionEditResult> task, EditDone done) {
    // The holder may be destroyed during this wait, so `self` is tested only afterwards.
    const PermissionEditResult result = co_await std::move(task);
    if (self)
        done(*self, wire, result);
}

// Waits for each call before making the next. The repository and the list are held by value, so
// the run goes through the whole list even if the holder is destroyed meanwhile; only the final
// report is dropped.
QCoro::Task<> runReset(QPointer<PermissionEdits> self,
                       std::shared_ptr<PermissionEditorRepository> repository, QString profileId,
                       QList<Permission> list, ResetDone done) {
    std::optional<QString> firstFailure;
    for (Permission permission : list) {
        auto task = repository->setProfilePermission(profileId, permission, std::nullopt);
        const PermissionEditResult result = co_await std::move(task);
        // If the first call succeeds and the second and third fail, the second one's message is
        // kept.
        if (!result.ok() && !firstFailure)
            firstFailure = result.message();
    }
    if (self)
        done(*self, firstFailure);
}

}  // namespace

PermissionEdits::PermissionEdits(std::shared_ptr<PermissionEditorRepository> repository,
                                 QObject* parent)
    : StateHolder({}, parent), m_repository(std::move(repository)) {}

PermissionEdits::PermissionEdits(ProviderContainer& container, QObject* parent)
    : PermissionEdits(container.read(permissionEditorRepositoryProvider), parent) {}

// Not a coroutine itself: it prepares the guarded pointer and the callback as named values and
// returns the task of runEdit().
QCoro::Task<> PermissionEdits::startEdit(PermissionEdits* edits, QString wire,
                                         QCoro::Task<PermissionEditResult> task) {
    QPointer<PermissionEdits> self(edits);
    EditDone done = [](PermissionEdits& e, const QString& w, const PermissionEditResult& r) {
        e.answered(w, r);
    };
    return runEdit(self, wire, std::move(task), done);
}

// `list` has to be the one resetAll() marked, or some names would stay in the saving set and their
// rows inert. A single failure replaces the notice, even when other calls succeeded.
void PermissionEdits::resetDone(const QList<Permission>& list,
                                const std::optional<QString>& failure, const QString& notice) {
    PermissionEditsState next = state();
    for (Permission p : list)
        next.saving.erase(permissions::wire(p));
    next.error = failure;
    if (failure)
        next.notice.reset();
    else
        next.notice = notice;
    setState(std::move(next));
}

// Ends a permission edit or a ceiling edit. A ceiling passes a name that was never inserted, and
// erasing it changes nothing.
void PermissionEdits::answered(const QString& wire, const PermissionEditResult& result) {
    PermissionEditsState next = state();
    next.saving.erase(wire);
    if (result.ok()) {
        next.error.reset();
        next.notice = kSaved;
    } else {
        next.error = result.message();
        next.notice.reset();
    }
    setState(std::move(next));
}

// The mark is published before the call starts. In the other order, an answer that came at once
// would erase the name first and the row would then be marked for good.
void PermissionEdits::setForRole(QString role, Permission permission, bool allowed) {
    const QString wire = permissions::wire(permission);
    setState(permissionEditsSaving(state(), wire));
    auto task = m_repository->setRolePermission(role, permission, allowed);
    runUnawaited(startEdit(this, wire, std::move(task)));
}

// An `allowed` without a value takes the person back to the role, with the same call that
// runReset() makes for each permission.
void PermissionEdits::setForPerson(QString profileId, Permission permission,
                                   std::optional<bool> allowed) {
    const QString wire = permissions::wire(permission);
    setState(permissionEditsSaving(state(), wire));
    auto task = m_repository->setProfilePermission(profileId, permission, allowed);
    runUnawaited(startEdit(this, wire, std::move(task)));
}

// Marks all the rows together, and they are released together after the last call. An empty list
// makes no call and goes straight to showing `doneNotice`.
void PermissionEdits::resetAll(QString profileId, QList<Permission> list, QString doneNotice) {
    PermissionEditsState next = state();
    for (Permission p : list)
        next.saving.insert(permissions::wire(p));
    next.error.reset();
    next.notice.reset();
    setState(std::move(next));
    QPointer<PermissionEdits> self(this);
    // Captured by value, because the callback runs long after the arguments of this method are
    // gone.
    ResetDone done = [list, doneNotice](PermissionEdits& edits, std::optional<QString> failure) {
        edits.resetDone(list, failure, doneNotice);
    };
    auto run = runReset(self, m_repository, profileId, list, done);
    runUnawaited(std::move(run));
}

// The presence of `role` picks the stricter rule. "120" is refused without a call, "15" is sent as
// 15, and an empty text is sent without a percentage for a person but refused for a role.
void PermissionEdits::setCeiling(QString typed, std::optional<QString> role,
                                 std::optional<QString> profileId) {
    const auto input = permission_rules::readCeiling(typed, role.has_value());
    if (!input.error.isEmpty()) {
        refuse(input.error);
        return;
    }
    PermissionEditsState next = state();
    next.error.reset();
    next.notice.reset();
    setState(std::move(next));
    auto task = m_repository->setDiscountCeiling(role, profileId, input.pct);
    // The ceiling is not a permission of its own: nothing is marked saving.
    runUnawaited(startEdit(this, QString(), std::move(task)));
}

// The saving set is left as it is, since running calls still have to take their names out.
void PermissionEdits::clearTexts() {
    PermissionEditsState next = state();
    next.error.reset();
    next.notice.reset();
    setState(std::move(next));
}

void PermissionEdits::refuse(const QString& message) {
    PermissionEditsState next = state();
    next.notice.reset();
    next.error = message;
    setState(std::move(next));
}

}  // namespace velora
