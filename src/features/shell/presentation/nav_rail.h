#pragma once

#include "core/display/rail_keys.h"
#include "domain/navigation/destination.h"
#include "features/shell/presentation/notification_bell.h"
#include "features/shell/presentation/phone_bar.h"
#include "features/shell/presentation/rail_parts.h"
#include "kit/layout/pos_layout.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

class QScrollArea;

namespace velora {

class NotificationBell;
class PhoneBar;
class ProviderContainer;
class RailEditButton;
class RailFootButton;
class RailItem;
class RailUser;

struct NavRailValues {
    PosLayout layout;
    // Stores a new phone-bar list; none on wide layouts.
    std::function<void(RailList)> onSaveKeys;
    Destination active = Destination::sell;
    RailList railKeys;
    std::function<void(Destination)> onSelect;
    QString userName;
    QString roleLabel;
    std::optional<QString> pharmacyLabel;
    std::set<Destination> attention;
    std::function<void()> onShiftSwitch;
    std::function<void()> onHome;
};

// The shell's navigation. Wider than 900: a column at the shell's edge with
// the person block, the rail list's items (scrolling without a scrollbar when
// they do not fit) and a fixed foot (customise, home, bell, the shift switch
// when the person block is hidden, settings). 900 or less: the phone bottom
// bar built from the same values. The list is shown whole, whatever the
// person may open. It keeps no state: every change arrives through setValues.
class NavRail : public QWidget {
    Q_OBJECT
public:
    explicit NavRail(ProviderContainer& container, QWidget* parent = nullptr);

    void setValues(NavRailValues values);
    const NavRailValues& values() const { return m_values; }

    RailItem* item(Destination destination) const;
    QList<RailItem*> items() const;
    RailUser* user() const { return m_user; }
    RailFootButton* homeButton() const { return m_home; }
    RailFootButton* shiftButton() const { return m_shift; }
    RailFootButton* settingsButton() const { return m_settings; }
    RailEditButton* editButton() const { return m_edit; }
    NotificationBell* bell() const { return m_bell; }
    PhoneBar* phoneBar() const { return m_phoneBar; }
    QScrollArea* itemScroll() const { return m_scroll; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scrolls the items so the active one stands whole above the foot.
    void revealActive();
    void rebuild();
    void updateFlags();

    ProviderContainer& m_container;
    NavRailValues m_values;
    bool m_built = false;
    QWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<RailItem*> m_items;
    QPointer<RailUser> m_user;
    QPointer<RailFootButton> m_home;
    QPointer<RailFootButton> m_shift;
    QPointer<RailFootButton> m_settings;
    QPointer<RailEditButton> m_edit;
    QPointer<NotificationBell> m_bell;
    QPointer<PhoneBar> m_phoneBar;
};

}  // namespace velora
