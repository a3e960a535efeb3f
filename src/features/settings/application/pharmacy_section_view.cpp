/*
 * Runs the four pharmacy forms with one holder class, the kind given at construction choosing the
 * fields, the extra providers and the writes. Typed texts and switches live in members, and
 * refresh() joins them with the live provider values into the view, so a changed member shows only
 * after refresh(). The setters end in touch(), which marks the section changed; save() needs that
 * mark and leaves parsing and writing to commit(), whose SettingsFailure returns as the bar's
 * error text. The logo goes its own way, with a separate running flag and error, and leaves the
 * changed and saved marks alone.
 */
#include "features/settings/application/pharmacy_section_view.h"

#include "core/providers/async_helpers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/pharmacy/pharmacy_logo_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/pharmacy/pharmacy_settings_providers.h"
#include "data/pharmacy/settings_failure.h"
#include "domain/common/iqd.h"
#include "domain/staff/permission.h"

#include <QFile>
#include <QFileDialog>
#include <QPointer>

namespace velora {

namespace {

Logger& pharmacySettingsLog() {
    static Logger log(QStringLiteral("settings"));
    return log;
}

using F = SettingsField;

QString settingsNumberText(std::int64_t n) {
    return QString::number(n);
}

// Turns unreadable text into a SettingsFailure with the caller's message, so save() shows a
// mistyped number in the bar just as it shows a refusal from the repository.
std::int64_t settingsParsed(const QString& text, const QString& refusal) {
    const auto n = pharmacy_section_view::wholeNumber(text);
    if (!n)
        throw SettingsFailure(refusal);
    return *n;
}

}  // namespace

namespace pharmacy_section_view {

// refresh() looks the typed rounding up in this list, so a step added here is also one that can be
// marked as selected.
const QList<std::int64_t>& roundingChips() {
    static const QList<std::int64_t> chips{1, 50, 250, 500, 1000};
    return chips;
}

QString chipLabel(std::int64_t step) {
    return step == 1 ? QStringLiteral("بدون تقريب") : Iqd::format(step);
}

std::optional<std::int64_t> wholeNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only the digits 0 to 9 pass, with a sign allowed in first place: " +250 " gives 250, while
    // "1,000" and "12-" give none.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    // Catches what the loop lets through: a sign with no digits, or a number too large for 64 bits
    // such as 9223372036854775808.
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(n);
}

// The keys set here are also the list of fields the section has: edit() ignores a field missing
// from the map, so a new field must be seeded here before it can be typed in.
QMap<SettingsField, QString> seeded(PharmacySectionKind kind, const PharmacyProfile& p) {
    QMap<SettingsField, QString> t;
    switch (kind) {
        case PharmacySectionKind::identity:
            t[F::name] = p.name;
            t[F::legalName] = p.legalName.value_or(QString());
            t[F::licenseNo] = p.licenseNo.value_or(QString());
            t[F::taxNo] = p.taxNo.value_or(QString());
            t[F::phone] = p.phone.value_or(QString());
            t[F::city] = p.city.value_or(QString());
            t[F::address] = p.address.value_or(QString());
            break;
        case PharmacySectionKind::money:
            t[F::cashRounding] = settingsNumberText(p.cashRounding);
            t[F::pieceMargin] = settingsNumberText(p.pieceMarginPct);
            break;
        case PharmacySectionKind::selling:
            t[F::dayStart] = p.dayStartTime;
            // No grace and a grace of 0 stay apart: none gives an empty field, 0 gives "0".
            // commit() reads them back the same way.
            t[F::creditGrace] =
                p.creditGraceIqd ? settingsNumberText(*p.creditGraceIqd) : QString();
            break;
        case PharmacySectionKind::alerts:
            // A floor of 0 is shown as an empty field, and commit() turns an empty field back into
            // 0.
            t[F::lowStockFloor] =
                p.lowStockFloorUnits == 0 ? QString() : settingsNumberText(p.lowStockFloorUnits);
            t[F::expiryWarning] = settingsNumberText(p.expiryWarningDays);
            t[F::debtOverdue] = settingsNumberText(p.debtOverdueDays);
            break;
    }
    return t;
}

}  // namespace pharmacy_section_view

