// The pharmacy's settings row: the live profile, each save's checks in their
// order, what is stored, the open-shift guard of the day start, the right
// every save needs, and the one captured transaction per save.

#include "data/parties/parties_fixture.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/pharmacy/pharmacy_settings_providers.h"
#include "data/pharmacy/pharmacy_settings_repository.h"
#include "data/pharmacy/settings_failure.h"
#include "domain/staff/permission.h"

#include <functional>

namespace velora::testing {
namespace {

using Save = std::function<QCoro::Task<>(const PharmacySettingsRepository&, const QString&)>;

// Sets up two people, an owner who holds manage_settings and a cashier who holds only sell, and a
// repository on the fixture's own database and clock. The pharmacy row is left out of the set-up
// because some tests need it to be missing; the others call pharmacyRow() first.
class PharmacySettingsTest : public PartiesDbTest {
protected:
    void SetUp() override {
        PartiesDbTest::SetUp();
        m_settings = std::make_unique<PharmacySettingsRepository>(m_pool, m_clock);
        person(QStringLiteral("owner"), QStringLiteral("owner"),
               {QStringLiteral("manage_settings")});
        person(QStringLiteral("cashier"), QStringLiteral("cashier"), {QStringLiteral("sell")});
    }
    void pharmacyRow() {
        // The updated_at text is a marker no clock would produce, so a test can tell an untouched
        // row from a stamped one. Columns not named here take their defaults.
        sql("INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES "
            "('ph', 'صيدلية النور', 'x', 'before')");
    }
    // The refusal's message, or "" when the save went through.
    QString run(const Save& save, const QString& actor = QStringLiteral("owner")) {
        // Only a SettingsFailure becomes text. Any other exception leaves this method and fails
        // the test, so it cannot pass for a refusal.
        try {
            await(save(*m_settings, actor));
        } catch (const SettingsFailure& failure) {
            return failure.message();
        }
        return {};
    }
    // Opens a new watch on each call, so the result reflects the row as it is now.
    std::optional<PharmacyProfile> profile() { return settled(m_settings->watch()); }
    // Counts distinct transaction ids and not rows, so a save that captured several rows would
    // still count once.
    std::int64_t transactions() { return count("SELECT count(DISTINCT txn_id) FROM outbox"); }
    QString updatedAt() {
        const auto v = value("SELECT updated_at FROM pharmacies");
        // A value that is not text, such as NULL, reads as an empty string.
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    }

