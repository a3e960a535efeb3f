#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velora {

class PageBody;
class PosLayoutScope;
class ProviderContainer;
class SettingsNav;
class SettingsPageViewHolder;
class PosLayout;
struct SettingsPageView;

// The page of the settings destination: the title, the read-only note for a
// person without manageSettings, the navigation of the eleven sections and
// the selected section's body, beside the navigation above 1180 and under it
// otherwise. The sections of other areas (devices, sync, account, …) come
// from the screen registry (setSettingsSectionBuilder); one not registered
// says it is still being set up.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

    SettingsPageViewHolder* view() const { return m_view; }
    SettingsNav* nav() const { return m_nav; }
    QWidget* body() const { return m_body; }

protected:
    bool event(QEvent* event) override;

private:
    void show(const SettingsPageView& v);
    QWidget* buildBody(const SettingsPageView& v);
    // The sections this area builds itself; null for another area's.
    QWidget* ownSection(const QString& id);
    void findScope();
    void follow(const PosLayout& layout);
    void place();

    ProviderContainer& m_container;
    SettingsPageViewHolder* m_view;
    PageBody* m_page;
    QWidget* m_note;
    QWidget* m_main;
    SettingsNav* m_nav;
    QPointer<QWidget> m_body;
    QString m_bodyKey;
    std::optional<QString> m_noteText;
    QPointer<PosLayoutScope> m_scope;
    bool m_sidebar = false;
    bool m_placed = false;
};

}  // namespace velora
