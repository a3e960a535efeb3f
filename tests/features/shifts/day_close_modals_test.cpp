// The reopen-day and closed-days modals on screen, driven by the keyboard.

#include "domain/common/bidi_text.h"
#include "eod_fixture.h"
#include "features/shifts/application/viewed_report_date.h"
#include "features/shifts/presentation/closed_days_modal.h"
#include "features/shifts/presentation/reopen_day_modal.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_route.h"
#include "kit/settings/locked_field.h"
#include "kit/text/text_block.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace velora {
namespace {

// Opens the two modals in a test window and drives them mostly by key presses, reading the outcome
// from widgets looked up by object name. The reopen tests first arrange who is at the till and
// which account the device has, then call showReopen and waitForForm before they touch a field.
// The callback given to the modal stores its answer in m_result and sets m_closed, and showReopen
// clears both for the next opening. The closed-days test writes its rows by SQL, opens the list at
// two widths and finally reads the picked date from the container.
class DayCloseModalsTest : public testing::EodFixture {
protected:
    // Gives null when the current window has no child of that name and type. Waits check for null;
    // the direct uses further down rely on a wait having found the modal first.
    template <class W = QWidget>
    W* part(const char* name) {
        return m_window->findChild<W*>(QString::fromLatin1(name));
    }
    void showReopen(int width = 1280, int height = 800) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        // One test opens the modal four times on the same fixture. A m_closed left true by the
        // last round would end the next wait for closing before the modal had closed.
        m_result.reset();
        m_closed = false;
        // A modal still open and one closed without a reason both leave m_result empty, so the
        // callback sets m_closed as well and the tests wait on that.
        m_route = showReopenDayModal(w->centralWidget(), *m_container, QStringLiteral("2026-03-07"),
                                     QStringLiteral("Z-2026-03-07"),
                                     [this](std::optional<QString> reason) {
                                         m_result = reason;
                                         m_closed = true;
                                     });
        settleUntil([&] { return m_route && m_route->isVisible(); }, 2000);
        // Keys are sent to the application's focus widget, and there is none until a window is
        // active.
        m_window->activateWindow();
        settle();
    }
    // The modal shows the form (or the locked row) once both rights are read.
    void waitForForm(bool form) {
        // Being found is not enough: the reason area exists, hidden, in the locked state too, so
        // the wait asks for visibility. With form true it waits for the reason area, otherwise for
        // the locked row.
        settleUntil([&] {
            auto* reason = part("reopenDayReason");
            auto* locked = part("reopenDayLocked");
            return form ? reason && reason->isVisible() : locked && locked->isVisible();
        });
        settle();
    }
    // The key goes to whatever holds the focus, not to a named widget, so Tab order and Enter
    // handling are part of what is tested. Something must have the focus when this is called.
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    PosModalButton* confirm() { return part<PosModalButton>("reopenDayConfirm"); }
    ModalTextField* typedDate() { return part<ModalTextField>("reopenDayDate"); }
    ModalTextArea* reason() { return part<ModalTextArea>("reopenDayReason"); }

    // The owner at the till, the owner's account on the device.
    void ownerAtTill() {
        // Two separate rights are needed for the form: can() is about the person unlocked at the
        // till, accountCan() about the account on the device. Either one missing gives the locked
        // row, so both are waited for.
        seedOwners();
        unlock("own", [&] { return can(Permission::reopenDay); });
        settleUntil([&] { return accountCan(Permission::reopenDay); });
    }

    // Turns null by itself when the route is deleted, so the wait in showReopen checks it before
    // asking for visibility.
    QPointer<OverlayRoute> m_route;
    std::optional<QString> m_result;
    bool m_closed = false;
};

TEST_F(DayCloseModalsTest, TheOwnerTypesTheReasonAndTheDateAndConfirmsWithEnter) {
    ownerAtTill();
    showReopen();
    waitForForm(true);
    snapshot(QStringLiteral("reopen-day-desktop.png"));

    // The reason area has the focus first; Tab goes on to the date.
    ASSERT_TRUE(reason()->edit()->hasFocus());
    // Two blanks on each side, which must be gone from the value handed back at the end.
    type(reason()->edit(), QStringLiteral("  فاتورة بيع لم تُسجّل قبل الإقفال  "));
    press(Qt::Key_Tab);
    ASSERT_TRUE(typedDate()->edit()->hasFocus());
    // The reason is long enough by now; only the empty date holds the button back.
    EXPECT_FALSE(confirm()->isEnabledButton());
    press(Qt::Key_Return);
    settle();
    EXPECT_FALSE(m_closed) << "Enter does nothing while the button is disabled";

    // The day is 7 March, so 8 is a wrong date and not merely a missing one: the field shows an
    // error, which an empty one does not.
    type(typedDate()->edit(), QStringLiteral("8"));
    settle();
    EXPECT_TRUE(typedDate()->isError());
    EXPECT_FALSE(confirm()->isEnabledButton());
    press(Qt::Key_Return);
    settle();
    EXPECT_FALSE(m_closed);
    snapshot(QStringLiteral("reopen-day-wrong-date-desktop.png"));

    // Takes the 8 away first, or the field would hold 8 followed by the new digit. The
    // Arabic-Indic seven alone then stands for day 7 of 2026-03-07.
    press(Qt::Key_Backspace);
    type(typedDate()->edit(), QStringLiteral("٧"));
    settle();
    EXPECT_FALSE(typedDate()->isError());
    EXPECT_TRUE(confirm()->isEnabledButton());
    snapshot(QStringLiteral("reopen-day-ready-desktop.png"));
    press(Qt::Key_Return);
    settleUntil([&] { return m_closed; });
    EXPECT_EQ(m_result, QStringLiteral("فاتورة بيع لم تُسجّل قبل الإقفال")) << "trimmed";
}

