// The device, staff, set-up and about sections without widgets: the per-device
// choices saved at once and kept off the outbox, the scale's fallbacks and
// hint, the set-up card's state and switch, the users door and the support
// log with its single run.

#include "features/settings/application/device_sections_view.h"
#include "core/sync/sync_providers.h"
#include "data/boot/boot_providers.h"
#include "data/preferences/display_preference_providers.h"
#include "data/preferences/display_scale_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/application/navigation_providers.h"
#include "settings_fixture.h"
#include "support/rows.h"

#include <QFile>

#include <stdexcept>

namespace velora {
namespace {

using testing::await;

// Support log saves land in members here, so no test writes a real one. Both seam functions read
// m_failSave and m_log through the captured fixture when they are called, so a test may change
// either one after the container is built, as the last test does.
class DeviceSectionsViewTest : public testing::SettingsFixture {
protected:
    // The support log goes to `m_saved` instead of a file; `m_log` is the log
    // file's path, none when no log file was opened.
    ProviderOverride seams() {
        SupportLogSeams s;
        // The text and the stem come in by value, so the coroutine's frame owns them for as long
        // as the task lives. A throw in the body is held by the task and comes out where it is
        // awaited, not where the save is called.
        s.save = [this](ProviderContainer&, QString text,
                        QString stem) -> QCoro::Task<ExportResult> {
            // Counted before the failure is tried, so a run that throws counts too; the single-run
            // test relies on this number meaning calls, not successes.
            ++m_saves;
            if (m_failSave)
                throw std::runtime_error("disk gone");
            m_savedText = text;
            m_savedStem = stem;
            // The path is made up and nothing is on disk under it. The size is counted in UTF-8
            // bytes, which is more than the number of characters once the text holds Arabic.
            co_return ExportResult::success(
                QStringLiteral("/docs/Velora/support/") + stem + QStringLiteral(".txt"),
                text.toUtf8().size());
        };
        s.logPath = [this] { return m_log; };
        return supportLogSeamsProvider.overrideWithValue(s);
    }
    void begin(bool mayManage, std::vector<ProviderOverride> extra = {}) {
        // The rows have to be there before start(), which waits until the profile and the right
        // written here have been read. The role follows the right: an owner with it, a cashier
        // without.
        seed(mayManage, mayManage ? "owner" : "cashier");
        extra.push_back(seams());
        start(std::move(extra));
    }
    QString deviceValue(const char* id) {
        const auto v =
            value((std::string("SELECT value FROM device_state WHERE id = '") + id + "'").c_str());
        // Anything but text gives a null QString. QString compares null equal to empty, so a check
        // against QString() also passes for a stored empty text.
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    }

    void checkSetup(bool mayManage);
    // One round of events, for checks that nothing changed: there is no condition to wait for in
    // that case.
    void settle() { QCoreApplication::processEvents(); }

    int m_saves = 0;
    bool m_failSave = false;
    QString m_savedText;
    QString m_savedStem;
    std::optional<QString> m_log;
};

TEST_F(DeviceSectionsViewTest, TheTillDisplayIsThisDevicesAndWorksWithoutTheRight) {
    begin(false);
    // Taken after begin(), so whatever the queue holds by then is part of the baseline and only
    // the two choices below could raise it.
    const std::int64_t queued = count("SELECT count(*) FROM outbox");
    TillDisplayViewHolder till(*m_container);
    // The seed writes only profile_id and terminal_id into device_state, so this is the view with
    // neither choice stored.
    EXPECT_EQ(till.state(), (TillDisplayView{SellMode::full, false}));

    till.chooseMode(SellMode::simple);
    till.setTenderPad(true);
    settleUntil([&] { return till.state().mode == SellMode::simple && till.state().tenderPad; });
    EXPECT_EQ(deviceValue("sell_mode"), QStringLiteral("simple"));
    EXPECT_EQ(deviceValue("show_tender_pad"), QStringLiteral("1"));
    // Kept on this terminal's database only: nothing is queued for the others.
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), queued);

    // Turning the pad off must leave the other choice alone: the mode stays simple, as it was
    // saved above.
    till.setTenderPad(false);
    settleUntil([&] { return !till.state().tenderPad; });
    EXPECT_EQ(till.state().mode, SellMode::simple);
}

