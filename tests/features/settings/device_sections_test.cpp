// The device, staff, set-up and about sections by object name: the support
// log saved by keyboard alone into a real file, the scale changed by keys
// rescaling the window at once, the catalogue import opened over the window
// and left again, the set-up card before and after a delivery, and the
// pictures of each section.

#include "data/documents/document_exporter.h"
#include "data/preferences/display_scale_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/printing/presentation/hardware_settings_card.h"
#include "features/settings/application/device_sections_view.h"
#include "features/settings/presentation/catalogue_import_page.h"
#include "features/settings/presentation/settings_nav.h"
#include "features/settings/presentation/settings_page.h"
#include "kit/controls/button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_segmented.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"
#include "settings_fixture.h"
#include "support/rows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace velora {
namespace {

// Runs the settings page in nested layout widgets and checks its sections by object name. begin()
// seeds the account and starts the container with the support log's seams; open() then puts the
// page into a layout scope and a scaler, and select() or Tab moves between sections. Changes reach
// the page through the container: a stored scale resizes the scaler, and the rows of addDelivery()
// change the set-up card. TearDown depends on its order, since the subscription and the widgets
// must go before the container they read.
class DeviceSectionsTest : public testing::SettingsFixture {
protected:
    // The base comes first because m_clock and path() are taken from it. The devices section gets
    // a fixed list with one entry, Receipt, so that its picture does not depend on the machine's
    // own printers.
    void SetUp() override {
        SettingsFixture::SetUp();
        setCatalogueImportPageFactory(
            [](ProviderContainer& c, std::function<void()> onBack) -> QWidget* {
                return new CatalogueImportPage(c, std::move(onBack));
            });
        setSettingsSectionBuilder(QStringLiteral("devices"), [](ProviderContainer& c) -> QWidget* {
            return new HardwareSettingsCard(c,
                                            [] { return QStringList{QStringLiteral("Receipt")}; });
        });
        m_exporter.emplace(m_clock, path(QStringLiteral("docs")));
    }
    void TearDown() override {
        // The subscription ends first, so no scale change reaches a scaler that is being
        // destroyed.
        m_scale = {};
        // Sections left behind go before the container they read.
        m_window.reset();
        // Widgets released with deleteLater() still wait for the event loop; this delivers their
        // deletion now, before the base tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setCatalogueImportPageFactory({});
        setSettingsSectionBuilder(QStringLiteral("devices"), {});
        SettingsFixture::TearDown();
    }
    // The support log into a documents folder of the test's own.
    ProviderOverride seams() {
        SupportLogSeams s;
        // The callback holds a plain pointer into m_exporter, which is filled once in SetUp and
        // not replaced during a test.
        DocumentExporter* exporter = &*m_exporter;
        s.save = [exporter](ProviderContainer&, QString text, QString stem) {
            return exporter->supportLog(text, stem);
        };
        // No path means a device without a log file: the about section then shows it as
        // unavailable, and the saved text says so too.
        s.logPath = [] { return std::optional<QString>(); };
        return supportLogSeamsProvider.overrideWithValue(s);
    }
    // Seeds an owner with the management right or a cashier without it. The log seams go to
    // start() as an override, so they are in place before a section reads them. Call it before
    // open(), which needs the container.
    void begin(bool mayManage = true) {
        seed(mayManage, mayManage ? "owner" : "cashier");
        start({seams()});
        keep(displayScaleProvider);
    }
    // The window as the program frames it: the scaler follows the stored scale.
    SettingsPage* open(int width = 1366, int height = 768, int percent = 100) {
        auto* w = window(width, height);
        m_scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        m_page = new SettingsPage(*m_container);
        scope->setChild(m_page);
        m_scaler->setChild(scope);
        w->setCentralWidget(m_scaler);
        // The subscription can outlast the scaler when open() is called again. The QPointer is
        // null then, and the callback does nothing.
        QPointer<DisplayScaler> scaler(m_scaler);
        // A state without a value is skipped. Assigning to m_scale also replaces the subscription
        // of an earlier open().
        m_scale = m_container->listen(displayScaleProvider, [scaler, percent](const auto& v) {
            if (scaler && v.hasValue() && v.value() != percent)
                scaler->setScale(v.value());
        });
        // The eleven navigation buttons are awaited because select() looks for one of them at
        // once.
        settleUntil([this] { return m_page->nav()->buttons().size() == 11; });
        settle();
        return m_page;
    }
    void select(const char* id) {
        auto* button = part<SettingsNavButton>((std::string("settingsNav-") + id).c_str());
        ASSERT_TRUE(button);
        button->activate();
        settle();
    }
    // Focus may rest on a child of the named widget, so its parents are searched too. It is tested
    // before each Tab, and when no widget has focus the key goes to the window. The search ends
    // after 120 keys.
    void tabTo(const QString& name) {
        for (int i = 0; i < 120; ++i) {
            QWidget* f = QApplication::focusWidget();
            for (QWidget* w = f; w; w = w->parentWidget()) {
                if (w->objectName() == name)
                    return;
            }
            QTest::keyClick(f ? f : m_window.get(), Qt::Key_Tab);
        }
        FAIL() << "Tab never reached " << name.toStdString();
    }
    // The shift and the warehouse go in before the purchase that names s1 and w1. The posted
    // purchase is what moves the set-up card from setting up to working.
    void addDelivery() {
        sql({testing::shift({.id = "s1", .terminal_id = "t1", .status = "open", .opened_by = "u1"}),
             "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
             "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
             "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
             "shift_id, terminal_id, total_iqd, paid_iqd, occurred_at, business_date, created_at, "
             "created_by, updated_at, device_created_at) VALUES ('r1', 'ph', 'purchase', 'PUR-1', "
             "'posted', 'w1', 's1', 't1', 5000, 0, '2026-03-10T08:00:00.000Z', '2026-03-10', 'x', "
             "'u1', 'x', 'x')"});
    }
    void checkSetup(bool mayManage);
    // An absent block reads as an empty string, so this can be polled while a section is still
    // being built.
    QString textOf(const char* name) const {
        auto* block = part<TextBlock>(name);
        return block ? block->text() : QString();
    }