const Provider<LogoFilePicker> logoFilePickerProvider{
    QStringLiteral("logoFilePickerProvider"), [](Ref&) -> LogoFilePicker {
        return []() -> std::optional<QString> {
            // The dialog blocks this call while events still run, so pickLogo() checks that its
            // holder is alive afterwards. A cancelled dialog gives an empty path, passed on as
            // none.
            const QString path = QFileDialog::getOpenFileName(
                nullptr, QStringLiteral("اختر صورة الشعار"), QString(),
                QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    }};

PharmacySectionViewHolder::PharmacySectionViewHolder(ProviderContainer& container,
                                                     PharmacySectionKind kind, QObject* parent)
    : StateHolder<PharmacySectionView>(PharmacySectionView{}, parent),
      m_container(container),
      m_kind(kind) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(pharmacyProfileProvider, this, redraw);
    container.listen(canProvider(Permission::manageSettings), this, redraw);
    // Each kind listens only to the extra providers its part of refresh() reads; a new read there
    // needs a listener here, or the view goes stale.
    if (kind == PharmacySectionKind::identity) {
        container.listen(currentProfileProvider, this, redraw);
        container.listen(pharmacyLogoProvider, this, redraw);
    }
    if (kind == PharmacySectionKind::selling)
        container.listen(anyShiftOpenProvider, this, redraw);
    // seed() comes first because refresh() copies the members it fills; the other way round, the
    // first view would have no texts.
    seed();
    refresh();
}

void PharmacySectionViewHolder::seed() {
    const auto profile = currentOrNone(m_container.read(pharmacyProfileProvider));
    // With no profile at hand the defaults of PharmacyProfile are used, so m_texts still gets
    // every key of the kind.
    const PharmacyProfile p = profile.value_or(PharmacyProfile{});
    m_texts = pharmacy_section_view::seeded(m_kind, p);
    m_groupThousands = p.groupThousands;
    m_allowExpiredOverride = p.allowExpiredOverride;
    m_paymentMethod = p.defaultPaymentMethod;
}

// Dropping the saved mark and the old refusal here means that a message about an earlier save does
// not stay beside newer input.
void PharmacySectionViewHolder::touch() {
    m_changed = true;
    m_saved = false;
    m_error.reset();
    refresh();
}

void PharmacySectionViewHolder::edit(SettingsField field, const QString& text) {
    if (!m_texts.contains(field) || m_texts.value(field) == text)
        return;
    m_texts[field] = text;
    touch();
}

void PharmacySectionViewHolder::setGroupThousands(bool on) {
    // Another kind is turned away because commit() writes this switch for the money section only.
    if (!state().editable || m_kind != PharmacySectionKind::money)
        return;
    m_groupThousands = on;
    touch();
}

void PharmacySectionViewHolder::setAllowExpiredOverride(bool on) {
    if (!state().editable || m_kind != PharmacySectionKind::selling)
        return;
    m_allowExpiredOverride = on;
    touch();
}

void PharmacySectionViewHolder::choosePaymentMethod(const QString& method) {
    if (!state().editable || m_kind != PharmacySectionKind::selling)
        return;
    m_paymentMethod = method;
    touch();
}

void PharmacySectionViewHolder::pickChip(std::int64_t step) {
    if (!state().editable || m_kind != PharmacySectionKind::money)
        return;
    // The chip writes the same text as typing would, so the field and the chips cannot disagree:
    // picking 250 stores "250", from which refresh() selects chip 250.
    m_texts[F::cashRounding] = settingsNumberText(step);
    touch();
}

void PharmacySectionViewHolder::revert() {
    seed();
    // m_saving is left alone, as it belongs to a save() that may still be running.
    m_changed = false;
    m_saved = false;
    m_error.reset();
    refresh();
}

// Gives an empty id when no profile is current.
QString PharmacySectionViewHolder::actorId() const {
    const auto person = currentOrNone(m_container.read(currentProfileProvider));
    return person ? person->id : QString();
}

// Leaves by exception when a value is refused, which save() handles. After a co_await it uses only
// locals, never a member, so the writes do not depend on the holder still existing.
QCoro::Task<> PharmacySectionViewHolder::commit() {
    const auto repository = m_container.read(pharmacySettingsRepositoryProvider);
    const QString actor = actorId();
    // The values are taken now: the fields stay editable while the writes run.
    const QMap<SettingsField, QString> t = m_texts;
    switch (m_kind) {
        case PharmacySectionKind::identity:
            // The address goes before the city here, unlike the order in seeded(). All are plain
            // strings, so a swap would compile and store them in the wrong places.
            co_await repository->saveIdentity(t[F::name], t[F::legalName], t[F::licenseNo],
                                              t[F::taxNo], t[F::phone], t[F::address], t[F::city],
                                              actor);
            break;
        case PharmacySectionKind::money: {
            const bool grouping = m_groupThousands;
            // Both numbers are parsed before the first write: with rounding "250" and margin "abc"
            // the failure comes while nothing has been stored yet.
            const std::int64_t step = settingsParsed(
                t[F::cashRounding], QStringLiteral("التقريب يجب أن يكون رقماً صحيحاً"));
            const std::int64_t margin = settingsParsed(
                t[F::pieceMargin], QStringLiteral("هامش سعر الحبة يجب أن يكون رقماً صحيحاً"));
            co_await repository->saveCashRounding(step, actor);
            co_await repository->savePieceMargin(margin, actor);
            co_await repository->saveGroupThousands(grouping, actor);
            break;
        }
        case PharmacySectionKind::selling: {
            const bool expired = m_allowExpiredOverride;
            const QString method = m_paymentMethod;
            std::optional<std::int64_t> grace;
            // A blank field means no grace and skips parsing, which would refuse empty text.
            if (!t[F::creditGrace].trimmed().isEmpty()) {
                grace = settingsParsed(t[F::creditGrace],
                                       QStringLiteral("سماح الدين يجب أن يكون رقماً صحيحاً"));
            }
            co_await repository->saveSelling(expired, grace, t[F::dayStart].trimmed(), actor);
            co_await repository->saveDefaultPaymentMethod(method, actor);
            break;
        }
        case PharmacySectionKind::alerts: {
            // Blank stands for 0, the reverse of seeded(). The three fields are parsed in turn, so
            // with several bad ones the first gives the message.
            std::int64_t floor = 0;
            if (!t[F::lowStockFloor].trimmed().isEmpty()) {
                floor = settingsParsed(t[F::lowStockFloor],
                                       QStringLiteral("حد النقص يجب أن يكون رقماً صحيحاً"));
            }
            const std::int64_t expiry = settingsParsed(
                t[F::expiryWarning], QStringLiteral("التنبيه قبل الانتهاء يجب أن يكون رقماً صحيحاً"));
            const std::int64_t debt = settingsParsed(
                t[F::debtOverdue], QStringLiteral("تنبيه تأخر التسديد يجب أن يكون رقماً صحيحاً"));
            // Three integers of one type in a row: the order debt, expiry, floor differs from the
            // parsing order above, and the compiler would not notice a swap.
            co_await repository->saveAlerts(debt, expiry, floor, actor);
            break;
        }
    }
}

QCoro::Task<> PharmacySectionViewHolder::save() {
    // Also turns away a second call during a running save, since m_saving is raised before
    // commit() is awaited.
    if (m_saving || !m_changed || !state().editable)
        co_return;
    QPointer<PharmacySectionViewHolder> self(this);
    m_saving = true;
    m_error.reset();
    refresh();
    // Kept in a local, not straight in m_error, because the holder may be gone by the time
    // commit() fails.
    std::optional<QString> refusal;
    try {
        co_await commit();
    } catch (const SettingsFailure& failure) {
        refusal = failure.message();
    } catch (...) {
        // Not a refusal: the section stops saving and the error goes on to the
        // handler of errors nobody awaited, which logs it.
        if (self) {
            m_saving = false;
            refresh();
        }
        throw;
    }
    if (!self)
        co_return;
    m_saving = false;
    if (refusal) {
        // A later refusal leaves the earlier writes stored: still changed.
        m_error = refusal;
    } else {
        m_changed = false;
        m_saved = true;
    }
    refresh();
}

QCoro::Task<> PharmacySectionViewHolder::pickLogo() {
    if (m_picking || !state().editable)
        co_return;
    QPointer<PharmacySectionViewHolder> self(this);
    // Raised before the dialog opens, so a second press cannot open another one; refresh() also
    // makes the logo controls inactive.
    m_picking = true;
    m_logoError.reset();
    refresh();
    const LogoFilePicker picker = m_container.read(logoFilePickerProvider);
    // An empty std::function would throw when called, so a missing picker counts as a cancelled
    // pick.
    const std::optional<QString> path = picker ? picker() : std::nullopt;
    bool failed = false;
    if (path && self) {
        try {
            QFile file(*path);
            // Thrown so that a file that will not open shares the handler below with a failed
            // store: one log line and one message.
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("the logo file cannot be opened");
            const QByteArray bytes = file.readAll();
            const PharmacyLogoRepository repository =
                m_container.read(pharmacyLogoRepositoryProvider);
            co_await repository.save(actorId(), bytes);
        } catch (const std::exception& e) {
            // This may run after the holder is gone, so it touches only the log and a local; the
            // error is put in the view after the check of self.
            pharmacySettingsLog().warning(QStringLiteral("Logo not stored: ") +
                                          QString::fromUtf8(e.what()));
            failed = true;
        }
    }
    if (!self)
        co_return;
    m_picking = false;
    if (failed)
        m_logoError = QStringLiteral("تعذّرت قراءة الصورة");
    refresh();
}

QCoro::Task<> PharmacySectionViewHolder::clearLogo() {
    // m_picking stays set while a new logo is being stored, so a clear cannot start in the middle
    // of that.
    if (m_picking || !state().editable)
        co_return;
    QPointer<PharmacySectionViewHolder> self(this);
    m_logoError.reset();
    try {
        const PharmacyLogoRepository repository = m_container.read(pharmacyLogoRepositoryProvider);
        co_await repository.clear(actorId());
    } catch (const std::exception& e) {
        pharmacySettingsLog().warning(QStringLiteral("Logo not cleared: ") +
                                      QString::fromUtf8(e.what()));
    }
    if (self)
        refresh();
}

void PharmacySectionViewHolder::refresh() {
    PharmacySectionView v;
    v.kind = m_kind;
    v.editable = m_container.read(canProvider(Permission::manageSettings));
    v.texts = m_texts;
    v.groupThousands = m_groupThousands;
    v.allowExpiredOverride = m_allowExpiredOverride;
    v.paymentMethod = m_paymentMethod;
    v.changed = m_changed;
    v.saved = m_saved;
    v.saving = m_saving;
    // Read only for the time zone and the locked day start; the editable values come from the
    // members, so a new profile leaves typed text alone.
    const auto profile = currentOrNone(m_container.read(pharmacyProfileProvider));
    if (m_kind == PharmacySectionKind::money) {
        v.timezone = profile ? profile->timezone : PharmacyProfile{}.timezone;
        // The chip follows the parsed number, not the exact text: "250" and " +250 " both select
        // 250, while "300" or "abc" selects none.
        const auto typed = pharmacy_section_view::wholeNumber(m_texts.value(F::cashRounding));
        if (typed && pharmacy_section_view::roundingChips().contains(*typed))
            v.chipSelected = typed;
    }
    if (m_kind == PharmacySectionKind::selling) {
        // While it is unknown whether a shift is open, the day start is not locked. The locked
        // value comes from the profile, not from the typed text.
        v.dayStartLocked = currentOrNone(m_container.read(anyShiftOpenProvider)).value_or(false);
        v.lockedDayStart = profile ? profile->dayStartTime : PharmacyProfile{}.dayStartTime;
    }
    if (m_kind == PharmacySectionKind::identity) {
        const auto person = currentOrNone(m_container.read(currentProfileProvider));
        if (person && person->role == QLatin1String("owner"))
            v.ownerName = person->fullName;
        v.logo.logo = currentOrNone(m_container.read(pharmacyLogoProvider));
        v.logo.active = v.editable && !m_picking;
        v.logo.pickLabel = v.logo.logo ? QStringLiteral("تغيير") : QStringLiteral("رفع شعار");
        v.logo.error = m_logoError;
    }
    v.bar.shown = v.editable;
    v.bar.error = m_error;
    // Changed is tested first, so the warning stays up during a save and after a refusal. With
    // neither mark there is no pill.
    if (m_changed) {
        v.bar.pill = QStringLiteral("تغييرات غير محفوظة");
        v.bar.pillTone = Tone::warn;
    } else if (m_saved) {
        v.bar.pill = QStringLiteral("تم الحفظ");
        v.bar.pillTone = Tone::ok;
    }
    v.bar.saveLabel = m_saving ? QStringLiteral("جارٍ الحفظ…") : QStringLiteral("حفظ");
    // Typing enables the buttons, a running save disables them, a refusal enables them again
    // because m_changed stays set, and a success leaves them off until the next edit.
    v.bar.buttonsEnabled = m_changed && !m_saving;
    setState(std::move(v));
}

}  // namespace velora
