// The settings page by object name: the navigation's three forms, the
// read-only page, the pharmacy row arriving under an open section, the cash
// rounding saved by keyboard alone, and the sections' pictures.

#include "features/settings/presentation/settings_page.h"
#include "features/settings/application/settings_page_view.h"
#include "features/settings/presentation/pharmacy_section.h"
#include "features/settings/presentation/settings_nav.h"
#include "kit/controls/button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_pill.h"
#include "kit/settings/setting_controls.h"
#include "settings_fixture.h"
#include "support/rows.h"

#include <QApplication>
#include <QTest>

namespace velora {
namespace {

class SettingsPageTest : public testing::SettingsFixture {
protected:
    // Nests the page in the layout scope, that in the scaler and that in the window, so the page
    // is laid out for the given size and percent. Each call builds a new page and m_page follows
    // it; parts found before the call belong to the earlier page.
    SettingsPage* open(int width = 1366, int height = 768, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        m_page = new SettingsPage(*m_container);
        scope->setChild(m_page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        // The tests look up sections by their buttons, so all 11 must be there before a test goes
        // on. The row count of the grid further down rests on the same number.
        settleUntil([this] { return m_page->nav()->buttons().size() == 11; });
        settle();
        return m_page;
    }
    void select(const char* id) {
        auto* button = part<SettingsNavButton>((std::string("settingsNav-") + id).c_str());
        // A fatal check in a helper leaves only the helper; the calling test runs on and fails at
        // its next look at the section.
        ASSERT_TRUE(button);
        button->activate();
        settle();
    }
    void resize(int width, int height = 768) {
        m_window->resize(width, height);
        settle();
    }
    // Moves the focus by Tab until `name`, or a part of it, holds it.
    void tabTo(const QString& name) {
        // The limit of 80 presses ends the walk when the name is not in the focus chain, which
        // would otherwise go round for ever.
        for (int i = 0; i < 80; ++i) {
            QWidget* f = QApplication::focusWidget();
            // The focus often sits on an inner widget, such as the line edit inside a named field,
            // so the name is looked for on every ancestor too.
            for (QWidget* w = f; w; w = w->parentWidget()) {
                if (w->objectName() == name)
                    return;
            }
            // With nothing focused yet the key goes to the window, which gives the focus a place
            // to start.
            QTest::keyClick(f ? f : m_window.get(), Qt::Key_Tab);
        }
        FAIL() << "Tab never reached " << name.toStdString();
    }

    SettingsPage* m_page = nullptr;
};

TEST_F(SettingsPageTest, TheNavigationTakesTheFormOfTheWidth) {
    seed();
    start();
    open(1366);
    SettingsNav* nav = m_page->nav();
    EXPECT_EQ(nav->form(), SettingsNavForm::sidebar);
    EXPECT_EQ(nav->width(), 262);
    EXPECT_TRUE(nav->buttons().front()->showsSubtitle());
    EXPECT_TRUE(part<SettingsNavButton>("settingsNav-pharmacy")->isSelected());
    EXPECT_TRUE(part("settingsIdentity"));

    resize(1100);
    EXPECT_EQ(nav->form(), SettingsNavForm::grid);
    EXPECT_FALSE(nav->buttons().front()->showsSubtitle());
    const int columns = nav->columns();
    // The expected columns come from the layout's own rule for the width of the navigation less
    // 10, so the test keeps no column number of its own.
    EXPECT_EQ(columns, PosLayout(1100, 768).settingsNavColumns(nav->width() - 10));
    ASSERT_FALSE(nav->rows().isEmpty());
    // Division rounded up, so that a last row that is not full still counts: 11 buttons in 4
    // columns give (11 + 3) / 4 = 3 rows.
    EXPECT_EQ(nav->rows().size(), (11 + columns - 1) / columns);
    // The cells of a row stand side by side, equally tall.
    auto* first = part<SettingsNavButton>("settingsNav-pharmacy");
    auto* second = part<SettingsNavButton>("settingsNav-money");
    EXPECT_EQ(first->y(), second->y());
    EXPECT_EQ(first->height(), second->height());
    snapshot(QStringLiteral("settings-nav-grid-1100.png"));

    resize(800);
    EXPECT_EQ(nav->form(), SettingsNavForm::chipRow);
    EXPECT_FALSE(nav->buttons().front()->showsSubtitle());
    EXPECT_TRUE(part("settingsNavScroll"));
    snapshot(QStringLiteral("settings-nav-chips-800.png"));
    // The body stays the same section through every form.
    EXPECT_TRUE(part("settingsIdentity"));
}

TEST_F(SettingsPageTest, WithoutTheRightThePageIsReadOnly) {
    seed(false);
    start();
    open(1366);
    EXPECT_TRUE(part("settingsReadOnlyNote"));
    EXPECT_FALSE(part("settingsSaveBar"));
    // The object name may sit on the field itself or on a widget directly inside it; in the second
    // case the parent is taken.
    auto* name = part<SettingsTextField>("settingsName")
                     ? part<SettingsTextField>("settingsName")
                     : qobject_cast<SettingsTextField*>(part("settingsName")->parentWidget());
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->isEditable());
    EXPECT_TRUE(name->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(part("settingsOwnerRow"));
    // The logo button stays on the page but is disabled, unlike the save bar, which is not there
    // at all.
    EXPECT_FALSE(part<Button>("settingsLogoPick")->isEnabledButton());
    snapshot(QStringLiteral("settings-read-only.png"));

    select("money");
    EXPECT_FALSE(part("settingsChipsRow"));
    EXPECT_FALSE(part<SettingSwitch>("settingsGroupThousands")->isActive());
}

TEST_F(SettingsPageTest, TheSectionAppearsWhenThePharmacyRowArrives) {
    seed(true, "owner", false);
    // Passing false keeps start() from waiting for a pharmacy row that is not written yet.
    start({}, false);
    open(1366);
    select("money");
    EXPECT_TRUE(part("settingsNoProfile"));
    // Written while the section is open, under the id the profile already names. Its rounding is
    // 500 and not the fixture's usual 250, so the field below can only have it from this row.
    exec(
        "INSERT INTO pharmacies (id, name, cash_rounding, created_at, updated_at) VALUES ('ph', "
        "'P', 500, 'x', 'x')");
    settleUntil([this] { return part("settingsMoney") != nullptr; });
    EXPECT_FALSE(part("settingsNoProfile"));
    EXPECT_EQ(part<ModalTextField>("settingsCashRounding")->text(), QStringLiteral("500"));
}

TEST_F(SettingsPageTest, TheRoundingIsSavedByKeyboardAlone) {
    seed();
    start();
    open(1366);
    const std::int64_t before = transactions();
    // Gives the walk a known first place; from here on the test uses keys alone.
    part<SettingsNavButton>("settingsNav-pharmacy")->setFocus(Qt::TabFocusReason);
    tabTo(QStringLiteral("settingsNav-money"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(part("settingsMoney"));
    tabTo(QStringLiteral("settingsCashRounding"));
    // tabTo() stops at the inner editor of the named field, so the focused widget is the line edit
    // that takes the typing.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(edit);
    // Without this the digits would be added to the 250 already there instead of replacing it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("500"));
    settle();
    // The pill shows as soon as there is an unsaved edit, before Save is reached.
    EXPECT_EQ(part<PagePill>("settingsSavePill") != nullptr, true);
    tabTo(QStringLiteral("settingsSave"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([this] { return column("cash_rounding").toLongLong() == 500; });
    // The stored value and the label are waited for separately, since the row can change before
    // the page has told of it.
    settleUntil([this] {
        auto* pill = part<PagePill>("settingsSavePill");
        return pill && pill->options().label == QStringLiteral("تم الحفظ");
    });
    EXPECT_FALSE(part<Button>("settingsSave")->isEnabledButton());
    EXPECT_FALSE(part<Button>("settingsCancel")->isEnabledButton());
    // The save leaves three more transactions in the outbox, not one, although only the rounding
    // was edited.
    EXPECT_EQ(transactions(), before + 3);
    settle();
    snapshot(QStringLiteral("settings-money-saved.png"));
}

TEST_F(SettingsPageTest, EditsAreDiscardedWhenLeavingASection) {
    seed();
    start();
    open(1366);
    select("alerts");
    auto* floor = part<ModalTextField>("settingsLowStockFloor");
    ASSERT_TRUE(floor);
    testing::typeInto(floor->edit(), QStringLiteral("12"));
    settle();
    EXPECT_TRUE(part("settingsSavePill"));
    select("sale");
    select("alerts");
    // Looked up again because the section was left and opened anew, so the earlier pointer may no
    // longer be the field on show. It is empty since the 12 was never saved and the seeded row
    // sets no floor.
    EXPECT_EQ(part<ModalTextField>("settingsLowStockFloor")->text(), QString());
    EXPECT_FALSE(part("settingsSavePill"));
}

TEST_F(SettingsPageTest, PicturesOfEachSection) {
    seed();
    // Written before start(), so the container finds a shift open from its first read.
    sql({testing::shift({.id = "s1", .terminal_id = "t1", .status = "open", .opened_by = "u1"})});
    start();
    open(1366, 768);
    struct Size {
        int width;
        int height;
        int percent;
        const char* name;
    };
    // The first and the last size share one window and differ only in the scale, 100 against 125
    // percent.
    const Size sizes[] = {{1366, 768, 100, "1366"},
                          {1280, 900, 100, "1280"},
                          {900, 1100, 100, "900"},
                          {1366, 768, 125, "1366-125"}};
    for (const Size& size : sizes) {
        // A fresh page for each size, so no edit or refusal is carried over from the size before.
        open(size.width, size.height, size.percent);
        for (const char* id : {"pharmacy", "money", "sale", "alerts"}) {
            select(id);
            // A refusal in the bar for one picture of the money section.
            if (QLatin1String(id) == QLatin1String("money")) {
                auto* rounding = part<ModalTextField>("settingsCashRounding");
                // A rounding of 0 is refused, so the error is waited for and the picture shows it.
                // The unsaved 0 is dropped when the next section is selected, which keeps the sale
                // and alerts pictures free of it.
                rounding->edit()->setText(QStringLiteral("0"));
                part<Button>("settingsSave")->activate();
                settleUntil([this] { return part("settingsSaveError") != nullptr; });
            }
            // Gives one file for each section and size, 16 in all, such as
            // settings-money-1366-125.png.
            snapshot(QStringLiteral("settings-%1-%2.png")
                         .arg(QString::fromLatin1(id), QString::fromLatin1(size.name)));
        }
    }
}

}  // namespace
}  // namespace velora
