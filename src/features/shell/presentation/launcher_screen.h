#pragma once

#include "domain/navigation/destination.h"
#include "features/shell/presentation/notification_bell.h"
#include "kit/layout/pos_layout_scope.h"

#include <QPointer>

namespace velora {

class AttentionHolder;
class ShellPreferences;
class NotificationBell;
class ProviderContainer;

// The first screen after unlocking, unless this device skips it: the
// pharmacy and the person, the bell, one large tile that opens the point of
// sale in the chosen mode (with the mode switch), six tiles to other places,
// and the switch that skips the launcher at the next start. It tests no
// permission: what a destination shows is the page switch's business.
class LauncherScreen : public PosLayoutScope {
    Q_OBJECT
public:
    // The six tiles, in order.
    static const QList<Destination>& tiles();
    // Columns of the tile grid in an available width.
    static int columnsFor(const PosLayout& layout, qreal available);

    explicit LauncherScreen(ProviderContainer& container, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    NotificationBell* bell() const { return m_bell; }

private:
    void scheduleRebuild();
    void rebuild();

    ProviderContainer& m_container;
    ShellPreferences* m_prefs;
    AttentionHolder* m_attention;
    bool m_compact = false;
    bool m_pending = false;
    qreal m_builtWidth = -1;
    QPointer<NotificationBell> m_bell;
};

}  // namespace velora
