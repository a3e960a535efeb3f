/*
 * Shows a warning strip for as long as staleDrawerProvider holds a shift, and hides it otherwise.
 * The constructor builds the widgets once and subscribes to the provider; from then on refresh()
 * decides visibility and wording. A tap on the button only starts endShift(), and the strip goes
 * away when the provider no longer gives a shift.
 */
#include "features/shifts/presentation/stale_drawer_banner.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/session/shift.h"
#include "features/shifts/presentation/close_shift_dialog.h"
#include "kit/icon/ic.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velora {

StaleDrawerBanner::StaleDrawerBanner(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("staleDrawerBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(new Ic(PosIcon::wallet, 20, Roles::warn.strong));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_line = new TextBlock({}, AppText::sans(13.5).withWeight(800).withColor(Roles::warn.strong));
    m_line->setObjectName(QStringLiteral("staleDrawerLine"));
    texts->addWidget(m_line);
    texts->addWidget(
        new TextBlock(QStringLiteral("درجٌ مفتوح من يوم مضى يمنع إغلاق ذلك اليوم — أنهِها أولاً"),
                      AppText::sans(12.5).withColor(T::ink2)));
    row->addLayout(texts, 1);
    PageButtonOptions end;
    end.label = QStringLiteral("إنهاء الجلسة");
    end.kind = Tone::warn;
    end.pill = true;
    // The lambda uses the banner and its container reference, so the container must outlive the
    // banner.
    end.onTap = [this] { endShift(this, m_container); };
    auto* button = new PageButton(end);
    button->setObjectName(QStringLiteral("staleDrawerEnd"));
    row->addWidget(button, 0, Qt::AlignVCenter);
    // The listener ignores the value it is handed, as refresh() reads the provider itself.
    container.listen(staleDrawerProvider, this, [this](const auto&) { refresh(); });
    // Sets the first state without waiting for a change; it must follow the creation of m_line,
    // which it writes to.
    refresh();
}

// Both values are isolated left to right, since digit groups joined by hyphens could otherwise
// swap places inside the Arabic sentence.
QString StaleDrawerBanner::lineOf(const Shift& shift) {
    return QStringLiteral("الجلسة ") +
           isolate(shift.shiftNo, {.leftToRight = true, .unbroken = true}) +
           QStringLiteral(" ما زالت مفتوحة من ") +
           isolate(shift.businessDate, {.leftToRight = true, .unbroken = true});
}

void StaleDrawerBanner::refresh() {
    const std::optional<Shift> stale = m_container.read(staleDrawerProvider);
    setVisible(stale.has_value());
    if (stale)
        m_line->setText(lineOf(*stale));
}

void StaleDrawerBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Roles::warn.soft);
    // Draws a one-pixel rule on the last row: at a height of 60 it sits at y 59.
    p.fillRect(QRect(0, height() - 1, width(), 1), Roles::warn.base);
}

}  // namespace velora