TEST_F(DeviceSectionsViewTest, TheScaleFallsBackToTheStartingOneAndIsSavedAtOnce) {
    // No begin() here: each case needs its own container with its own starting scale, while the
    // seeded database is shared by all of them.
    seed(false, "cashier");
    struct Case {
        int boot;
        const char* stored;
        int shown;
    };
    // No stored scale reads 100 once the row is read, whatever the start.
    const Case cases[] = {{100, nullptr, 100}, {110, nullptr, 100}, {100, "125", 125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boot);
        // The old container goes before its row is touched, so the next case reads the table
        // afresh. The holder of the previous round has already ended with its scope, ahead of the
        // container it was built on.
        m_container.reset();
        exec("DELETE FROM device_state WHERE id = 'display_scale'");
        if (c.stored) {
            exec(std::string("INSERT INTO device_state (id, value) VALUES ('display_scale', '") +
                 c.stored + "')");
        }
        makeContainer({seams(), bootDisplayScaleProvider.overrideWithValue(c.boot)});
        AboutViewHolder about(*m_container);
        // Until the row is read, the scale the program started with.
        EXPECT_EQ(about.state().scale, c.boot);
        // Waits for the read itself and not for the shown number: in the first case 100 stands
        // there before and after, so waiting for 100 would end at once. In the second, 110 gives
        // way to 100; in the third, 100 gives way to the stored 125.
        settleUntil([&] { return m_container->read(displayScaleProvider).hasValue(); });
        EXPECT_EQ(about.state().scale, c.shown);
    }

    // Anyone may change it; a percent that is not offered is ignored.
    AboutViewHolder about(*m_container);
    // The container is still the last case's, so the scale stands at 125 with a start of 100, and
    // 110 can only come from the second call.
    about.chooseScale(90);
    about.chooseScale(110);
    settleUntil([&] { return about.state().scale == 110; });
    EXPECT_EQ(deviceValue("display_scale"), QStringLiteral("110"));
}

TEST(DeviceSectionsHintTest, TheHintGivesTheWidthAndTheFormName) {
    struct Case {
        qreal width;
        const char* figures;
        const char* form;
    };
    // The widths pin the phone step exactly: 900 still has the phone form and 901 the compact one.
    // The full form begins somewhere above 1180 and no later than 1366. The width 1366.4 must
    // print without its fraction.
    const Case cases[] = {{1366, "1366", "تخطيط كامل"},  {1366.4, "1366", "تخطيط كامل"},
                          {1180, "1180", "تخطيط مضغوط"}, {901, "901", "تخطيط مضغوط"},
                          {900, "900", "تخطيط الهاتف"},  {800, "800", "تخطيط الهاتف"}};
    for (const Case& c : cases) {
        const QString hint = device_sections::scaleHint(c.width);
        const QStringList lines = hint.split(QLatin1Char('\n'));
        // Stops the test on a wrong count, since both lines are indexed below.
        ASSERT_EQ(lines.size(), 2) << c.width;
        // The 1366 in this line is fixed text and stays the same for every width; only the second
        // line follows the argument.
        EXPECT_EQ(lines[0], QStringLiteral("يكبّر كل شيء معاً — مفيد على شاشات الكاشير مقاس 1366"));
        // The figures are wrapped by isolate() so that the digits keep their place within the
        // right-to-left sentence.
        EXPECT_EQ(lines[1], QStringLiteral("المساحة المتاحة الآن ") +
                                isolate(QString::fromLatin1(c.figures)) +
                                QStringLiteral(" نقطة — ") + QString::fromUtf8(c.form))
            << c.width;
    }
}

// Before a delivery: setting up and no switch; after one: working and the
// switch, which only a person with the right turns.
void DeviceSectionsViewTest::checkSetup(bool mayManage) {
    begin(mayManage);
    keep(hasReceivedDeliveryProvider);
    keep(openingBalanceUnlockedProvider);
    SetupViewHolder setup(*m_container);
    settleUntil([&] { return !setup.state().delivered; });
    EXPECT_EQ(setup.state().editable, mayManage);
    // Tried too early on purpose: before a delivery the call must have no effect, even with the
    // right. The outcome is checked after the delivery has arrived, when a wrongly stored value
    // would show.
    setup.setUnlocked(true);
    // The shift and the warehouse come first because the purchase below refers to both, as s1 and
    // w1.
    sql({testing::shift({.id = "s1", .terminal_id = "t1", .status = "open", .opened_by = "u1"})});
    exec(
        "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
        "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')");
    exec(
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
        "shift_id, terminal_id, total_iqd, paid_iqd, occurred_at, business_date, created_at, "
        "created_by, "
        "updated_at, device_created_at) VALUES ('r1', 'ph', 'purchase', 'PUR-1', 'posted', "
        "'w1', 's1', 't1', 5000, 0, '2026-03-10T08:00:00.000Z', '2026-03-10', 'x', 'u1', 'x', "
        "'x')");
    // The rows were written straight into the database, so this also shows that the open holder
    // follows the table without being built again.
    settleUntil([&] { return setup.state().delivered; });
    EXPECT_FALSE(setup.state().unlocked);
    EXPECT_EQ(deviceValue("allow_opening_balance"), QString());

    // The same call as before the delivery, which now takes effect for a person with the right.
    // Without it there is no change to wait for, so one round of events passes and both the state
    // and the stored value are checked.
    setup.setUnlocked(true);
    if (mayManage) {
        settleUntil([&] { return setup.state().unlocked; });
        setup.setUnlocked(false);
        settleUntil([&] { return !setup.state().unlocked; });
    } else {
        settle();
        EXPECT_FALSE(setup.state().unlocked);
        EXPECT_EQ(deviceValue("allow_opening_balance"), QString());
    }
}

