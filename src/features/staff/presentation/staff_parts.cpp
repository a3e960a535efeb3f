/*
 * Helpers for staff pages: text and colour styling, a page head with a link button, focus kept
 * across a rebuild, and a two-column split. Around a rebuild, focusSpot has to run while the old
 * widgets still exist and restoreFocus after their replacements are in place. The spot carries a
 * path of object names, since the new widgets can only be found by name. The width test in isWide
 * yields the kind of flag that StaffSplit::setWide takes to switch between side by side and
 * stacked.
 */
#include "features/staff/presentation/staff_parts.h"

#include <QGraphicsOpacityEffect>

#include "features/navigation/application/navigation_providers.h"
#include "kit/page/page_hero.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velora::staff_parts {

// The widget owns its effect and holds one at a time, so a second call replaces the first opacity
// rather than multiplying it.
void dim(QWidget* widget, qreal opacity) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

QColor roleColour(const QString& role) {
    if (role == u"owner")
        return T::brand;
    if (role == u"manager")
        return Roles::managerRole;
    if (role == u"pharmacist")
        return T::green;
    // Any other role, an empty string included, ends up orange.
    return T::orange;
}

TextBlock* text(const QString& value, qreal size, const QColor& color, int weight) {
    return new TextBlock(
        value, AppText::sans(size).withColor(color).withWeight(weight).withLineHeight(1.6));
}

PageHero* pageHead(ProviderContainer& container, const QString& title, PosIcon icon,
                   const PageLink& link, const QList<PageButtonOptions>& before,
                   const QList<PageButtonOptions>& after) {
    PageButtonOptions other;
    other.label = link.label;
    other.icon = link.icon;
    other.kind = Tone::plain;
    other.phone = PagePhoneButton::icon;
    if (link.live) {
        // The tap runs long after this call, so the destination is copied, while the container is
        // held by bare pointer and must outlive the button.
        ProviderContainer* c = &container;
        const Destination to = link.destination;
        other.onTap = [c, to] { c->read(activeDestinationProvider).select(to); };
    }
    QList<PageButtonOptions> buttons = before;
    buttons.append(other);
    buttons.append(after);
    return new PageHero(title, icon, buttons);
}

std::optional<FocusSpot> focusSpot(QWidget* page) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !page->isAncestorOf(focused))
        return std::nullopt;
    FocusSpot spot;
    spot.was = focused;
    spot.inEdit = qobject_cast<QLineEdit*>(focused) != nullptr;
    // Prepending while climbing puts the outermost name first: a focused "field" in an unnamed box
    // inside "card" gives card, field. Unnamed layers and the page itself are left out.
    for (QWidget* w = focused; w && w != page; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            spot.path.prepend(w->objectName());
    }
    if (spot.path.isEmpty())
        return std::nullopt;
    return spot;
}

void restoreFocus(QWidget* page, const std::optional<FocusSpot>& spot) {
    // Only when the focused part itself went with the rebuild.
    if (!spot || (spot->was && spot->was->isVisible()))
        return;
    // New parts of a shown page are shown from the event loop: the focus
    // follows once they are.
    QPointer<QWidget> guard(page);
    // Where Qt put the focus when the part went.
    QPointer<QWidget> interim(QApplication::focusWidget());
    const FocusSpot wanted = *spot;
    QMetaObject::invokeMethod(
        page,
        [guard, interim, wanted] {
            if (!guard)
                return;
            if (QApplication::focusWidget() != interim.data())
                return;  // the person has moved on meanwhile
            QWidget* at = guard;
            // Each name is looked up at any depth below the previous match, so unnamed layers
            // don't matter. Hidden namesakes are passed over, and a missing step leaves the focus
            // alone.
            for (const QString& name : wanted.path) {
                QWidget* next = nullptr;
                for (QWidget* candidate : at->findChildren<QWidget*>(name)) {
                    if (candidate->isVisible()) {
                        next = candidate;
                        break;
                    }
                }
                if (!next)
                    return;
                at = next;
            }
            if (wanted.inEdit) {
                if (auto* edit = at->findChild<QLineEdit*>())
                    at = edit;
            }
            at->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool isWide(const QWidget* page) {
    // Dividing by dp(1) takes the display scale out: at 1.5, a page 1800 pixels wide counts as
    // 1200 and is wide, while 1770 gives exactly 1180 and is not.
    return page->width() / dp(1) > 1180;
}

StaffSplit::StaffSplit(Fixed fixed, qreal sideWidth, QWidget* parent)
    : QWidget(parent), m_fixed(fixed), m_sideWidth(sideWidth) {
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(dpi(16));
    auto column = [this](QVBoxLayout*& layout, int stretch) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        m_split->addWidget(box, stretch);
    };
    column(m_list, fixed == Fixed::list ? 0 : 1);
    column(m_detail, fixed == Fixed::detail ? 0 : 1);
}

void StaffSplit::setWide(bool wide) {
    // In reading order: the list at the start (the right), the detail after it.
    m_split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QWidget* side = (m_fixed == Fixed::list ? m_list : m_detail)->parentWidget();
    if (wide) {
        side->setFixedWidth(dpi(m_sideWidth));
    } else {
        // setFixedWidth pinned both minimum and maximum, so both must be released or the stacked
        // column would keep its side width.
        side->setMinimumWidth(0);
        side->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

}  // namespace velora::staff_parts
