/*
 * Shows the push notification preferences as one card of three rows, with up to two notes above
 * it, and rebuilds all of it from a PushSettingsView each time the view holder signals a change.
 * Control runs in a loop: a switch calls the holder, the holder signals, and show draws the new
 * state. No widget is updated in place, so focus is carried across a rebuild by object name, which
 * makes those names part of how the section works.
 */
#include "features/sync/presentation/push_settings_section.h"

#include "features/sync/application/push_registrar.h"
#include "kit/layout/layout_clearing.h"
#include "kit/page/page_card.h"
#include "kit/settings/setting_controls.h"
#include "kit/settings/setting_row.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Plain, accent and danger are listed without a colour of their own, so a status carrying one of
// them is drawn muted. The return after the switch also covers a value outside the enumeration.
QColor pushSectionColour(Tone tone) {
    switch (tone) {
        case Tone::muted:
            return T::muted;
        case Tone::warn:
            return T::orangeDeep;
        case Tone::ok:
            return T::greenDeep;
        case Tone::plain:
        case Tone::accent:
        case Tone::danger:
            break;
    }
    return T::muted;
}

}  // namespace

// The column has to exist before show runs, because show clears it and fills it. The direct call
// at the end draws the first state without waiting for a signal.
PushSettingsSection::PushSettingsSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new PushSettingsViewHolder(container, this)) {
    setObjectName(QStringLiteral("pushSettingsSection"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(dpi(12));
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
}

void PushSettingsSection::show(const PushSettingsView& v) {
    QWidget* focused = QApplication::focusWidget();
    // Read before the names are wiped below, since afterwards the focused widget could no longer
    // be identified. The name stays empty when the focus is outside this section, and then nothing
    // is refocused at the end.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    // The parts going keep no name, so a lookup by name finds only the new ones.
    for (QObject* old : findChildren<QObject*>())
        old->setObjectName(QString());
    clearLayout(m_column);
    // The switch handlers capture this guarded pointer, not the section, so a call that comes
    // after the holder is gone does nothing.
    QPointer<PushSettingsViewHolder> holder(m_view);
    if (v.infoNote) {
        auto* note = new SettingNote(*v.infoNote, PosIcon::alert, Tone::accent);
        note->setObjectName(QStringLiteral("pushNotOwnerNote"));
        m_column->addWidget(note);
    }
    if (v.warnNote) {
        auto* note = new SettingNote(*v.warnNote, PosIcon::alert, Tone::warn);
        note->setObjectName(QStringLiteral("pushNoPermissionNote"));
        m_column->addWidget(note);
    }
    auto* card = new PageCard;
    card->setObjectName(QStringLiteral("pushCard"));
    auto* enabled = new SettingSwitch(v.enabled, [holder](bool on) {
        if (holder)
            holder->setEnabled(on);
    });
    enabled->setObjectName(QStringLiteral("pushEnabledSwitch"));
    // When showFiguresEnabled is false the switch still shows the stored value but receives an
    // empty function, so it has no handler through which to change the setting.
    auto* figures = new SettingSwitch(
        v.showFigures, v.showFiguresEnabled ? std::function<void(bool)>([holder](bool on) {
            if (holder)
                holder->setShowFigures(on);
        })
                                            : std::function<void(bool)>());
    figures->setObjectName(QStringLiteral("pushFiguresSwitch"));
    auto* status = new SettingValue(v.statusText, pushSectionColour(v.statusTone));
    status->setObjectName(QStringLiteral("pushStatusValue"));
    auto* enabledRow = new SettingRow(
        QStringLiteral("إشعارات الصيدلية"),
        QStringLiteral("للمالك: عند ختم كل يوم يصل صافي المبيعات وحالة الصندوق. وللمالك والمدير: "
                       "عند بيع بأقل من الكلفة أو بتجاوز آخر. اضغط عليه ليفتح التقرير أو سجل "
                       "النشاط."),
        enabled);
    enabledRow->setObjectName(QStringLiteral("pushEnabled"));
    auto* figuresRow = new SettingRow(
        QStringLiteral("إظهار الأرقام في الإشعار"),
        QStringLiteral("عند إيقافه تظهر على شاشة القفل كلمة «أُغلق اليوم» فقط، ويُذكر وجود فرق "
                       "في الصندوق دون مبلغ."),
        figures);
    figuresRow->setObjectName(QStringLiteral("pushFigures"));
    auto* statusRow = new SettingRow(QStringLiteral("الحالة"), QString(), status);
    statusRow->setObjectName(QStringLiteral("pushStatus"));
    for (QWidget* part : settingRows({enabledRow, figuresRow, statusRow}))
        card->addChild(part);
    m_column->addWidget(card);
    // Works only for a part that is built again under the same name: focus on pushFiguresSwitch
    // moves to the new pushFiguresSwitch. If no part has that name now, the focus is left alone.
    if (!focusName.isEmpty()) {
        if (auto* again = findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace velora
