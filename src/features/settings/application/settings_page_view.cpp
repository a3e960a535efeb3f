/*
 * Builds the settings page's navigation and its state: which section is selected, whether it may
 * be edited and which body it shows. SettingsPageViewHolder recomputes the whole view in
 * refresh(), on construction, on a change of the profile or the manageSettings right, and on a new
 * selection. There bodyOf() maps the section id to a body, and keyOf() derives that body's key
 * from the pharmacy id. Both work from the last profile delivered, so body and key agree even
 * while the provider holds no value.
 */
#include "features/settings/application/settings_page_view.h"

#include "core/providers/async_helpers.h"
#include "core/session/permission_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "domain/staff/permission.h"
#include "features/sync/application/push_registrar.h"

namespace velora {

// Built on the first call and shared from then on. The ids tie the code together: select() accepts
// only ids listed here and bodyOf() compares against the same strings, so a new entry needs its
// own case there or it shows the identity body.
const QList<SettingsSection>& settingsSections() {
    static const QList<SettingsSection> sections{
        {QStringLiteral("pharmacy"), PosIcon::building, QStringLiteral("بيانات الصيدلية"),
         QStringLiteral("الاسم والعنوان والهوية")},
        {QStringLiteral("money"), PosIcon::wallet, QStringLiteral("العملة والأسعار"),
         QStringLiteral("العملة وتقريب النقد")},
        {QStringLiteral("sale"), PosIcon::sell, QStringLiteral("البيع والفاتورة"),
         QStringLiteral("سلوك نقطة البيع")},
        {QStringLiteral("alerts"), PosIcon::alert, QStringLiteral("التنبيهات"),
         QStringLiteral("حدود النقص والصلاحية والدين")},
        {QStringLiteral("catalogue"), PosIcon::barcode, QStringLiteral("استيراد الكتالوج"),
         QStringLiteral("إضافة مواد وباركودات من ملف إكسل")},
        {QStringLiteral("devices"), PosIcon::print, QStringLiteral("الأجهزة"),
         QStringLiteral("الطابعة والماسح والدرج")},
        {QStringLiteral("users"), PosIcon::users, QStringLiteral("المستخدمون"),
         QStringLiteral("الحسابات والأدوار")},
        {QStringLiteral("sync"), PosIcon::refresh, QStringLiteral("المزامنة"),
         QStringLiteral("الاتصال ورفع العمليات")},
        {QStringLiteral("setup"), PosIcon::box, QStringLiteral("الإعداد الأولي"),
         QStringLiteral("الرصيد الافتتاحي")},
        {QStringLiteral("account"), PosIcon::user, QStringLiteral("حسابي"),
         QStringLiteral("حسابك وحذفه")},
        {QStringLiteral("about"), PosIcon::settings, QStringLiteral("عن النظام"),
         QStringLiteral("الإصدار والبناء")},
    };
    return sections;
}

// With 11 sections and 4 columns the rows start at 0, 4 and 8, and the last one is 8, 9, 10, -1. A
// count of 0 gives no rows at all.
QList<QList<int>> settingsNavRows(int count, int columns) {
    // The loop below advances by this number, so 0 would keep it on the first row for ever.
    columns = std::max(1, columns);
    QList<QList<int>> rows;
    for (int start = 0; start < count; start += columns) {
        QList<int> row;
        for (int i = start; i < start + columns; ++i)
            row.append(i < count ? i : -1);
        rows.append(row);
    }
    return rows;
}

namespace settings_page_view {

SettingsBody bodyOf(const QString& id, bool hasProfile) {
    static const QStringList others{QStringLiteral("catalogue"), QStringLiteral("devices"),
                                    QStringLiteral("users"),     QStringLiteral("sync"),
                                    QStringLiteral("setup"),     QStringLiteral("account"),
                                    QStringLiteral("about")};
    // Tested before the profile, so these sections open even when there is no pharmacy row.
    if (others.contains(id))
        return SettingsBody::other;
    if (!hasProfile)
        return SettingsBody::noProfile;
    if (id == QLatin1String("money"))
        return SettingsBody::money;
    if (id == QLatin1String("sale"))
        return SettingsBody::selling;
    if (id == QLatin1String("alerts"))
        return SettingsBody::alerts;
    // Reached by "pharmacy", and by an id that none of the tests above name.
    return SettingsBody::identity;
}

// The pharmacy id is part of the key, so another pharmacy changes it even when the section stays
// the same: money for id "p1" gives "money-p1", for "p2" "money-p2".
QString keyOf(SettingsBody body, const std::optional<PharmacyProfile>& profile) {
    if (!profile)
        return {};
    switch (body) {
        case SettingsBody::identity:
            return QStringLiteral("identity-") + profile->id;
        case SettingsBody::money:
            return QStringLiteral("money-") + profile->id;
        case SettingsBody::selling:
            return QStringLiteral("sale-") + profile->id;
        case SettingsBody::alerts:
            return QStringLiteral("alerts-") + profile->id;
        case SettingsBody::noProfile:
        case SettingsBody::other:
            break;
    }
    return {};
}

}  // namespace settings_page_view

SettingsPageViewHolder::SettingsPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<SettingsPageView>(SettingsPageView{}, parent), m_container(container) {
    // The delivered value is ignored because refresh() reads both providers itself, so one
    // callback serves both listeners.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(pharmacyProfileProvider, this, redraw);
    container.listen(canProvider(Permission::manageSettings), this, redraw);
    // Only kept alive: the owner-push bridge exists while the page is shown.
    container.listen(pushBridgeProvider, this, [](const auto&) {});
    refresh();
}

void SettingsPageViewHolder::select(const QString& id) {
    const auto& sections = settingsSections();
    const bool known = std::any_of(sections.begin(), sections.end(),
                                   [&id](const SettingsSection& s) { return s.id == id; });
    if (!known || id == m_selected)
        return;
    m_selected = id;
    refresh();
}

void SettingsPageViewHolder::refresh() {
    const AsyncValue<std::optional<PharmacyProfile>> value =
        m_container.read(pharmacyProfileProvider);
    // With no value to read, the earlier profile stays. A delivered value that is itself an empty
    // optional does replace it, and the body then becomes noProfile.
    if (const auto* held = value.valueOrNull())
        m_profile = *held;
    SettingsPageView v;
    v.selected = m_selected;
    v.editable = m_container.read(canProvider(Permission::manageSettings));
    if (!v.editable) {
        v.readOnlyNote = QStringLiteral(
            "حسابك يطّلع على الإعدادات ولا يغيّرها. تغيير إعدادات الصيدلية يحتاج صلاحية «إعدادات "
            "النظام».");
    }
    v.body = settings_page_view::bodyOf(m_selected, m_profile.has_value());
    v.bodyKey = settings_page_view::keyOf(v.body, m_profile);
    setState(std::move(v));
}

}  // namespace velora
