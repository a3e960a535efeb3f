#pragma once

#include "core/providers/state_holder.h"
#include "data/staff/permission_editor_repository.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <set>

namespace velora {

class ProviderContainer;

// What the permissions page shows of its edits: the warning and the notice
// (at most one is set by an answer) and the permissions being saved, by wire
// name, whose rows are inert on every role and person meanwhile.
struct PermissionEditsState {
    std::optional<QString> error;
    std::optional<QString> notice;
    std::set<QString> saving;

    bool operator==(const PermissionEditsState&) const = default;
};

// The edits of the permissions page, each a backend call made at once. Every
// answer that arrives while the holder lives sets the texts; the last to
// arrive wins. Nothing is written locally: the rows change with the pull.
class PermissionEdits : public StateHolder<PermissionEditsState> {
    Q_OBJECT

public:
    static const QString kSaved;

    explicit PermissionEdits(std::shared_ptr<PermissionEditorRepository> repository,
                             QObject* parent = nullptr);
    // Over the container's permission editor.
    explicit PermissionEdits(ProviderContainer& container, QObject* parent = nullptr);

    void setForRole(QString role, Permission permission, bool allowed);
    void setForPerson(QString profileId, Permission permission, std::optional<bool> allowed);
    // Takes every listed departure back to the role, one call after another;
    // a failure does not stop the others, and the first failure is shown.
    void resetAll(QString profileId, QList<Permission> departures, QString doneNotice);
    // Checks the typed text first; `role` on the role tab, else `profileId`.
    void setCeiling(QString typed, std::optional<QString> role, std::optional<QString> profileId);
    // A new tab, role or person: both texts go.
    void clearTexts();
    // The error strip's own texts, set without a call.
    void refuse(const QString& message);

    // Internal: the answers of the calls.
    void answered(const QString& wire, const PermissionEditResult& result);
    void resetDone(const QList<Permission>& list, const std::optional<QString>& failure,
                   const QString& notice);

private:
    static QCoro::Task<> startEdit(PermissionEdits* edits, QString wire,
                                   QCoro::Task<PermissionEditResult> task);

    std::shared_ptr<PermissionEditorRepository> m_repository;
};

}  // namespace velora
