// The pharmacy picker: the ages of the last syncs, the tiles and the banner.

#include "gate_fixture.h"

#include "features/pharmacies/application/sync_age.h"
#include "features/pharmacies/presentation/pharmacy_picker_screen.h"
#include "kit/text/text_block.h"

namespace velora::testing {
namespace {

// One fixed moment, passed in as the present by the tests below that need an age, so the results
// do not move with the real clock.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);

TEST(SyncAge, WholeDaysBackFromNow) {
    struct Case {
        std::optional<qint64> hoursAgo;
        const char* text;
        Tone tone;
    };
    // Ages count whole days of 24 hours, not dates: 47 hours are one day and 48 are two. A sync
    // that lies in the future counts as today. The tone is muted up to 10 days, warns from 11 to
    // 13 and turns to danger at 14; 13 days and 23 hours are still 13.
    const Case cases[] = {
        {std::nullopt, "لم تتم أي مزامنة من هذا الجهاز", Tone::muted},
        {0, "آخر اتصال اليوم", Tone::muted},
        {23, "آخر اتصال اليوم", Tone::muted},
        {-20, "آخر اتصال اليوم", Tone::muted},
        {-72, "آخر اتصال اليوم", Tone::muted},
        {36, "آخر اتصال أمس", Tone::muted},
        {47, "آخر اتصال أمس", Tone::muted},
        {48, "آخر اتصال قبل يومين", Tone::muted},
        {10 * 24, "آخر اتصال قبل 10 أيام", Tone::muted},
        {11 * 24, "آخر اتصال قبل 11 يوماً", Tone::warn},
        {13 * 24 + 23, "آخر اتصال قبل 13 يوماً", Tone::warn},
        {14 * 24, "آخر اتصال قبل 14 يوماً", Tone::danger},
    };
    for (const Case& c : cases) {
        // A negative hoursAgo moves the time past now: -20 adds 72,000 seconds.
        const std::optional<QDateTime> last =
            c.hoursAgo ? std::optional<QDateTime>(kNow.addSecs(-*c.hoursAgo * 3600)) : std::nullopt;
        const pharmacies::SyncAge age = pharmacies::syncAge(last, kNow);
        EXPECT_EQ(age.text, QString::fromUtf8(c.text)) << c.hoursAgo.value_or(-1);
        EXPECT_EQ(age.tone, c.tone) << c.hoursAgo.value_or(-1);
    }
}

class PharmacyPickerTest : public GateFixture {};

TEST_F(PharmacyPickerTest, TilesInIndexOrderTheOpenOneMarkedAndTheErrorShown) {
    // Three different tiles: the open pharmacy, one without a name or a sync, and one last synced
    // 15 days ago.
    const std::vector<KnownDatabase> entries{
        KnownDatabase(QStringLiteral("ph-a"), QStringLiteral("dispentra.a.db"),
                      QStringLiteral("صيدلية النور"), kNow.addSecs(-3 * 86400)),
        KnownDatabase(QStringLiteral("ph-b"), QStringLiteral("dispentra.b.db"), std::nullopt,
                      std::nullopt),
        KnownDatabase(QStringLiteral("ph-c"), QStringLiteral("dispentra.c.db"),
                      QStringLiteral("صيدلية الشفاء"), kNow.addSecs(-15 * 86400)),
    };
    QStringList chosen;
    auto* picker = show(new PharmacyPickerScreen(
        entries, QStringLiteral("ph-a"), QStringLiteral("database is locked"),
        [&chosen](const QString& id) { chosen << id; }, kNow));
    auto tile = [&](const char* id) {
        return picker->findChild<HoverButton*>(
            PharmacyPickerScreen::tileName(QString::fromLatin1(id)));
    };
    // Checked first because the tiles are used through these pointers from here on.
    ASSERT_TRUE(tile("ph-a") && tile("ph-b") && tile("ph-c"));
    // Shown in the order given, although the ages of the last syncs would sort them otherwise.
    EXPECT_LT(tile("ph-a")->y(), tile("ph-b")->y());
    EXPECT_LT(tile("ph-b")->y(), tile("ph-c")->y());
    EXPECT_TRUE(tile("ph-a")->findChild<QWidget*>(QStringLiteral("pharmacyTileOpen")));
    EXPECT_FALSE(tile("ph-b")->findChild<QWidget*>(QStringLiteral("pharmacyTileOpen")));
    EXPECT_EQ(tile("ph-b")->findChild<TextBlock*>(QStringLiteral("pharmacyTileName"))->text(),
              QStringLiteral("صيدلية لم تكتمل مزامنتها بعد"));
    EXPECT_EQ(tile("ph-c")->findChild<TextBlock*>(QStringLiteral("pharmacyTileAge"))->text(),
              QStringLiteral("آخر اتصال قبل 15 يوماً"));
    // The error text given to the screen is put unchanged below the explanation, after an empty
    // line.
    EXPECT_EQ(find<TextBlock>("pharmacyPickerErrorText")->text(),
              QStringLiteral("تعذّر فتح الصيدلية المختارة. حاول مرة أخرى، وإن تكرّر الأمر فراجع "
                             "الدعم.\n\ndatabase is locked"));
    gateSnapshot(QStringLiteral("picker-desktop"));
    resizeWindow({390, 844});
    gateSnapshot(QStringLiteral("picker-phone"));

    // Every tile still answers, the keyboard included.
    tile("ph-b")->activate();
    // The open pharmacy can be chosen as well. Return acts on the tile that has the focus.
    tile("ph-a")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("ph-b"), QStringLiteral("ph-a")}));
}

TEST_F(PharmacyPickerTest, TheSwitchingScreen) {
    // Takes pictures in both sizes and expects nothing more of the screen.
    show(new PharmacySwitchingScreen, {1366, 768});
    gateSnapshot(QStringLiteral("switching-desktop"));
    resizeWindow({390, 844});
    gateSnapshot(QStringLiteral("switching-phone"));
}

}  // namespace
}  // namespace velora::testing
