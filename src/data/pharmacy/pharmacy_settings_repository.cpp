/*
 * Reads the pharmacy's single row as a live profile and writes its settings back in groups. The
 * save methods first check their arguments, answering a bad one with a failed task before the
 * database is touched. Most then hand a fixed assignment list to update(), which adds the
 * timestamp and runs the guarded write; saveSelling runs its own, because it must look at stored
 * data first. The write is refused when the right is missing or the row is not there. The watch
 * and the writes share one database pool.
 */
#include "data/pharmacy/pharmacy_settings_repository.h"

#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "data/pharmacy/settings_failure.h"

#include <QRegularExpression>

#include <string>

namespace velora {

namespace {

// profileOf reads these columns by name, so a column added to or dropped from one must change in
// the other as well.
constexpr const char* kPharmacyProfileSql =
    "SELECT id, name, legal_name, license_no, tax_no, phone, address, city, logo_url, "
    "currency_code, cash_rounding, timezone, day_start_time, allow_expired_override, "
    "credit_grace_iqd, allow_purchase_return_batch_substitution, low_stock_floor_units, "
    "expiry_warning_days, debt_overdue_days, default_payment_method, group_thousands, "
    "piece_margin_pct, created_at, updated_at FROM pharmacies LIMIT 1";

constexpr const char* kOpenShiftsSql = "SELECT COUNT(*) AS n FROM shifts WHERE status = 'open'";

// A NULL column leaves the field untouched, so it keeps the default PharmacyProfile was
// constructed with.
template <class T>
void settingsReadInto(const db::Row& row, const char* column, T& field) {
    if (auto value = row.get<std::optional<T>>(column))
        field = *value;
}

// A flag is on only when it holds the integer 1.
void settingsReadFlag(const db::Row& row, const char* column, bool& field) {
    // NULL keeps the field's default, whereas a stored 0 or 2 switches the flag off, even one that
    // is on by default.
    if (auto value = row.get<std::optional<std::int64_t>>(column))
        field = *value == 1;
}

// Blank text becomes NULL rather than an empty string, so profileOf later gives none for it: "  12
// " is stored as "12", and "   " as NULL.
db::SqlValue trimmedOrNull(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return db::SqlValue{nullptr};
    return db::SqlValue{trimmed};
}

// The gate's reason, permission and text are ignored: whichever refusal it reports, the person
// sees the one message about the missing right.
gate::Refuse settingsRefusals() {
    return [](gate::Refusal, Permission, const QString&) { throw SettingsFailure::notPermitted(); };
}

// An UPDATE on an empty table succeeds and changes nothing, so without this check a save made
// before the row has arrived would look as if it had worked.
void requirePharmacyRow(db::Connection& c) {
    if (!c.queryOne<QString>("SELECT id FROM pharmacies LIMIT 1"))
        throw SettingsFailure::noPharmacyRow();
}

}  // namespace

// The id must be present and is read directly. Other columns may be NULL: those with a default go
// through the helpers above, and the optional ones keep NULL as none.
PharmacyProfile PharmacySettingsRepository::profileOf(const db::Row& row) {
    PharmacyProfile p;
    p.id = row.get<QString>("id");
    settingsReadInto(row, "name", p.name);
    p.legalName = row.get<std::optional<QString>>("legal_name");
    p.licenseNo = row.get<std::optional<QString>>("license_no");
    p.taxNo = row.get<std::optional<QString>>("tax_no");
    p.phone = row.get<std::optional<QString>>("phone");
    p.address = row.get<std::optional<QString>>("address");
    p.city = row.get<std::optional<QString>>("city");
    p.logoUrl = row.get<std::optional<QString>>("logo_url");
    settingsReadInto(row, "currency_code", p.currencyCode);
    settingsReadInto(row, "cash_rounding", p.cashRounding);
    settingsReadInto(row, "timezone", p.timezone);
    settingsReadInto(row, "day_start_time", p.dayStartTime);
    settingsReadFlag(row, "allow_expired_override", p.allowExpiredOverride);
    p.creditGraceIqd = row.get<std::optional<std::int64_t>>("credit_grace_iqd");
    settingsReadFlag(row, "allow_purchase_return_batch_substitution",
                     p.allowPurchaseReturnBatchSubstitution);
    settingsReadInto(row, "low_stock_floor_units", p.lowStockFloorUnits);
    settingsReadInto(row, "expiry_warning_days", p.expiryWarningDays);
    settingsReadInto(row, "debt_overdue_days", p.debtOverdueDays);
    settingsReadInto(row, "default_payment_method", p.defaultPaymentMethod);
    settingsReadFlag(row, "group_thousands", p.groupThousands);
    settingsReadInto(row, "piece_margin_pct", p.pieceMarginPct);
    settingsReadInto(row, "created_at", p.createdAt);
    settingsReadInto(row, "updated_at", p.updatedAt);
    return p;
}

// Takes "09:30" and "23:59"; refuses "9:30", "24:00" and "12:60". The classes list ASCII digits,
// so Arabic-Indic digits are refused as well.
bool PharmacySettingsRepository::isDayStart(const QString& text) {
    // \A and \z, not ^ and $: "$" would also match before a final line break.
    static const QRegularExpression pattern(QStringLiteral("\\A([01][0-9]|2[0-3]):[0-5][0-9]\\z"));
    return pattern.match(text).hasMatch();
}

std::shared_ptr<db::WatchedQuery<std::optional<PharmacyProfile>>>
PharmacySettingsRepository::watch() const {
    return m_database->watchOne<PharmacyProfile>(kPharmacyProfileSql, {}, &profileOf);
}

// `assignments` is joined into the SQL as it stands, so it must be fixed text from this class,
// with placeholders numbered from ?1 in the order of `values`. There is no WHERE, because the
// table is taken to hold one row.
QCoro::Task<> PharmacySettingsRepository::update(const char* assignments, db::SqlArgs values,
                                                 QString actorId) const {
    // The size is read before the instant is appended. With three values the list uses ?1 to ?3
    // and updated_at becomes ?4, which is where the next line puts the instant; appending first
    // would number it ?5, with nothing bound there.
    std::string sql = std::string("UPDATE pharmacies SET ") + assignments + ", updated_at = ?" +
                      std::to_string(values.size() + 1);
    values.emplace_back(canonicalInstantText(m_clock->now()));
    auto guard =
        gate::WriteGuard::right(std::move(actorId), Permission::manageSettings, settingsRefusals());
    // The lambda owns the SQL and the values, because the task may run after this method has
    // returned.
    return gate::guardedWrite(
        *m_database, std::move(guard),
        [sql = std::move(sql), values = std::move(values)](db::Connection& c) {
            // Checked inside the write, so the answer still holds when the UPDATE runs.
            requirePharmacyRow(c);
            c.exec(sql, values);
        });
}

QCoro::Task<> PharmacySettingsRepository::saveIdentity(QString name, QString legalName,
                                                       QString licenseNo, QString taxNo,
                                                       QString phone, QString address, QString city,
                                                       QString actorId) const {
    const QString trimmedName = name.trimmed();
    // The refusal is returned as a failed task, not thrown from the call, so the caller meets it
    // on awaiting, just like one raised inside the transaction.
    if (trimmedName.isEmpty())
        return failedTask<>(SettingsFailure(QStringLiteral("اسم الصيدلية لا يمكن أن يكون فارغاً")));
    return update(
        "name = ?1, legal_name = ?2, license_no = ?3, tax_no = ?4, phone = ?5, address = ?6, "
        "city = ?7",
        {trimmedName, trimmedOrNull(legalName), trimmedOrNull(licenseNo), trimmedOrNull(taxNo),
         trimmedOrNull(phone), trimmedOrNull(address), trimmedOrNull(city)},
        std::move(actorId));
}

QCoro::Task<> PharmacySettingsRepository::saveCashRounding(std::int64_t step,
                                                           QString actorId) const {
    if (step < 1)
        return failedTask<>(SettingsFailure(QStringLiteral("التقريب لا يقل عن ١ دينار")));
    // The limit itself passes: 100000 is stored, 100001 refused.
    if (step > 100000)
        return failedTask<>(SettingsFailure(QStringLiteral("التقريب أكبر من الحد المعقول")));
    return update("cash_rounding = ?1", {step}, std::move(actorId));
}

QCoro::Task<> PharmacySettingsRepository::savePieceMargin(std::int64_t percent,
                                                          QString actorId) const {
    // Both ends are allowed: 0 suggests no margin at all, and 1000 is accepted while 1001 is not.
    if (percent < 0 || percent > 1000)
        return failedTask<>(SettingsFailure(QStringLiteral("هامش سعر الحبة بين ٠ و ١٠٠٠٪")));
    return update("piece_margin_pct = ?1", {percent}, std::move(actorId));
}

QCoro::Task<> PharmacySettingsRepository::saveGroupThousands(bool on, QString actorId) const {
    // Written as the integer 1 or 0, since settingsReadFlag takes only 1 as on.
    return update("group_thousands = ?1", {std::int64_t{on ? 1 : 0}}, std::move(actorId));
}

// Does not use update(), because a changed day start depends on the stored one and on the open
// shifts, and both must be read in the transaction that writes.
QCoro::Task<> PharmacySettingsRepository::saveSelling(bool allowExpiredOverride,
                                                      std::optional<std::int64_t> creditGraceIqd,
                                                      QString dayStart, QString actorId) const {
    if (!isDayStart(dayStart))
        return failedTask<>(SettingsFailure(QStringLiteral("صيغة الوقت يجب أن تكون HH:MM")));
    if (creditGraceIqd && *creditGraceIqd < 0)
        return failedTask<>(SettingsFailure(QStringLiteral("سماح الدين لا يكون سالباً")));
    const QString now = canonicalInstantText(m_clock->now());
    auto guard =
        gate::WriteGuard::right(std::move(actorId), Permission::manageSettings, settingsRefusals());
    return gate::guardedWrite(
        *m_database, std::move(guard),
        [allowExpiredOverride, creditGraceIqd, dayStart, now](db::Connection& c) {
            // The outer optional is the row, the inner one the column. A NULL day start compares
            // as empty text, which isDayStart never lets through, so it counts as a change. With a
            // shift open and "06:00" stored, saving "06:00" again passes and the other two
            // settings can still be edited, while "07:00" is refused.
            const auto stored = c.queryOne(
                "SELECT day_start_time FROM pharmacies LIMIT 1", {}, [](const db::Row& row) {
                    return row.get<std::optional<QString>>("day_start_time");
                });
            if (!stored)
                throw SettingsFailure::noPharmacyRow();
            // Moving the day start re-dates what an open drawer has taken.
            if (stored->value_or(QString()) != dayStart &&
                c.queryOne<std::int64_t>(kOpenShiftsSql).value_or(0) > 0)
                throw SettingsFailure(QStringLiteral(
                    "أغلق الجلسة النقدية أولاً — تغيير بداية اليوم يُعيد ترحيل مبيعات الدرج "
                    "المفتوح إلى تاريخ آخر"));
            // The three settings and updated_at go out in one statement, so a refused day start
            // also holds back the expired override and the credit grace sent with it.
            c.exec(
                "UPDATE pharmacies SET day_start_time = ?1, allow_expired_override = ?2, "
                "credit_grace_iqd = ?3, updated_at = ?4",
                {dayStart, std::int64_t{allowExpiredOverride ? 1 : 0}, creditGraceIqd, now});
        });
}

QCoro::Task<> PharmacySettingsRepository::saveDefaultPaymentMethod(QString method,
                                                                   QString actorId) const {
    // The comparison is exact, so "Cash" or " cash" is refused; the text is stored as given.
    if (method != QStringLiteral("cash") && method != QStringLiteral("credit"))
        return failedTask<>(
            SettingsFailure(QStringLiteral("طريقة الدفع الافتراضية إما نقد أو آجل")));
    return update("default_payment_method = ?1", {method}, std::move(actorId));
}

QCoro::Task<> PharmacySettingsRepository::saveAlerts(std::int64_t debtOverdueDays,
                                                     std::int64_t expiryWarningDays,
                                                     std::int64_t lowStockFloorUnits,
                                                     QString actorId) const {
    // Checks stop at the first bad value, so with several wrong only one message is given, the
    // floor's before the two windows'.
    if (lowStockFloorUnits < 0)
        return failedTask<>(SettingsFailure(QStringLiteral("حد النقص لا يكون سالباً")));
    if (expiryWarningDays < 1 || expiryWarningDays > 3650)
        return failedTask<>(
            SettingsFailure(QStringLiteral("التنبيه قبل الانتهاء بين ١ و ٣٦٥٠ يوماً")));
    if (debtOverdueDays < 1 || debtOverdueDays > 3650)
        return failedTask<>(
            SettingsFailure(QStringLiteral("تنبيه تأخر التسديد بين ١ و ٣٦٥٠ يوماً")));
    // The values follow the order of the placeholders, which is the reverse of the parameters. All
    // three are 64-bit integers, so the compiler would not notice a swap.
    return update("low_stock_floor_units = ?1, expiry_warning_days = ?2, debt_overdue_days = ?3",
                  {lowStockFloorUnits, expiryWarningDays, debtOverdueDays}, std::move(actorId));
}

}  // namespace velora
