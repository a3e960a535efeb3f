/*
 * Listens to the last scan and shows its notice in a pill until the countdown or a tap hides it.
 * Both ways end in hideToast, which also clears the scan.
 */
#include "features/sell/presentation/scan_toast.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/scanner/application/scan_notice.h"
#include "features/scanner/application/scan_router.h"
#include "features/sell/presentation/toast_pill_p.h"
#include "kit/theme/colour_roles.h"

namespace velora {

ScanToast::ScanToast(ProviderContainer& container, QWidget* host)
    : QObject(host), m_container(container), m_pill(new ToastPill(520, 2, kRank, host)) {
    m_pill->setObjectName(QStringLiteral("scanToast"));
    m_pill->setOnTap([this] { hideToast(); });
    container.listen(lastScanProvider, this, [this](const LastScan& last) {
        const auto& outcome = last.state();
        if (!outcome)
            return;
        // A scan that yields no notice returns before the timer is touched, so a pill already
        // showing keeps its text and its countdown.
        const auto notice = scanNoticeFor(*outcome);
        if (!notice)
            return;
        m_timer.reset();
        m_pill->setContent(notice->icon, Roles::danger.base, notice->title, notice->detail);
        m_pill->setShown(true);
        QPointer<ScanToast> self(this);
        m_timer = m_container.read(clockProvider)->callAfter(kShowMs, this, [self] {
            if (self)
                self->hideToast();
        });
    });
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the
// complete type to delete it.
ScanToast::~ScanToast() = default;

void ScanToast::hideToast() {
    m_timer.reset();
    m_pill->setShown(false);
    m_container.read(lastScanProvider).clear();
}

}  // namespace velora
