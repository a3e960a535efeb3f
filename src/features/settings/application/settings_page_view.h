#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "domain/session/pharmacy_profile.h"
#include "kit/icon/pos_icon.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// One entry of the settings navigation.
struct SettingsSection {
    QString id;
    PosIcon icon;
    QString title;
    QString subtitle;
    friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};

// The eleven sections of the settings page, in order.
const QList<SettingsSection>& settingsSections();

// The navigation grid: rows of `columns` cells holding indices into `count`
// sections in order, the last row padded with -1.
QList<QList<int>> settingsNavRows(int count, int columns);

// What the page shows for the selected section.
enum class SettingsBody {
    // No pharmacy row yet: the empty card.
    noProfile,
    identity,
    money,
    selling,
    alerts,
    // A section of another area, built through the screen registry.
    other,
};

struct SettingsPageView {
    QString selected = QStringLiteral("pharmacy");
    // The warning over the page while the person may not change settings.
    std::optional<QString> readOnlyNote;
    bool editable = false;
    SettingsBody body = SettingsBody::noProfile;
    // The body's key ("money-" + the pharmacy id, …): a new key builds the
    // section afresh. Empty for the other areas' sections (keyed by id).
    QString bodyKey;
    friend bool operator==(const SettingsPageView&, const SettingsPageView&) = default;
};

namespace settings_page_view {

// The body of `id` with or without a pharmacy row.
SettingsBody bodyOf(const QString& id, bool hasProfile);
QString keyOf(SettingsBody body, const std::optional<PharmacyProfile>& profile);

}  // namespace settings_page_view

// The settings page's state: the selected section, the profile it has and the
// settings right. The owner-push bridge is kept alive while the page is.
class SettingsPageViewHolder : public StateHolder<SettingsPageView> {
    Q_OBJECT
public:
    explicit SettingsPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // A tap in the navigation; an unknown id or the selected one changes nothing.
    void select(const QString& id);

private:
    void refresh();

    ProviderContainer& m_container;
    QString m_selected = QStringLiteral("pharmacy");
    // The last profile delivered: a failing query keeps showing it.
    std::optional<PharmacyProfile> m_profile;
};

}  // namespace velora
