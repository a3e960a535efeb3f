#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

#include "features/staff/application/staff_views.h"

class QBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace velora {

class PageSearchField;
namespace staff_parts {
class StaffSplit;
}
class PageTable;
class PageTableModel;
class ProviderContainer;

// The users page: figures over the staff, the staff table with each
// account's switch, the shown person's card with the role selector, and for
// a person holding manageStaff the pending invitations and the invitation
// dialog. Until the settings page hosts it, the account section opens from
// here as a page of its own.
class UsersPage : public QWidget {
    Q_OBJECT
public:
    explicit UsersPage(ProviderContainer& container, QWidget* parent = nullptr);

    // The person the detail card shows now, if any.
    std::optional<QString> shownId() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTable();
    void rebuild();
    void rebuildParts();
    void rebuildHero(bool canManage);
    void invite();
    void revoke(QString inviteId);
    void toggle(QString profileId, bool active);
    void setRole(QString profileId, QString role);
    void setError(std::optional<QString> error);
    void openAccount();

    ProviderContainer& m_container;
    StaffViewHolder* m_view;
    QStackedLayout* m_stack;
    QWidget* m_main;
    QPointer<QWidget> m_account;
    QVBoxLayout* m_hero;
    QVBoxLayout* m_stats;
    QVBoxLayout* m_error;
    staff_parts::StaffSplit* m_split;
    QVBoxLayout* m_pending;
    QVBoxLayout* m_emptyHolder;
    PageTable* m_staffTable;
    PageTableModel* m_model;
    // The rows of the table as shown (after the search).
    QList<staff::StaffMember> m_shown;
    QWidget* m_stamps;
    QHash<QString, QWidget*> m_rolePills;
    QHash<QString, QWidget*> m_avatars;
    // Off and on, inert then live.
    std::array<QWidget*, 4> m_switches{};
    bool m_canManage = false;
    QVBoxLayout* m_detail;
    PageSearchField* m_search;
    QString m_query;
    std::optional<QString> m_selectedId;
    bool m_wide = false;
    bool m_heroBuiltFor = false;
    bool m_heroBuilt = false;
};

}  // namespace velora
