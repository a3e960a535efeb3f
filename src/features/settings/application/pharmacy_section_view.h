#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "domain/session/pharmacy_profile.h"
#include "kit/theme/tone.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace velora {

// The four sections of the settings page that edit the pharmacy's row.
enum class PharmacySectionKind { identity, money, selling, alerts };

// The text fields of those sections.
enum class SettingsField {
    name,
    legalName,
    licenseNo,
    taxNo,
    phone,
    city,
    address,
    cashRounding,
    pieceMargin,
    dayStart,
    creditGrace,
    lowStockFloor,
    expiryWarning,
    debtOverdue,
};

// The bar under a section: what is unsaved, the refusal, the two buttons.
struct SettingsSaveBarView {
    // Without the right the bar is not shown at all.
    bool shown = false;
    std::optional<QString> error;
    // "تم الحفظ" (ok) or "تغييرات غير محفوظة" (warn), or none.
    std::optional<QString> pill;
    Tone pillTone = Tone::muted;
    QString saveLabel;
    bool buttonsEnabled = false;
    friend bool operator==(const SettingsSaveBarView&, const SettingsSaveBarView&) = default;
};

// The device's logo beside the identity fields (saved at once, outside the bar).
struct SettingsLogoView {
    std::optional<QByteArray> logo;
    // The right is held and no pick is running.
    bool active = false;
    // "رفع شعار" without a logo, "تغيير" with one.
    QString pickLabel;
    std::optional<QString> error;
    friend bool operator==(const SettingsLogoView&, const SettingsLogoView&) = default;
};

struct PharmacySectionView {
    PharmacySectionKind kind = PharmacySectionKind::identity;
    bool editable = false;
    QMap<SettingsField, QString> texts;
    bool groupThousands = true;
    bool allowExpiredOverride = false;
    QString paymentMethod = QStringLiteral("cash");
    // Money: the chip of the typed rounding, if one has that value.
    std::optional<std::int64_t> chipSelected;
    // Money: the fixed time zone of the pharmacy.
    QString timezone;
    // Selling: while any shift is open the day start is locked at this value.
    bool dayStartLocked = false;
    QString lockedDayStart;
    // Identity: the owner's name, shown to an owner only.
    std::optional<QString> ownerName;
    SettingsLogoView logo;
    bool changed = false;
    bool saved = false;
    bool saving = false;
    SettingsSaveBarView bar;
    friend bool operator==(const PharmacySectionView&, const PharmacySectionView&) = default;
};

namespace pharmacy_section_view {

// The rounding chips: 1 (no rounding) and the common steps.
const QList<std::int64_t>& roundingChips();
// A chip's label: "بدون تقريب" for 1, else the step as the screens write it.
QString chipLabel(std::int64_t step);
// The trimmed text as a whole decimal number with an optional sign.
std::optional<std::int64_t> wholeNumber(const QString& text);
// The fields of `kind` as `profile` fills them.
QMap<SettingsField, QString> seeded(PharmacySectionKind kind, const PharmacyProfile& profile);

}  // namespace pharmacy_section_view

// Picks the logo file: its path, or none when the person cancels. A seam for
// the tests; the default opens the system's file dialog.
using LogoFilePicker = std::function<std::optional<QString>()>;
extern const Provider<LogoFilePicker> logoFilePickerProvider;

// The editing state of one section: it seeds the fields from the profile
// once (a later pulled change does not overwrite them; cancel seeds from the
// newest), marks what the person changes, and saves through the settings
// repository with the acting profile's id, the repository checking the right
// inside its transaction. Text put in by seeding never counts as an edit: the
// screen passes on only what the person types.
class PharmacySectionViewHolder : public StateHolder<PharmacySectionView> {
    Q_OBJECT
public:
    PharmacySectionViewHolder(ProviderContainer& container, PharmacySectionKind kind,
                              QObject* parent = nullptr);

    // The person typed in a field; the same text again changes nothing.
    void edit(SettingsField field, const QString& text);
    void setGroupThousands(bool on);
    void setAllowExpiredOverride(bool on);
    void choosePaymentMethod(const QString& method);
    // Puts the chip's step into the rounding field.
    void pickChip(std::int64_t step);
    // Seeds again from the newest profile and clears every mark.
    void revert();
    // Parses the fields and saves them in order, the first refusal ending
    // the chain (what was stored before it stays stored).
    QCoro::Task<> save();

    // The logo: asks for a file, shrinks and stores it for this device.
    QCoro::Task<> pickLogo();
    QCoro::Task<> clearLogo();

private:
    void touch();
    void seed();
    void refresh();
    QCoro::Task<> commit();
    QString actorId() const;

    ProviderContainer& m_container;
    PharmacySectionKind m_kind;
    QMap<SettingsField, QString> m_texts;
    bool m_groupThousands = true;
    bool m_allowExpiredOverride = false;
    QString m_paymentMethod = QStringLiteral("cash");
    bool m_changed = false;
    bool m_saved = false;
    bool m_saving = false;
    std::optional<QString> m_error;
    bool m_picking = false;
    std::optional<QString> m_logoError;
};

}  // namespace velora