TEST_F(DeviceSectionsViewTest, TheSetupCardWithTheRight) {
    checkSetup(true);
}

TEST_F(DeviceSectionsViewTest, TheSetupCardWithoutTheRight) {
    checkSetup(false);
}

TEST_F(DeviceSectionsViewTest, TheUsersDoorOpensForAPersonWithoutTheRight) {
    begin(false);
    keep(activeDestinationProvider);
    device_sections::openUsers(*m_container);
    EXPECT_EQ(m_container->read(activeDestinationProvider).state(), Destination::users);
}

TEST_F(DeviceSectionsViewTest, TheSupportLogIsSavedOnceAtATime) {
    begin(false);
    keep(terminalCodeProvider);
    // The code is part of the file's stem, so it has to be read before the log is saved.
    settleUntil([&] { return m_container->read(terminalCodeProvider).hasValue(); });
    AboutViewHolder about(*m_container);
    EXPECT_EQ(about.state().terminalCode, QStringLiteral("T-01"));
    EXPECT_EQ(about.state().logPath, std::nullopt);
    EXPECT_EQ(about.state().version, QStringLiteral("1.0.5+22"));
    std::optional<ExportResult> told;
    QObject::connect(&about, &AboutViewHolder::exported,
                     [&told](const ExportResult& r) { told = r; });

    // Not awaited yet: the call runs up to its first suspension and leaves the mark set, which
    // gives the second press a run to collide with.
    auto first = about.saveSupportLog();
    EXPECT_TRUE(about.state().saving);
    // A second press while the first runs does nothing.
    EXPECT_EQ(await(about.saveSupportLog()), std::nullopt);
    const std::optional<ExportResult> result = await(std::move(first));
    ASSERT_TRUE(result && result->ok);
    // The signal carries the same result that the awaiting caller gets. The single count below
    // shows that the second press never reached the save function.
    EXPECT_EQ(told, result);
    EXPECT_EQ(m_saves, 1);
    EXPECT_FALSE(about.state().saving);
    // The stem joins the terminal's code with the date and time: T-01 on 2026-03-10 at 09:00 gives
    // T-01-20260310-0900.
    EXPECT_EQ(m_savedStem, QStringLiteral("support-T-01-20260310-0900"));
    EXPECT_TRUE(m_savedText.startsWith(QStringLiteral("Velora — support log")));
    EXPECT_TRUE(m_savedText.contains(QStringLiteral("(no log file on this device)")));
}

TEST_F(DeviceSectionsViewTest, TheSupportLogCarriesTheLogFileAndNamesADeviceWithoutCode) {
    const QString log = path(QStringLiteral("velora.log"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("09:00 sync: pulled 3\n");
    file.close();
    m_log = log;
    begin(true);
    // An empty code counts as none: the state gives no code and the stem says "device" in its
    // place.
    exec("UPDATE terminals SET code = ''");
    keep(terminalCodeProvider);
    AboutViewHolder about(*m_container);
    settleUntil([&] { return m_container->read(terminalCodeProvider).hasValue(); });
    EXPECT_EQ(about.state().terminalCode, std::nullopt);
    EXPECT_EQ(about.state().logPath, log);
    // This checks only that a result came back, not its ok flag; the stem and the text below show
    // what was handed to the save function.
    ASSERT_TRUE(await(about.saveSupportLog()));
    EXPECT_EQ(m_savedStem, QStringLiteral("support-device-20260310-0900"));
    EXPECT_TRUE(m_savedText.contains(QStringLiteral("09:00 sync: pulled 3")));

    // A failure on the way clears the running mark and goes on.
    m_failSave = true;
    EXPECT_THROW(await(about.saveSupportLog()), std::runtime_error);
    EXPECT_FALSE(about.state().saving);
}

}  // namespace
}  // namespace velora
