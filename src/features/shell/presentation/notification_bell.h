#pragma once

#include "domain/navigation/destination.h"
#include "kit/controls/hover_button.h"
#include "kit/overlay/overlay_route.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace velora {

class BellBadge;
class OverlayRoute;
class ProviderContainer;

enum class BellPlacement { rail, header };
// "BellPlacement.rail", "BellPlacement.header".
QString toString(BellPlacement placement);

// The bell with the count of unread notifications; a tap opens the panel
// "التنبيهات" beside it (above and to the right of a rail bell, below a header
// bell), and the bell, a tap outside the panel or a choice in it closes it.
class NotificationBell : public HoverButton {
    Q_OBJECT
public:
    NotificationBell(ProviderContainer& container, BellPlacement placement,
                     QWidget* parent = nullptr);
    ~NotificationBell() override;

    BellPlacement placement() const { return m_placement; }
    bool isOpen() const { return m_route != nullptr; }
    int unread() const { return m_unread; }
    QWidget* panel() const;
    // The unread count's badge while it shows: beside the bell, over its
    // top-left corner (5 outside it in the header, 2 inside it on the rail).
    QWidget* badge() const;

    // The panel's width for a screen W wide: W − 24 held to 0..378.
    static qreal panelWidthFor(qreal screenWidth);
    // The panel's greatest height: 0.74 of the screen's, held to 0..620.
    static qreal panelMaxHeightFor(qreal screenHeight);
    // The sideways nudge of a header panel whose bell's left edge is at x.
    static qreal headerNudge(qreal x, qreal screenWidth);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint badgeOffset() const;
    void placeBadge();
    void toggle();
    void showOverlay();
    void removeOverlay();
    void refresh();

    ProviderContainer& m_container;
    BellPlacement m_placement;
    QPointer<OverlayRoute> m_route;
    QPointer<BellBadge> m_badge;
    QList<QPointer<QWidget>> m_watched;
    int m_unread = 0;
};

}  // namespace velora
