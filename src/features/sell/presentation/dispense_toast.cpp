/*
 * Listens to the last dispense notice and shows a new, non-empty one in a pill. A tap or the timer
 * ends in hideToast(), which also clears the notice in the provider. The listener fires at once,
 * so a notice already waiting shows too.
 */
#include "features/sell/presentation/dispense_toast.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "domain/common/bidi_text.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/toast_pill_p.h"
#include "kit/theme/colour_roles.h"

namespace velora {

DispenseToast::DispenseToast(ProviderContainer& container, QWidget* host)
    : QObject(host), m_container(container), m_pill(new ToastPill(560, 2, kRank, host)) {
    m_pill->setObjectName(QStringLiteral("dispenseToast"));
    m_pill->setOnTap([this] { hideToast(); });
    container.listen(lastDispenseNoticeProvider, this,
                     [this](const LastDispenseNotice& last) {
                         const auto& notice = last.state();
                         if (notice && !notice->isEmpty() && notice != m_previous)
                             showNotice(*notice);
                         // Empty states are remembered as well, so a notice equal to one shown
                         // before the clear counts as new again.
                         m_previous = notice;
                     },
                     {.fireImmediately = true});
}

DispenseToast::~DispenseToast() = default;

void DispenseToast::showNotice(const DispenseNotice& notice) {
    // Drops the earlier timer first, so a replacing notice gets its full 4200 ms.
    m_timer.reset();
    // One controlled product is enough to turn the circle from warn to danger.
    const QColor circle = notice.controlled.isEmpty() ? Roles::warn.base : Roles::danger.base;
    m_pill->setContent(PosIcon::alert, circle, notice.title(), joinIsolated(notice.names()));
    m_pill->setShown(true);
    QPointer<DispenseToast> self(this);
    m_timer = m_container.read(clockProvider)->callAfter(kShowMs, this, [self] {
        if (self)
            self->hideToast();
    });
}

void DispenseToast::hideToast() {
    m_timer.reset();
    m_pill->setShown(false);
    m_container.read(lastDispenseNoticeProvider).clear();
}

}  // namespace velora
