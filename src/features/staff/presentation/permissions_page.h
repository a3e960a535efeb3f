#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class ModalTextField;
class PageSearchField;
class PermissionEdits;
class StaffViewHolder;
namespace staff_parts {
class StaffSplit;
}
class ProviderContainer;

// The permissions page: a person's permissions (departures from their role)
// and a role's, each a three- or two-way choice per permission with the
// locks the backend decides alone, the discount ceilings, and a reset of a
// person to their role. Every edit is a backend call; the rows change only
// when the pull brings them back.
class PermissionsPage : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~PermissionsPage() override;

    enum class Tab { person, role };

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void rebuildParts();
    void choose(Tab tab, std::optional<QString> role, std::optional<QString> person);
    QWidget* permissionRows(bool roleTab, const QString& role, const QString& key,
                            std::optional<QString> personId, bool canEdit);
    QWidget* ceilingEditor(bool roleTab, const QString& role, std::optional<QString> personId,
                           bool canEdit);

    StaffViewHolder* m_view;
    std::unique_ptr<PermissionEdits> m_edits;
    QVBoxLayout* m_notes;
    QVBoxLayout* m_tabsHolder;
    staff_parts::StaffSplit* m_split;
    QVBoxLayout* m_list;
    QVBoxLayout* m_card;
    PageSearchField* m_search;
    QPointer<ModalTextField> m_ceiling;
    QString m_ceilingText;
    std::optional<QString> m_ceilingKey;
    QString m_query;
    Tab m_tab = Tab::person;
    QString m_role = QStringLiteral("cashier");
    std::optional<QString> m_selectedId;
    bool m_wide = false;
};

}  // namespace velora
