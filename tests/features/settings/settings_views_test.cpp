// The settings page's state and the four pharmacy sections without widgets:
// the marks, the seeded and edited values, the save chain with its partial
// writes, the refusals and the logo.

#include "features/settings/application/pharmacy_section_view.h"
#include "features/settings/application/settings_page_view.h"
#include "settings_fixture.h"
#include "support/rows.h"

#include <QFile>

namespace velora {
namespace {

using testing::await;
using F = SettingsField;
using K = PharmacySectionKind;

// Every test here seeds the database, calls start() and then builds holders on the fixture's
// container, so no widget takes part and the setters are called directly.
class SettingsViewsTest : public testing::SettingsFixture {
protected:
    // Each call builds a new holder that the test owns and that reads the stored values afresh. It
    // needs the container, so call it after start().
    std::unique_ptr<PharmacySectionViewHolder> section(K kind) {
        return std::make_unique<PharmacySectionViewHolder>(*m_container, kind);
    }
    // Waits twice: first for the future of save(), then until the state no longer says saving.
    // Assertions after it read the final marks, whether the chain stored everything or was refused
    // on the way.
    void save(PharmacySectionViewHolder& h) {
        await(h.save());
        settleUntil([&h] { return !h.state().saving; });
    }
};

TEST(SettingsNavigationTest, SectionsRowsAndBodies) {
    const auto& sections = settingsSections();
    QStringList ids;
    for (const SettingsSection& s : sections)
        ids << s.id;
    // The comparison is ordered, because the navigation rows below refer to sections by their
    // index in this list.
    EXPECT_EQ(ids, (QStringList{"pharmacy", "money", "sale", "alerts", "catalogue", "devices",
                                "users", "sync", "setup", "account", "about"}));
    // Index 2 is "sale", the third id above.
    EXPECT_EQ(sections[2].title, QStringLiteral("البيع والفاتورة"));
    EXPECT_EQ(sections[2].subtitle, QStringLiteral("سلوك نقطة البيع"));

    // Eleven in four columns: three rows, the last padded with one empty cell.
    const QList<QList<int>> rows = settingsNavRows(11, 4);
    ASSERT_EQ(rows.size(), 3);
    // Row 2 starts at index 2 × 4 = 8. Indexes 8 to 10 are left, and -1 marks the cell that has no
    // section.
    EXPECT_EQ(rows[2], (QList<int>{8, 9, 10, -1}));
    // A column count of zero must still give one row per section instead of failing on the
    // division.
    EXPECT_EQ(settingsNavRows(11, 0).size(), 11);

    struct Case {
        const char* id;
        bool profile;
        SettingsBody body;
    };
    // A missing profile replaces the body only for sections that edit the pharmacy: "money"
    // becomes noProfile, while "sync" stays other with no profile at all.
    const Case cases[] = {
        {"pharmacy", true, SettingsBody::identity}, {"money", true, SettingsBody::money},
        {"sale", true, SettingsBody::selling},      {"alerts", true, SettingsBody::alerts},
        {"money", false, SettingsBody::noProfile},  {"pharmacy", false, SettingsBody::noProfile},
        {"sync", false, SettingsBody::other},       {"about", true, SettingsBody::other}};
    for (const Case& c : cases) {
        EXPECT_EQ(settings_page_view::bodyOf(QString::fromLatin1(c.id), c.profile), c.body)
            << c.id << c.profile;
    }
    PharmacyProfile p;
    p.id = QStringLiteral("ph");
    // The key joins a word for the body with the pharmacy's id, so two bodies of one pharmacy
    // differ. The word is not always the enum's name: selling gives "sale".
    EXPECT_EQ(settings_page_view::keyOf(SettingsBody::selling, p), QStringLiteral("sale-ph"));
    EXPECT_EQ(settings_page_view::keyOf(SettingsBody::identity, p), QStringLiteral("identity-ph"));
}

TEST(SettingsNumbersTest, WholeNumbers) {
    using pharmacy_section_view::wholeNumber;
    // Spaces around the number are dropped and one sign is accepted. Negative numbers pass here,
    // so a range has to be checked by whoever uses the result.
    EXPECT_EQ(wholeNumber(QStringLiteral(" 250 ")), 250);
    EXPECT_EQ(wholeNumber(QStringLiteral("-5")), -5);
    EXPECT_EQ(wholeNumber(QStringLiteral("+7")), 7);
    // Blank text, fractions, inner spaces and double signs give no number rather than zero or a
    // part of the text. The last entry has twenty digits, more than a 64-bit integer can hold, and
    // must not wrap or be clipped.
    for (const char* bad : {"", "  ", "2.5", "abc", "1 000", "--1", "99999999999999999999"})
        EXPECT_EQ(wholeNumber(QString::fromLatin1(bad)), std::nullopt) << bad;
    // A rounding of 1 changes nothing, so its chip carries words instead of the number.
    EXPECT_EQ(pharmacy_section_view::chipLabel(1), QStringLiteral("بدون تقريب"));
}

TEST_F(SettingsViewsTest, ThePageSelectsAndWaitsForThePharmacyRow) {
    // The pharmacy row is left out of the seed, so the page has to start without a profile.
    seed(true, "owner", false);
    start({}, false);
    SettingsPageViewHolder page(*m_container);
    EXPECT_EQ(page.state().selected, QStringLiteral("pharmacy"));
    page.select(QStringLiteral("money"));
    // The selection moves even though there is no profile yet; only the body shows that it is
    // missing.
    EXPECT_EQ(page.state().body, SettingsBody::noProfile);
    // An unknown id is ignored and the earlier selection stays.
    page.select(QStringLiteral("nowhere"));
    EXPECT_EQ(page.state().selected, QStringLiteral("money"));

    // The row is written straight into the database, so the page can learn of it only by watching
    // the data. The selection made while waiting must survive: the body goes to money, not back to
    // the first section.
    exec("INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'P', 'x', 'x')");
    settleUntil([&page] { return page.state().body == SettingsBody::money; });
    EXPECT_EQ(page.state().bodyKey, QStringLiteral("money-ph"));
}

TEST_F(SettingsViewsTest, WithoutTheRightEverythingIsReadOnly) {
    // The seed withholds the right to edit; the values themselves can still be read.
    seed(false);
    start();
    SettingsPageViewHolder page(*m_container);
    EXPECT_TRUE(page.state().readOnlyNote);

    auto money = section(K::money);
    EXPECT_FALSE(money->state().editable);
    EXPECT_FALSE(money->state().bar.shown);
    // With no widgets to disable, the holder itself must drop these edits. The separator stays on,
    // the rounding stays at the stored 250 and nothing is marked as changed.
    money->setGroupThousands(false);
    money->pickChip(500);
    EXPECT_TRUE(money->state().groupThousands);
    EXPECT_EQ(money->state().texts.value(F::cashRounding), QStringLiteral("250"));
    EXPECT_FALSE(money->state().changed);

    auto selling = section(K::selling);
    selling->choosePaymentMethod(QStringLiteral("credit"));
    EXPECT_EQ(selling->state().paymentMethod, QStringLiteral("cash"));

    auto identity = section(K::identity);
    // The owner's name arrives after the section is built, so wait for it before comparing. It is
    // shown even to someone who may not edit.
    settleUntil([&identity] { return identity->state().ownerName.has_value(); });
    EXPECT_EQ(identity->state().ownerName, QStringLiteral("أمل الراوي"));
    EXPECT_FALSE(identity->state().logo.active);
}

TEST_F(SettingsViewsTest, OnlyAnOwnerSeesTheOwnersRow) {
    // The manager may edit but is not the owner, so the right alone must not bring up the owner's
    // row.
    seed(true, "manager");
    start();
    auto identity = section(K::identity);
    EXPECT_FALSE(identity->state().ownerName);
    EXPECT_EQ(identity->state().texts.value(F::name), QStringLiteral("صيدلية النور"));
    EXPECT_EQ(identity->state().texts.value(F::taxNo), QString());
}

TEST_F(SettingsViewsTest, TheMoneyChainStopsAtTheFirstRefusal) {
    seed();
    start();
    // The baseline leaves out the writes of the seed and the start, so the later counts cover only
    // what save() does.
    const std::int64_t before = transactions();
    auto money = section(K::money);

    // Not a number: refused before anything is written.
    money->edit(F::cashRounding, QStringLiteral("٢٥x"));
    save(*money);
    EXPECT_EQ(money->state().bar.error, QStringLiteral("التقريب يجب أن يكون رقماً صحيحاً"));
    // The text is parsed before the first write, so a refusal here costs no transaction at all.
    EXPECT_EQ(transactions(), before);
    // The refused edit stays in the form and the buttons stay on, so it can be corrected or
    // cancelled.
    EXPECT_TRUE(money->state().changed);
    EXPECT_TRUE(money->state().bar.buttonsEnabled);

    // The rounding is stored, the margin refused, the separator never reached.
    money->edit(F::cashRounding, QStringLiteral("500"));
    // 2000 is a valid whole number but lies outside the 0 to 1000 percent that the message names,
    // so it passes the parsing and is refused later in the chain.
    money->edit(F::pieceMargin, QStringLiteral("2000"));
    money->setGroupThousands(false);
    // The next edit clears the error of the last save.
    EXPECT_EQ(money->state().bar.error, std::nullopt);
    save(*money);
    EXPECT_EQ(money->state().bar.error, QStringLiteral("هامش سعر الحبة بين ٠ و ١٠٠٠٪"));
    // Each value is stored in its own transaction, so a later refusal does not roll back an
    // earlier one. The rounding is now 500, while the margin keeps 25, the separator keeps 1 and
    // the count rises by one.
    EXPECT_EQ(column("cash_rounding"), QVariant::fromValue<std::int64_t>(500));
    EXPECT_EQ(column("piece_margin_pct"), QVariant::fromValue<std::int64_t>(25));
    EXPECT_EQ(column("group_thousands"), QVariant::fromValue<std::int64_t>(1));
    EXPECT_EQ(transactions(), before + 1);
    EXPECT_TRUE(money->state().changed);
    EXPECT_EQ(money->state().bar.pill, QStringLiteral("تغييرات غير محفوظة"));

    // Saving again writes everything once more; then saved, both buttons off.
    money->edit(F::pieceMargin, QStringLiteral("30"));
    save(*money);
    EXPECT_EQ(money->state().bar.error, std::nullopt);
    EXPECT_EQ(column("piece_margin_pct"), QVariant::fromValue<std::int64_t>(30));
    EXPECT_EQ(column("group_thousands"), QVariant::fromValue<std::int64_t>(0));
    // One transaction from the refused save plus three from this one, for rounding, margin and
    // separator. The rounding is written again although 500 was already stored.
    EXPECT_EQ(transactions(), before + 4);
    EXPECT_FALSE(money->state().changed);
    EXPECT_TRUE(money->state().saved);
    EXPECT_EQ(money->state().bar.pill, QStringLiteral("تم الحفظ"));
    EXPECT_EQ(money->state().bar.pillTone, Tone::ok);
    EXPECT_FALSE(money->state().bar.buttonsEnabled);
}

TEST_F(SettingsViewsTest, ChipsFollowTheTypedRounding) {
    seed();
    start();
    auto money = section(K::money);
    EXPECT_EQ(money->state().chipSelected, 250);
    EXPECT_EQ(money->state().timezone, QStringLiteral("Asia/Baghdad"));
    // The selected chip is worked out from the typed text. 300 is a valid rounding that has no
    // chip, so none is selected, and " 1000 " still matches once its spaces are dropped.
    money->edit(F::cashRounding, QStringLiteral("300"));
    EXPECT_EQ(money->state().chipSelected, std::nullopt);
    money->edit(F::cashRounding, QStringLiteral(" 1000 "));
    EXPECT_EQ(money->state().chipSelected, 1000);
    // Picking a chip writes its number into the text field, so the two cannot disagree.
    money->pickChip(1);
    EXPECT_EQ(money->state().texts.value(F::cashRounding), QStringLiteral("1"));
    EXPECT_EQ(money->state().chipSelected, 1);
}

TEST_F(SettingsViewsTest, CancelRestoresTheStoredValuesAndClearsTheMarks) {
    seed();
    start();
    auto money = section(K::money);
    // The same text again is no edit.
    money->edit(F::cashRounding, QStringLiteral("250"));
    EXPECT_FALSE(money->state().changed);
    money->edit(F::cashRounding, QStringLiteral("1000"));
    money->setGroupThousands(false);
    EXPECT_TRUE(money->state().changed);
    // Reverting covers the text fields and the switch alike, and returns the bar to its untouched
    // look: no pill and no active buttons.
    money->revert();
    EXPECT_EQ(money->state().texts.value(F::cashRounding), QStringLiteral("250"));
    EXPECT_TRUE(money->state().groupThousands);
    EXPECT_FALSE(money->state().changed);
    EXPECT_FALSE(money->state().bar.pill);
    EXPECT_FALSE(money->state().bar.buttonsEnabled);
}

TEST_F(SettingsViewsTest, BlankFloorAndGrace) {
    seed();
    exec("UPDATE pharmacies SET low_stock_floor_units = 0, credit_grace_iqd = 5000");
    start();
    auto alerts = section(K::alerts);
    // A stored floor of 0 is shown as a blank field.
    EXPECT_EQ(alerts->state().texts.value(F::lowStockFloor), QString());
    alerts->edit(F::expiryWarning, QStringLiteral("60"));
    save(*alerts);
    EXPECT_EQ(alerts->state().bar.error, std::nullopt);
    // Saving another field of the section sends the blank floor along, and it must be stored as 0
    // again rather than be refused as no number.
    EXPECT_EQ(column("low_stock_floor_units"), QVariant::fromValue<std::int64_t>(0));
    EXPECT_EQ(column("expiry_warning_days"), QVariant::fromValue<std::int64_t>(60));
    alerts->edit(F::lowStockFloor, QStringLiteral("x"));
    save(*alerts);
    EXPECT_EQ(alerts->state().bar.error, QStringLiteral("حد النقص يجب أن يكون رقماً صحيحاً"));

    auto selling = section(K::selling);
    EXPECT_EQ(selling->state().texts.value(F::creditGrace), QStringLiteral("5000"));
    struct Case {
        const char* grace;
        QVariant stored;
    };
    // Unlike the floor, the grace keeps blank and zero apart: blank is stored as NULL and "0" as
    // 0. The row starts at 5000, so both cases have to write something.
    const Case cases[] = {{"  ", QVariant()}, {"0", QVariant::fromValue<std::int64_t>(0)}};
    for (const Case& c : cases) {
        selling->edit(F::creditGrace, QString::fromLatin1(c.grace));
        selling->choosePaymentMethod(QStringLiteral("credit"));
        save(*selling);
        EXPECT_EQ(selling->state().bar.error, std::nullopt) << c.grace;
        EXPECT_EQ(column("credit_grace_iqd"), c.stored) << c.grace;
        EXPECT_EQ(column("default_payment_method"), QVariant(QStringLiteral("credit")));
    }
}

TEST_F(SettingsViewsTest, AnOpenShiftLocksTheDayStart) {
    seed();
    // Set before start(), so that the section loads 06:00 as the stored day start.
    exec("UPDATE pharmacies SET day_start_time = '06:00'");
    start();
    auto selling = section(K::selling);
    settleUntil([&selling] { return selling->state().lockedDayStart == QStringLiteral("06:00"); });
    EXPECT_FALSE(selling->state().dayStartLocked);
    // The shift is opened behind the section's back, and the lock has to follow from watching the
    // data. The time stays readable while it is locked.
    sql({testing::shift({.id = "s1", .terminal_id = "t1", .status = "open", .opened_by = "u1"})});
    settleUntil([&selling] { return selling->state().dayStartLocked; });
    EXPECT_EQ(selling->state().lockedDayStart, QStringLiteral("06:00"));
}

TEST_F(SettingsViewsTest, AFileThatIsNotAnImageKeepsTheLogo) {
    seed();
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    QFile bad(m_dir.filePath(QStringLiteral("not-a-picture.png")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("plain text, no picture");
    bad.close();
    std::optional<QString> picked = bad.fileName();
    // The picker stands in for the file dialog. It captures the variable by reference, so
    // resetting it later makes the same picker answer as a cancelled dialog does.
    start({logoFilePickerProvider.overrideWithValue(LogoFilePicker([&picked] { return picked; }))});
    auto identity = section(K::identity);
    EXPECT_EQ(identity->state().logo.pickLabel, QStringLiteral("رفع شعار"));
    await(identity->pickLogo());
    EXPECT_EQ(identity->state().logo.error, QStringLiteral("تعذّرت قراءة الصورة"));
    EXPECT_FALSE(identity->state().logo.logo);
    EXPECT_TRUE(identity->state().logo.active);
    // The logo is handled apart from the form, so a failed pick neither marks the section as
    // changed nor leaves a row behind.
    EXPECT_FALSE(identity->state().changed);
    EXPECT_EQ(count("SELECT count(*) FROM device_state WHERE id = 'pharmacy_logo'"), 0);

    // Cancelling the dialog changes nothing and clears the old error.
    picked.reset();
    await(identity->pickLogo());
    EXPECT_FALSE(identity->state().logo.error);
}

}  // namespace
}  // namespace velora