    std::unique_ptr<PharmacySettingsRepository> m_settings;
};

// This and the following builders return a save that run() starts later with an actor. They
// capture by value because their reference parameters may be gone by then. Only the name and the
// legal name vary; the other texts are fixed.
Save identity(const QString& name, const QString& legal = QStringLiteral("legal")) {
    return [=](const PharmacySettingsRepository& r, const QString& actor) {
        return r.saveIdentity(name, legal, QStringLiteral("lic"), QStringLiteral("tax"),
                              QStringLiteral("0770"), QStringLiteral("addr"),
                              QStringLiteral("city"), actor);
    };
}
Save rounding(std::int64_t step) {
    return [=](const PharmacySettingsRepository& r, const QString& actor) {
        return r.saveCashRounding(step, actor);
    };
}
Save margin(std::int64_t percent) {
    return [=](const PharmacySettingsRepository& r, const QString& actor) {
        return r.savePieceMargin(percent, actor);
    };
}
Save grouping(bool on) {
    return [=](const PharmacySettingsRepository& r, const QString& actor) {
        return r.saveGroupThousands(on, actor);
    };
}
Save selling(const QString& dayStart, std::optional<std::int64_t> grace = std::nullopt,
             bool expired = false) {
    // The builder takes the day start first, since most cases vary only that, while the repository
    // expects the flag, the grace and then the day start. Leaving out the grace means none, which
    // is not the same as 0.
    return [=](const PharmacySettingsRepository& r, const QString& actor) {
        return r.saveSelling(expired, grace, dayStart, actor);
    };
}
Save payment(const QString& method) {
    return [=](const PharmacySettingsRepository& r, const QString& actor) {
        return r.saveDefaultPaymentMethod(method, actor);
    };
}
// All three are plain integers in the repository's order, so the compiler would not notice a swap.
Save alerts(std::int64_t debt, std::int64_t expiry, std::int64_t floor) {
    return [=](const PharmacySettingsRepository& r, const QString& actor) {
        return r.saveAlerts(debt, expiry, floor, actor);
    };
}

const QString kNoRow = QStringLiteral("لم تصل بيانات الصيدلية بعد");
const QString kName = QStringLiteral("اسم الصيدلية لا يمكن أن يكون فارغاً");
const QString kTime = QStringLiteral("صيغة الوقت يجب أن تكون HH:MM");

TEST_F(PharmacySettingsTest, WithoutTheRowArgumentsAreCheckedFirstAndValidSavesRefused) {
    EXPECT_EQ(profile(), std::nullopt);
    // The blank name and the zero rounding get their own messages although the row is missing too,
    // which shows that the arguments are checked before the row is looked up.
    EXPECT_EQ(run(identity(QStringLiteral("  "))), kName);
    EXPECT_EQ(run(rounding(0)), QStringLiteral("التقريب لا يقل عن ١ دينار"));
    // One valid call of every kind of save, so the missing row is the only reason left to refuse.
    for (const Save& save :
         {identity(QStringLiteral("النور")), rounding(250), margin(25), grouping(false),
          selling(QStringLiteral("06:00")), payment(QStringLiteral("credit")), alerts(30, 90, 0)})
        EXPECT_EQ(run(save), kNoRow);
    EXPECT_EQ(outboxRows(), 0);
}

// Each case: the save, and the refusal or "" for a stored value.
TEST_F(PharmacySettingsTest, EachSaveChecksItsValuesInOrder) {
    pharmacyRow();
    // The cases run in this order against one row. For each setting the accepted values come first
    // and the refused ones after, so the row should end with the last accepted value. Some cases
    // break two rules to fix which message wins: alerts(30, 0, -1) has a bad expiry and a bad
    // floor and reports the floor, and a bad time is reported before a negative grace.
    const struct {
        const char* what;
        Save save;
        QString refusal;
    } cases[] = {
        {"rounding 1", rounding(1), {}},
        {"rounding 100000", rounding(100000), {}},
        {"rounding 0", rounding(0), QStringLiteral("التقريب لا يقل عن ١ دينار")},
        {"rounding -250", rounding(-250), QStringLiteral("التقريب لا يقل عن ١ دينار")},
        {"rounding 250000", rounding(250000), QStringLiteral("التقريب أكبر من الحد المعقول")},
        {"margin 0", margin(0), {}},
        {"margin 1000", margin(1000), {}},
        {"margin -1", margin(-1), QStringLiteral("هامش سعر الحبة بين ٠ و ١٠٠٠٪")},
        {"margin 1001", margin(1001), QStringLiteral("هامش سعر الحبة بين ٠ و ١٠٠٠٪")},
        {"day 00:00", selling(QStringLiteral("00:00")), {}},
        {"day 23:59", selling(QStringLiteral("23:59")), {}},
        {"day 24:00", selling(QStringLiteral("24:00")), kTime},
        {"day 9:15", selling(QStringLiteral("9:15")), kTime},
        {"day 09.15", selling(QStringLiteral("09.15")), kTime},
        {"day blank before", selling(QStringLiteral(" 09:15")), kTime},
        {"day blank after", selling(QStringLiteral("09:15 ")), kTime},
        {"day line break after", selling(QStringLiteral("09:15\n")), kTime},
        {"day Arabic digits", selling(QStringLiteral("٠٩:١٥")), kTime},
        {"grace -1", selling(QStringLiteral("09:15"), -1),
         QStringLiteral("سماح الدين لا يكون سالباً")},
        {"bad time before bad grace", selling(QStringLiteral("9"), -1), kTime},
        {"cash", payment(QStringLiteral("cash")), {}},
        {"credit", payment(QStringLiteral("credit")), {}},
        {"mixed", payment(QStringLiteral("mixed")),
         QStringLiteral("طريقة الدفع الافتراضية إما نقد أو آجل")},
        {"alerts edges", alerts(3650, 1, 0), {}},
        {"floor first", alerts(30, 0, -1), QStringLiteral("حد النقص لا يكون سالباً")},
        {"expiry 0", alerts(30, 0, 5), QStringLiteral("التنبيه قبل الانتهاء بين ١ و ٣٦٥٠ يوماً")},
        {"expiry 3651", alerts(30, 3651, 5),
         QStringLiteral("التنبيه قبل الانتهاء بين ١ و ٣٦٥٠ يوماً")},
        {"debt 0", alerts(0, 90, 5), QStringLiteral("تنبيه تأخر التسديد بين ١ و ٣٦٥٠ يوماً")},
        {"debt 3651", alerts(3651, 90, 5), QStringLiteral("تنبيه تأخر التسديد بين ١ و ٣٦٥٠ يوماً")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t before = transactions();
        EXPECT_EQ(run(c.save), c.refusal);
        // An accepted save adds exactly one transaction and a refused one adds none. This also
        // holds for the 00:00 case, which saves the day start the row already has.
        EXPECT_EQ(transactions(), before + (c.refusal.isEmpty() ? 1 : 0));
    }
    // Each value is the last one accepted above. The day start, for instance, is still 23:59,
    // because the later 09:15 came with a grace of -1 and the whole save was refused.
    const PharmacyProfile p = profile().value();
    EXPECT_EQ(p.cashRounding, 100000);
    EXPECT_EQ(p.pieceMarginPct, 1000);
    EXPECT_EQ(p.dayStartTime, QStringLiteral("23:59"));
    EXPECT_EQ(p.defaultPaymentMethod, QStringLiteral("credit"));
    EXPECT_EQ(p.debtOverdueDays, 3650);
    EXPECT_EQ(p.expiryWarningDays, 1);
    EXPECT_EQ(p.lowStockFloorUnits, 0);
}

TEST_F(PharmacySettingsTest, SavesStoreTrimmedTextsFlagsAndGraceAndStampTheRow) {
    pharmacyRow();
    // Moves the clock past its set-up time, so the stamp checked below must be the time of the
    // save itself.
    m_clock.advance(60000);
    // Outer blanks are cut while the one between the words stays. A legal name of blanks only is
    // stored as NULL and not as an empty text.
    EXPECT_EQ(run(identity(QStringLiteral("  صيدلية الشفاء "), QStringLiteral("   "))), QString());
    PharmacyProfile p = profile().value();
    EXPECT_EQ(p.name, QStringLiteral("صيدلية الشفاء"));
    EXPECT_EQ(p.legalName, std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM pharmacies WHERE legal_name IS NULL"), 1);
    EXPECT_EQ(p.city, QStringLiteral("city"));
    EXPECT_EQ(updatedAt(), canonicalInstantText(m_clock.now()));
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE table_name = 'pharmacies'"), 1);

    // A grace of 0 is a real value and must come back as 0, apart from no grace at all.
    EXPECT_EQ(run(selling(QStringLiteral("06:00"), 0, true)), QString());
    p = profile().value();
    EXPECT_EQ(p.creditGraceIqd, 0);
    EXPECT_TRUE(p.allowExpiredOverride);
    // Leaves out the grace and the flag, so both must be reset: the save writes all its values and
    // does not keep old ones that were not given.
    EXPECT_EQ(run(selling(QStringLiteral("06:00"))), QString());
    p = profile().value();
    EXPECT_EQ(p.creditGraceIqd, std::nullopt);
    EXPECT_FALSE(p.allowExpiredOverride);
    EXPECT_EQ(count("SELECT count(*) FROM pharmacies WHERE credit_grace_iqd IS NULL AND "
                    "allow_expired_override = 0"),
              1);

    EXPECT_EQ(run(grouping(false)), QString());
    EXPECT_FALSE(profile().value().groupThousands);
    // With a single row in the table, count() returns the stored flag itself here, not a number of
    // rows.
    EXPECT_EQ(count("SELECT group_thousands FROM pharmacies"), 0);
    EXPECT_EQ(run(grouping(true)), QString());
    EXPECT_EQ(count("SELECT group_thousands FROM pharmacies"), 1);
    // One for the identity, two for selling and two for grouping.
    EXPECT_EQ(transactions(), 5);
    // None of the saves above takes a timezone, so the row's default must have survived them.
    EXPECT_EQ(profile().value().timezone, QStringLiteral("Asia/Baghdad"));
}

// Checked inside the save's own transaction, on every terminal's shifts.
TEST_F(PharmacySettingsTest, ADayStartChangeWaitsForEveryShiftToClose) {
    pharmacyRow();
    shift(QStringLiteral("elsewhere"));
    // Moves the open shift to another terminal, so the guard cannot pass this test by looking at
    // one terminal only.
    sql("UPDATE shifts SET terminal_id = 't9'");
    const QString stamp = updatedAt();
    EXPECT_EQ(run(selling(QStringLiteral("06:00"))),
              QStringLiteral("أغلق الجلسة النقدية أولاً — تغيير بداية اليوم يُعيد ترحيل مبيعات "
                             "الدرج المفتوح إلى تاريخ آخر"));
    // The refusal must leave nothing behind, neither a new stamp nor a captured row.
    EXPECT_EQ(updatedAt(), stamp);
    EXPECT_EQ(outboxRows(), 0);
    // The same day start with a changed flag and grace goes through.
    EXPECT_EQ(run(selling(QStringLiteral("00:00"), 5000, true)), QString());
    // Stored while the shift is still open: the guard looks at whether the day start changes, not
    // at whether the selling settings are saved.
    EXPECT_EQ(profile().value().creditGraceIqd, 5000);

    // The same 06:00 that was refused above goes through once no shift is open.
    sql("UPDATE shifts SET status = 'closed'");
    EXPECT_EQ(run(selling(QStringLiteral("06:00"))), QString());
    EXPECT_EQ(profile().value().dayStartTime, QStringLiteral("06:00"));
}

TEST_F(PharmacySettingsTest, SavesNeedManageSettings) {
    pharmacyRow();
    const QString message = QStringLiteral("تغيير إعدادات الصيدلية يحتاج صلاحية «") +
                            permissions::label(Permission::manageSettings) + QStringLiteral("»");
    // Ties the full text, built here by hand with the permission's label, to the failure the
    // repository throws, so a change to either shows up.
    EXPECT_EQ(message, SettingsFailure::notPermitted().message());
    // All the values are valid and the row exists, so only the missing right can cause the
    // refusal. The cashier does have a permission, just not this one.
    for (const Save& save :
         {identity(QStringLiteral("النور")), rounding(500), margin(30), grouping(false),
          selling(QStringLiteral("00:00")), payment(QStringLiteral("credit")), alerts(30, 90, 0)})
        EXPECT_EQ(run(save, QStringLiteral("cashier")), message);
    // An actor without a profile gets the same message as one who lacks the right.
    EXPECT_EQ(run(rounding(500), QStringLiteral("nobody")), message);
    // The marker from pharmacyRow() is still there and the rounding is still its default, so no
    // refused save reached the row.
    EXPECT_EQ(updatedAt(), QStringLiteral("before"));
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_EQ(profile().value().cashRounding, 250);
}

// The columns are NOT NULL locally, so the mapping is read over a select of
// NULLs, as a row from an older schema would give them.
TEST_F(PharmacySettingsTest, NullColumnsReadTheirDefaults) {
    // `flag` stands in both flag columns.
    auto read = [this](const std::string& flag) {
        // The flag is spliced in as SQL text, so the mapping receives a real NULL or an integer
        // and not a string.
        const std::string select =
            "SELECT 'ph' AS id, NULL AS name, NULL AS legal_name, NULL AS license_no, "
            "NULL AS tax_no, NULL AS phone, NULL AS address, NULL AS city, NULL AS logo_url, "
            "NULL AS currency_code, NULL AS cash_rounding, NULL AS timezone, "
            "NULL AS day_start_time, " +
            flag +
            " AS allow_expired_override, NULL AS credit_grace_iqd, "
            "NULL AS allow_purchase_return_batch_substitution, NULL AS low_stock_floor_units, "
            "NULL AS expiry_warning_days, NULL AS debt_overdue_days, "
            "NULL AS default_payment_method, " +
            flag +
            " AS group_thousands, NULL AS piece_margin_pct, NULL AS created_at, "
            "NULL AS updated_at";
        // The select has no table and yields exactly one row, so value() below has something to
        // return. The lambda keeps its own copy of the text.
        return await(m_pool->read([select](db::Connection& c) {
                   return c.queryOne(select, {}, &PharmacySettingsRepository::profileOf);
               }))
            .value();
    };
    // Only the id is set. The rest are the struct's own defaults, so the comparison below fails if
    // the mapping and the struct disagree on any compared field.
    PharmacyProfile defaults;
    defaults.id = QStringLiteral("ph");
    const PharmacyProfile nulls = read("NULL");
    EXPECT_EQ(nulls, defaults);
    // The comparison alone would still pass if both sides changed together, so the main defaults
    // are also fixed by value. The two flags differ: with NULL, grouping is on and the expired
    // override is off.
    EXPECT_TRUE(nulls.groupThousands);
    EXPECT_FALSE(nulls.allowExpiredOverride);
    EXPECT_EQ(nulls.cashRounding, 250);
    EXPECT_EQ(nulls.name, QString());
    EXPECT_EQ(nulls.dayStartTime, QStringLiteral("00:00"));
    // A flag is on only when it holds 1.
    const PharmacyProfile twos = read("2");
    // Grouping is on for NULL but off for 2: its default stands in only for a missing value, not
    // for an unexpected one.
    EXPECT_FALSE(twos.groupThousands);
    EXPECT_FALSE(twos.allowExpiredOverride);
    EXPECT_TRUE(read("1").allowExpiredOverride);
}

TEST_F(PharmacySettingsTest, ProvidersFollowTheRowAndTheOpenShifts) {
    // The repository read from this container takes its database and clock from these overrides,
    // so it works on the same data as the fixture.
    ProviderContainer container(
        {databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock)});
    // An empty outer optional means nothing was reported yet. The same goes for the optional bool
    // below, where testing it asks whether a report came and dereferencing it asks whether a shift
    // is open.
    std::optional<std::optional<PharmacyProfile>> profileSeen;
    std::optional<bool> open;
    auto profileSub = container.listen(pharmacyProfileProvider,
                                       [&](const AsyncValue<std::optional<PharmacyProfile>>& v) {
                                           if (const auto* p = v.valueOrNull())
                                               profileSeen = *p;
                                       },
                                       {.fireImmediately = true});
    auto openSub = container.listen(anyShiftOpenProvider,
                                    [&](const AsyncValue<bool>& v) {
                                        if (const auto* p = v.valueOrNull())
                                            open = *p;
                                    },
                                    {.fireImmediately = true});
    // Both first reports are needed before the dereferences below.
    ASSERT_TRUE(waitUntil([&] { return profileSeen && open; }));
    EXPECT_EQ(*profileSeen, std::nullopt);
    EXPECT_FALSE(*open);

    // Both rows are written directly to the tables and not through a repository, and the two
    // listeners must still notice them.
    pharmacyRow();
    shift(QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return profileSeen->has_value() && *open; }));
    // Saves through the provider's repository and not through m_settings, so the path from the
    // provider to the row and back to the listener is covered.
    auto save = container.read(pharmacySettingsRepositoryProvider)
                    ->saveCashRounding(1000, QStringLiteral("owner"));
    await(std::move(save));
    ASSERT_TRUE(waitUntil([&] { return (*profileSeen)->cashRounding == 1000; }));
    // This was the only shift, so closing it must turn the provider to false.
    sql("UPDATE shifts SET status = 'closed'");
    ASSERT_TRUE(waitUntil([&] { return !*open; }));
}

}  // namespace
}  // namespace velora::testing