TEST_F(DayCloseModalsTest, EscapeClosesWithoutAValueOnAPhone) {
    ownerAtTill();
    showReopen(420, 820);
    waitForForm(true);
    type(reason()->edit(), QStringLiteral("فاتورة بيع لم تُسجّل"));
    press(Qt::Key_Tab);
    type(typedDate()->edit(), QStringLiteral("07"));
    settle();
    EXPECT_TRUE(confirm()->isEnabledButton());
    snapshot(QStringLiteral("reopen-day-phone.png"));
    // Reason and date are both valid here, so Enter would have confirmed. Escape must still drop
    // what was typed and report no value.
    press(Qt::Key_Escape);
    settleUntil([&] { return m_closed; });
    EXPECT_EQ(m_result, std::nullopt);
}

TEST_F(DayCloseModalsTest, WhoMayNotReopenSeesOneLockedRowAndOnlyClose) {
    seedOwners();
    // A manager granted the reopen right by a row is still not the owner.
    sql(
        {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
         "VALUES ('rm1', 'ph', 'manager', 'reopen_day', 1, 'x')"});
    // Waits until the granted row has reached can(); otherwise the locked row could come from a
    // right not yet read.
    unlock("u2", [&] { return can(Permission::reopenDay); });
    struct Case {
        const char* name;
        // Runs once per case, before both widths. The cases share one database and one till, so
        // the second starts from what the first left and their order counts.
        std::function<void()> arrange;
        const char* reasonPart;
        const char* remedy;
        const char* file;
    };
    const Case cases[] = {
        {"a manager holding the right", [] {}, "يفتح اليوم المختوم صاحب الصيدلية فقط",
         "اطلب من صاحب الصيدلية فتحه على حسابه.", "reopen-day-locked-role"},
        {"the owner on a device signed in with another account",
         [&] {
             // The owner holds the right at the till, then the device's own profile is turned into
             // a pharmacist. Only accountCan() drops, which singles out the second locked reason.
             unlock("own", [&] { return can(Permission::reopenDay); });
             sql({"UPDATE profiles SET role = 'pharmacist' WHERE id = 'acct'"});
             settleUntil([&] { return !accountCan(Permission::reopenDay); });
         },
         "لا على من فتح برمز PIN",
         "سجّل الدخول بكلمة مرور صاحب الصيدلية على هذا الجهاز ثم أعد المحاولة.",
         "reopen-day-locked-account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        for (const auto& [width, form] : {std::pair{1280, QStringLiteral("desktop")},
                                          std::pair{420, QStringLiteral("phone")}}) {
            showReopen(width, width > 900 ? 800 : 820);
            waitForForm(false);
            auto* locked = part<LockedField>("reopenDayLocked");
            EXPECT_TRUE(locked->options().reason.contains(QString::fromUtf8(c.reasonPart)));
            EXPECT_EQ(locked->options().remedy, QString::fromUtf8(c.remedy));
            // The date and the report number are left-to-right runs inside an Arabic sentence. The
            // expected text wraps them in the same isolates, as the comparison is exact and
            // includes those invisible marks.
            const IsolateOptions ltr{.leftToRight = true, .unbroken = true};
            EXPECT_EQ(locked->options().value, isolate(QStringLiteral("2026-03-07"), ltr) +
                                                   QStringLiteral(" مختوم بتقرير ") +
                                                   isolate(QStringLiteral("Z-2026-03-07"), ltr) +
                                                   QStringLiteral("."));
            // The form's buttons are still found in the locked state, only hidden, so visibility
            // is what is checked.
            EXPECT_FALSE(confirm()->isVisible());
            EXPECT_FALSE(part("reopenDayCancel")->isVisible());
            ASSERT_TRUE(part("reopenDayClose")->isVisible());
            EXPECT_FALSE(reason()->isVisible()) << "no form to fill in";
            snapshot(QString::fromLatin1(c.file) + QLatin1Char('-') + form +
                     QStringLiteral(".png"));
            // Pressed directly instead of by key. Closing this way hands back no value, the same
            // answer as Escape.
            part<PosModalButton>("reopenDayClose")->activate();
            settleUntil([&] { return m_closed; });
            EXPECT_EQ(m_result, std::nullopt);
        }
    }
}

