#pragma once

#include "domain/navigation/destination.h"
#include "features/shell/presentation/nav_rail.h"
#include "features/shell/presentation/shell_pages.h"
#include "features/shell/presentation/top_bar.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/single_child_host.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace velora {

class AttentionHolder;
class NavRail;
class ShellPreferences;
class PosLayoutScope;
class ProviderContainer;
class SingleChildHost;
class TopBar;

// The frame around every destination page: it publishes the layout of its
// size, and shows the wide shell above 900 (page column, the cart panel on
// sell, the rail) or the phone shell (page column above the bottom bar, and
// on sell the floating cart bar that opens the cart sheet). Above the page:
// the top bar and, for pages outside the default rail, the bar back to the
// lists. It changes no data itself; every action goes to the navigation
// state, the open bills, the preferences or a dialog.
class AppShell : public QWidget {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*(Destination)>;

    AppShell(ProviderContainer& container, PageBuilder pageBuilder, QWidget* parent = nullptr);
    ~AppShell() override;

    // The cart panel exists only while a document may be posted.
    void setHasCartPanel(bool has);
    bool hasCartPanel() const { return m_hasCart; }

    bool isWide() const { return m_wide; }
    PosLayout layout() const;
    TopBar* topBar() const { return m_topBar; }
    NavRail* rail() const { return m_rail; }
    QWidget* page() const;
    QWidget* backToLists() const { return m_backToLists; }
    QWidget* cartBox() const { return m_cartBox; }
    QWidget* cartBar() const { return m_cartBar; }
    QWidget* scrim() const { return m_scrim; }
    QWidget* sheet() const { return m_sheet; }
    // Jumps the sheet's and scrim's animations to their end.
    void settle();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void buildFrame();
    void placeOverlays();
    void setSheetOpen(bool open);
    QString userName() const;
    QString roleLabel() const;
    std::optional<QString> whereAmI() const;

    ProviderContainer& m_container;
    PageBuilder m_pageBuilder;
    ShellPreferences* m_prefs;
    AttentionHolder* m_attention;
    PosLayoutScope* m_scope;
    bool m_hasCart = false;
    bool m_wide = true;
    bool m_framed = false;
    bool m_pending = false;
    std::optional<PageKey> m_pageKey;

    QPointer<QWidget> m_frame;
    QPointer<TopBar> m_topBar;
    QPointer<QWidget> m_backToLists;
    QPointer<SingleChildHost> m_pageHost;
    QPointer<QWidget> m_cartBox;
    QPointer<NavRail> m_rail;
    QPointer<QWidget> m_cartBar;
    QPointer<QWidget> m_scrim;
    QPointer<QWidget> m_sheet;
    QVariantAnimation* m_sheetMotion;
    QVariantAnimation* m_scrimMotion;
};

}  // namespace velora
