// The owner's notification preferences: how the stored rows read, the
// section's view per status, and the registrar on this build, whose bridge
// refuses every permission.

#include "features/sync/application/push_registrar.h"
#include "features/sync/presentation/push_settings_section.h"

#include "core/database/device_state.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/page/page_body.h"
#include "kit/page/page_fab.h"
#include "kit/settings/setting_controls.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QTest>

namespace velora {
namespace {

// Checks the notification preferences from the stored text up to the widgets. Plain tests cover
// PushPrefs::fromStored and push_settings_view::of; the fixture then opens the section over a
// database and compares what the registrar stores in the device state with what the controls show.
// The section tests wait for the preferences to load before they touch anything, since until then
// the controls show defaults.
TEST(PushPrefsTest, StoredValuesRead) {
    struct Case {
        std::optional<QString> enabled;
        std::optional<QString> figures;
        PushPrefs expected;
    };
    // Notifications are on only for exactly "1", and figures are off only for exactly "0". Other
    // text falls back to the default, so "yes" reads as off and "no" leaves the figures on.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {false, true}},
        {QStringLiteral("1"), QStringLiteral("0"), {true, false}},
        {QStringLiteral("yes"), QStringLiteral("no"), {false, true}},
        {QStringLiteral("0"), QStringLiteral(""), {false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PushPrefs::fromStored(c.enabled, c.figures), c.expected)
            << c.enabled.value_or("-").toStdString() << "/"
            << c.figures.value_or("-").toStdString();
}

TEST(PushSettingsViewTest, NotesAndStatusPerState) {
    struct Case {
        PushStatus status;
        bool info;
        bool warn;
        QString text;
        Tone tone;
    };
    // Only notOwner brings an information note and only noPermission a warning note; the other
    // states speak through the status text and its tone alone.
    const Case cases[] = {
        {PushStatus::unknown, false, false, QStringLiteral("…"), Tone::muted},
        {PushStatus::unsupported, false, false, QStringLiteral("غير متاح على هذا الجهاز"),
         Tone::muted},
        {PushStatus::notOwner, true, false, QStringLiteral("لحساب المالك أو المدير فقط"),
         Tone::muted},
        {PushStatus::noPermission, false, true,
         QStringLiteral("الإشعارات متوقفة في إعدادات الهاتف"), Tone::warn},
        {PushStatus::active, false, false, QStringLiteral("مفعّل — يصل إلى هذا الهاتف"), Tone::ok},
        {PushStatus::awaitingNetwork, false, false, QStringLiteral("بانتظار الاتصال بالإنترنت"),
         Tone::warn},
    };
    for (const Case& c : cases) {
        // Empty preferences stand for the loading state, so the three checks at the end of the
        // loop hold for each status.
        const PushSettingsView v = push_settings_view::of(std::nullopt, c.status);
        EXPECT_EQ(v.infoNote.has_value(), c.info) << v.statusText.toStdString();
        EXPECT_EQ(v.warnNote.has_value(), c.warn) << v.statusText.toStdString();
        EXPECT_EQ(v.statusText, c.text);
        EXPECT_EQ(v.statusTone, c.tone);
        // While loading: off, figures on and their switch unusable.
        EXPECT_FALSE(v.enabled);
        EXPECT_TRUE(v.showFigures);
        EXPECT_FALSE(v.showFiguresEnabled);
    }
    // The figures switch depends on the loaded preference being on, not on the status: it is
    // usable even where notifications are unsupported.
    EXPECT_TRUE(
        push_settings_view::of(PushPrefs{true, false}, PushStatus::unsupported).showFiguresEnabled);
}

class PushSettingsSectionTest : public testing::ScreenFixture {
protected:
    PushSettingsSectionTest() : ScreenFixture(QStringLiteral("sync")) {}

    // Empty means the key was never written, which the tests tell apart from a stored "0".
    std::optional<QString> stored(const char* key) {
        const QString k = QString::fromLatin1(key);
        return testing::await(
            pool().read([k](db::Connection& c) { return db::DeviceStateStore::get(c, k); }));
    }
    void open(int width = 1280) {
        keep(pushPrefsProvider);
        auto* w = window(width, 700);
        auto* scope = new PosLayoutScope;
        auto* body = new PageBody;
        body->addSection(new PushSettingsSection(*m_container));
        scope->setChild(body);
        w->setCentralWidget(scope);
        // Without this wait the checks could run against the loading view, where the figures
        // switch is unusable whatever is stored.
        settleUntil([this] { return m_container->read(pushPrefsProvider).hasValue(); });
        settle();
    }
};

TEST_F(PushSettingsSectionTest, SwitchingOnIsRefusedAndStoresNothing) {
    open();
    auto* status = part<SettingValue>("pushStatusValue");
    ASSERT_TRUE(status);
    // No attempt to switch on has been made yet, so the status is still unknown.
    EXPECT_EQ(status->text(), QStringLiteral("…"));
    EXPECT_FALSE(part<SettingSwitch>("pushFiguresSwitch")->isActive());
    snapshot(QStringLiteral("push-unknown-desktop.png"));

    // Keyboard: Tab to the switch and press Space.
    for (int i = 0; i < 20 && QApplication::focusWidget() != part("pushEnabledSwitch"); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_Tab);
    // The search stops after 20 tabs, so a switch that cannot be reached fails here instead of
    // looping forever.
    ASSERT_EQ(QApplication::focusWidget(), part("pushEnabledSwitch"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUntil([this] { return part("pushNoPermissionNote") != nullptr; });
    EXPECT_EQ(part<SettingValue>("pushStatusValue")->text(),
              QStringLiteral("الإشعارات متوقفة في إعدادات الهاتف"));
    // The refused attempt must leave the key absent, not set to "0".
    EXPECT_FALSE(stored("push_enabled"));
    snapshot(QStringLiteral("push-no-permission-desktop.png"));
    m_window->resize(390, 800);
    snapshot(QStringLiteral("push-no-permission-phone.png"));

    // Switching off stores "0" and reads unsupported.
    testing::await(m_container->read(pushRegistrarProvider).setEnabled(false));
    EXPECT_EQ(stored("push_enabled"), QStringLiteral("0"));
    // The new status reaches the widget through the provider, so the text is polled. The
    // permission note must go with the old status.
    settleUntil([this] {
        auto* s = part<SettingValue>("pushStatusValue");
        return s && s->text() == QStringLiteral("غير متاح على هذا الجهاز");
    });
    EXPECT_FALSE(part("pushNoPermissionNote"));
}

// The stored "1" is written before the section opens, because the figures switch is active only
// while notifications are on. The change goes through the registrar, and the switch must follow
// it.
TEST_F(PushSettingsSectionTest, FiguresAreStoredWhenNotificationsWereOnBefore) {
    testing::await(pool().write([](db::Connection& c) {
        db::DeviceStateStore::set(c, QStringLiteral("push_enabled"), QStringLiteral("1"));
    }));
    open();
    settleUntil([this] {
        auto* s = part<SettingSwitch>("pushFiguresSwitch");
        return s && s->isActive();
    });
    testing::await(m_container->read(pushRegistrarProvider).setShowFigures(false));
    EXPECT_EQ(stored("push_show_figures"), QStringLiteral("0"));
    settleUntil([this] {
        auto* s = part<SettingSwitch>("pushFiguresSwitch");
        return s && !s->value();
    });
    // Only the figures change; notifications stay on.
    EXPECT_EQ(m_container->read(pushPrefsProvider).value(), (PushPrefs{true, false}));
}

}  // namespace
}  // namespace velora