    // Optional because it needs the clock and the folder that the base SetUp provides, and so
    // cannot be built with the fixture.
    std::optional<DocumentExporter> m_exporter;
    SettingsPage* m_page = nullptr;
    DisplayScaler* m_scaler = nullptr;
    ProviderSubscription m_scale;
};

TEST_F(DeviceSectionsTest, TheSupportLogIsSavedByKeyboardAlone) {
    // Uses the cashier, which shows that saving the log does not need the management right.
    begin(false);
    open(1366);
    part<SettingsNavButton>("settingsNav-pharmacy")->setFocus(Qt::TabFocusReason);
    tabTo(QStringLiteral("settingsNav-about"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(part("settingsAbout"));
    EXPECT_EQ(textOf("settingsLogPath"), QStringLiteral("غير متاح"));
    EXPECT_EQ(textOf("settingsVersion"), QStringLiteral("1.0.5+22"));
    // The terminal code can arrive after the section is shown, and it becomes part of the file
    // name below, so it is awaited before saving.
    settleUntil([this] { return textOf("settingsTerminalCode") == QStringLiteral("T-01"); });

    tabTo(QStringLiteral("settingsSaveSupportLog"));
    auto* button = part<Button>("settingsSaveSupportLog");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Read straight after the key, without settling: the button must lock itself within the key
    // press, so that a second press cannot start another save.
    EXPECT_EQ(button->label(), QStringLiteral("جارٍ الحفظ…"));
    EXPECT_FALSE(button->isEnabledButton());
    // The name joins the terminal code with the fixture's clock: T-01 on 10 March 2026 at 09:00
    // gives support-T-01-20260310-0900.txt.
    const QString file = m_exporter->folderPath(ExportFolder::support) +
                         QStringLiteral("/support-T-01-20260310-0900.txt");
    settleUntil([&] { return button->isEnabledButton() && QFile::exists(file); });
    EXPECT_EQ(button->label(), QStringLiteral("حفظ السجل للإرسال"));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Velora — support log"));
    EXPECT_TRUE(text.contains(QStringLiteral("(no log file on this device)")));
    settle();
    snapshot(QStringLiteral("settings-about-saved.png"));
}

TEST_F(DeviceSectionsTest, TheScaleChangedByKeysRescalesAtOnce) {
    begin(false);
    open(1366);
    select("about");
    auto* scale = part<ModalSegmented<int>>("settingsDisplayScale");
    ASSERT_TRUE(scale);
    // Index 0 is the starting scale of 100 percent; the last segment, index 2, stores 125.
    EXPECT_EQ(scale->selectedIndex(), 0);
    EXPECT_TRUE(textOf("settingsDisplayScaleHint").contains(QStringLiteral("تخطيط كامل")));
    const int navWidth = m_page->nav()->width();
    part<SettingsNavButton>("settingsNav-about")->setFocus(Qt::TabFocusReason);
    tabTo(QStringLiteral("settingsDisplayScale"));
    HoverButton* last = scale->segmentButtons().back();
    // tabTo() stops at the first part of the control that takes focus, so up to four more Tabs
    // walk on to the last segment.
    for (int i = 0; i < 4 && QApplication::focusWidget() != last; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), last);
    QTest::keyClick(last, Qt::Key_Return);
    settleUntil([this] { return m_scaler->scale() == 125; });
    settle();
    // The scale is kept as text in device_state, hence the string 125 and not a number.
    EXPECT_EQ(value("SELECT value FROM device_state WHERE id = 'display_scale'"),
              db::SqlValue(QStringLiteral("125")));
    // Looked up again, because a rescale may rebuild the section and leave the earlier pointer
    // invalid.
    scale = part<ModalSegmented<int>>("settingsDisplayScale");
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->selectedIndex(), 2);
    EXPECT_GT(m_page->nav()->width(), navWidth);
    // 1366 physical pixels at 125 % leave 1093 points: the tablet form.
    EXPECT_TRUE(textOf("settingsDisplayScaleHint").contains(QStringLiteral("تخطيط مضغوط")));
    snapshot(QStringLiteral("settings-about-rescaled.png"));
}

TEST_F(DeviceSectionsTest, TheImportOpensOverTheWindowAndReturnsToTheSettings) {
    begin(false);
    open(1366);
    select("catalogue");
    part<Button>("settingsOpenImport")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    auto* import = part("catalogueImportPage");
    ASSERT_TRUE(import);
    EXPECT_TRUE(import->isVisible());
    QWidget* route = part("settingsFullScreenRoute");
    ASSERT_TRUE(route);
    // The import must cover the whole window, navigation included, and not just the area of the
    // section.
    EXPECT_EQ(route->geometry(), m_window->rect());
    snapshot(QStringLiteral("settings-catalogue-import-open.png"));
    part<Button>("catalogueImportBack")->activate();
    settleUntil([this] { return !part("settingsFullScreenRoute"); });
    // The settings are back on the section from which the import was opened, with its navigation
    // button still selected.
    EXPECT_TRUE(part("settingsCatalogue"));
    EXPECT_TRUE(part<SettingsNavButton>("settingsNav-catalogue")->isSelected());
}

// Setting up and no switch before a delivery; working and the switch after
// one, which turns only with the right.
void DeviceSectionsTest::checkSetup(bool mayManage) {
    begin(mayManage);
    open(1366);
    select("setup");
    settleUntil(
        [this] { return textOf("settingsPharmacyState") == QStringLiteral("قيد الإعداد"); });
    EXPECT_FALSE(part("settingsAllowOpening"));
    // The rows go straight into the database while the page is open, so the card has to follow the
    // data without being opened again.
    addDelivery();
    settleUntil([this] { return textOf("settingsPharmacyState") == QStringLiteral("تعمل"); });
    auto* allow = part<SettingSwitch>("settingsAllowOpening");
    ASSERT_TRUE(allow);
    // The switch is shown with or without the right but is active only with it.
    EXPECT_EQ(allow->isActive(), mayManage);
    if (mayManage) {
        allow->setFocus(Qt::TabFocusReason);
        QTest::keyClick(allow, Qt::Key_Space);
        // The switch is looked up in each try, since the change may replace the widget; the null
        // check covers a moment when none is there.
        settleUntil([this] {
            auto* s = part<SettingSwitch>("settingsAllowOpening");
            return s && s->value();
        });
    }
    settle();
    snapshot(QStringLiteral("settings-setup-%1.png")
                 .arg(mayManage ? QStringLiteral("owner") : QStringLiteral("read-only")));
}

TEST_F(DeviceSectionsTest, TheSetupCardWithTheRight) {
    checkSetup(true);
}

TEST_F(DeviceSectionsTest, TheSetupCardWithoutTheRight) {
    checkSetup(false);
}

TEST_F(DeviceSectionsTest, PicturesOfEachSection) {
    begin(true);
    // Inserted before the first open(), so the set-up pictures show the working state.
    addDelivery();
    struct Size {
        int width;
        int height;
        int percent;
        const char* name;
    };
    const Size sizes[] = {{1366, 768, 100, "1366"},
                          {1280, 900, 100, "1280"},
                          {900, 1100, 100, "900"},
                          {1366, 768, 125, "1366-125"}};
    for (const Size& size : sizes) {
        open(size.width, size.height, size.percent);
        // Six sections at four sizes make 24 pictures, with names such as
        // settings-about-1366-125.png.
        for (const char* id : {"sale", "catalogue", "devices", "users", "setup", "about"}) {
            select(id);
            settle();
            snapshot(QStringLiteral("settings-%1-%2.png")
                         .arg(QString::fromLatin1(id), QString::fromLatin1(size.name)));
        }
    }
}

}  // namespace
}  // namespace velora