TEST_F(DayCloseModalsTest, TheClosedDaysListTheirStatusAndAPickShowsTheDay) {
    seedOwners();
    auto* w = window(420, 820);
    w->setCentralWidget(new QWidget);
    QPointer<OverlayRoute> empty = showClosedDaysModal(w->centralWidget(), *m_container);
    // No day is closed yet, so the list shows its empty note first.
    settleUntil([&] { return part("closedDaysEmpty") != nullptr; });
    ASSERT_NE(part("closedDaysEmpty"), nullptr);
    snapshot(QStringLiteral("closed-days-empty-phone.png"));
    empty->dismiss();
    // The pointer turns null once the route is deleted, so the next modal opens with this one
    // gone.
    settleUntil([&] { return empty.isNull(); });

    // A forced day with a counted shortage, a counted even day, one not counted.
    sql(
        {"INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
         "opened_at, business_date, closed_by, closed_at, counted_cash_iqd, created_at, "
         "updated_at) VALUES ('s1', 'ph', 't1', 'SHF-1', 'closed', 'u1', "
         "'2026-03-07T06:00:00.000Z', '2026-03-07', 'u1', '2026-03-07T20:00:00.000Z', 900, 'x', "
         "'x'), ('s2', 'ph', 't1', 'SHF-2', 'closed', 'u1', '2026-03-08T06:00:00.000Z', "
         "'2026-03-08', 'u1', '2026-03-08T20:00:00.000Z', 1000, 'x', 'x')",
         "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, forced, "
         "total_sales_iqd, total_returns_iqd, counted_cash_iqd, expected_cash_iqd, created_at) "
         "VALUES ('d7', 'ph', '2026-03-07', '2026-03-07T20:00:00.000Z', 'own', 1, 12500, 500, "
         "900, 1000, 'x'), ('d8', 'ph', '2026-03-08', '2026-03-08T20:00:00.000Z', 'u1', 0, 8000, "
         "0, 1000, 1000, 'x'), ('d9', 'ph', '2026-03-09', '2026-03-09T20:00:00.000Z', 'u1', 0, "
         "3000, 0, 0, 4000, 'x')"});
    for (const auto& [width, form] :
         {std::pair{1280, QStringLiteral("desktop")}, std::pair{420, QStringLiteral("phone")}}) {
        auto* win = window(width, width > 900 ? 800 : 820);
        win->setCentralWidget(new QWidget);
        QPointer<OverlayRoute> route = showClosedDaysModal(win->centralWidget(), *m_container);
        settleUntil([&] { return part("closedDay-2026-03-07") != nullptr; });
        settle();
        QStringList statuses;
        // Rows are found by name, so the statuses come out in the order written here, newest day
        // first.
        for (const char* day :
             {"closedDay-2026-03-09", "closedDay-2026-03-08", "closedDay-2026-03-07"}) {
            auto* row = part(day);
            ASSERT_NE(row, nullptr) << day;
            statuses << row->findChild<TextBlock*>(QStringLiteral("closedDayStatus"))->text();
        }
        // 7 March counted 900 of 1,000 but was forced, and forced wins. 8 March counted 1,000 of
        // 1,000 and is even. 9 March has no shift with a count, so its stored 0 against 4,000
        // reads as not counted, not as a shortage.
        EXPECT_EQ(statuses, (QStringList{QStringLiteral("دون عدّ"), QStringLiteral("مطابق"),
                                         QStringLiteral("قسري")}));
        snapshot(QStringLiteral("closed-days-") + form + QStringLiteral(".png"));
        // The wide pass only checks the rows and takes a picture; the pick is made in the phone
        // pass.
        if (width > 900) {
            route->dismiss();
            settleUntil([&] { return route.isNull(); });
            continue;
        }
        // Tab to the oldest day and pick it with Enter.
        auto* oldest = part("closedDay-2026-03-07");
        // The limit of twelve ends the loop if the focus never reaches the row, and the assertion
        // after it then reports that.
        for (int i = 0; i < 12 && !oldest->hasFocus(); ++i)
            press(Qt::Key_Tab);
        ASSERT_TRUE(oldest->hasFocus());
        press(Qt::Key_Return);
        settleUntil([&] { return route.isNull(); });
        // The pick closes the modal and also leaves its date in the shared provider, where the
        // rest of the app can read it.
        EXPECT_EQ(m_container->read(viewedReportDateProvider).state(),
                  std::optional<QString>(QStringLiteral("2026-03-07")));
    }
}

}  // namespace
}  // namespace velora
