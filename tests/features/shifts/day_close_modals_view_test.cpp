// The reopen-day and closed-days modals' views, as tables of cases.

#include "features/shifts/application/closed_days_view.h"
#include "features/shifts/application/reopen_day_view.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks the pure functions behind the two modals, with no window and no database.
// confirmsClosedDay decides whether the typed text names the day; reopen_day_view::of joins that
// answer with the length of the reason and the two rights to settle the button, the error and the
// locked texts. closed_days_view::rowOf turns one day's summary into the status, tone and net
// shown in its row.
TEST(ReopenDayViewTest, TheTypedDateConfirmsOnlyWhatTheDayIsCalled) {
    const QString date = QStringLiteral("2025-03-07");
    // Accepted are the full date or the day alone, with or without its leading zero, in Western or
    // Arabic-Indic digits, and with blanks around it. Comparing numbers would not do: 007 is also
    // seven and must fail.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("٧"), true},  // Arabic-Indic seven
        {QStringLiteral("07"), true},
        {QStringLiteral("7"), true},
        {QStringLiteral(" 2025-03-07 "), true},
        {QStringLiteral("٠٧"), true},
        {QStringLiteral("۷"), false},  // Extended Arabic-Indic seven
        {QStringLiteral("2025-3-7"), false},
        {QStringLiteral("8"), false},
        {QStringLiteral("007"), false},
        {QStringLiteral("   "), false},
        {QString(), false},
    };
    for (const auto& [typed, confirms] : cases) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(reopen_day_view::confirmsClosedDay(typed, date), confirms);
    }
    // Day 10 has no leading zero to leave out, and its first digit alone must not pass for it.
    EXPECT_TRUE(
        reopen_day_view::confirmsClosedDay(QStringLiteral("10"), QStringLiteral("2025-03-10")));
    EXPECT_FALSE(
        reopen_day_view::confirmsClosedDay(QStringLiteral("1"), QStringLiteral("2025-03-10")));
}

TEST(ReopenDayViewTest, TheButtonWaitsForAReasonOfTenAndTheDate) {
    const QString nine = QStringLiteral("          سبب قصيرة");  // ten blanks, nine letters
    // Guards the sample itself. Untrimmed it has 19 characters, so it would pass a limit of ten if
    // the blanks were counted.
    ASSERT_EQ(nine.trimmed().size(), 10 - 1);
    const QString ten = QStringLiteral("  فاتورة متأ  ");
    ASSERT_EQ(ten.trimmed().size(), 10);
    struct Case {
        const char* name;
        QString reason;
        QString typed;
        bool enabled;
        // Kept apart from enabled because a missing or blank date disables the button without
        // being an error. With a reason of ten characters, 8 gives an error, while two blanks give
        // none.
        bool dateError;
    };
    const Case cases[] = {
        {"nothing typed", {}, {}, false, false},
        {"nine characters after trimming", nine, QStringLiteral("7"), false, false},
        {"ten characters and the day", ten, QStringLiteral("7"), true, false},
        {"ten characters and another day", ten, QStringLiteral("8"), false, true},
        {"ten characters, no date yet", ten, {}, false, false},
        {"a blank date is no error", ten, QStringLiteral("  "), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rights are given, so only the typed text can hold the button back and no locked
        // reason may appear.
        const ReopenDayView v = reopen_day_view::of(
            {.may = true, .account = true}, {QStringLiteral("2025-03-07"), c.reason, c.typed});
        EXPECT_TRUE(v.allowed);
        EXPECT_EQ(v.confirmEnabled, c.enabled);
        EXPECT_EQ(v.dateError, c.dateError);
        EXPECT_TRUE(v.lockedReason.isEmpty());
    }
}

TEST(ReopenDayViewTest, WhoMayNotReopenSeesWhyAndWhatToDo) {
    // Reason and date would both pass, so whatever blocks below comes from the rights alone.
    const ReopenDayInput in{QStringLiteral("2025-03-07"), QStringLiteral("فاتورة متأخرة جداً"),
                            QStringLiteral("7")};
    const ReopenDayView noAccount = reopen_day_view::of({.may = true, .account = false}, in);
    EXPECT_FALSE(noAccount.allowed);
    EXPECT_FALSE(noAccount.confirmEnabled);
    EXPECT_TRUE(noAccount.lockedReason.contains(QStringLiteral("لا على من فتح برمز PIN")));
    EXPECT_TRUE(noAccount.lockedRemedy.contains(QStringLiteral("بكلمة مرور صاحب الصيدلية")));
    // Lacking the right itself comes before the account: the texts are the same whether or not the
    // account would do.
    for (bool account : {true, false}) {
        SCOPED_TRACE(account);
        const ReopenDayView notMay = reopen_day_view::of({.may = false, .account = account}, in);
        EXPECT_FALSE(notMay.allowed);
        EXPECT_TRUE(notMay.lockedReason.startsWith(QStringLiteral("يفتح اليوم المختوم صاحب")));
        EXPECT_EQ(notMay.lockedRemedy, QStringLiteral("اطلب من صاحب الصيدلية فتحه على حسابه."));
    }
}

TEST(ClosedDaysViewTest, EachDayReadsItsStatusFirstMatchWins) {
    struct Case {
        const char* name;
        ClosedDaySummary day;
        QString status;
        Tone tone;
    };
    const QString d = QStringLiteral("2026-03-09");
    // Each summary gives the date, net sales, cash difference, forced and counted. Forced is
    // looked at first, then whether the day was counted, and only then the sign: -1500 reads as a
    // shortage of 1,500 without its minus, while -700 on an uncounted day is not shown at all.
    const Case cases[] = {
        {"forced wins over a counted shortage",
         {d, 9000, -500, true, true},
         QStringLiteral("قسري"),
         Tone::warn},
        {"a counted shortage",
         {d, 9000, -1500, false, true},
         QStringLiteral("عجز 1,500"),
         Tone::danger},
        {"a counted excess",
         {d, 9000, 250, false, true},
         QStringLiteral("زيادة 250"),
         Tone::danger},
        {"counted and even", {d, 9000, 0, false, true}, QStringLiteral("مطابق"), Tone::ok},
        {"not counted, whatever is stored",
         {d, 9000, -700, false, false},
         QStringLiteral("دون عدّ"),
         Tone::muted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClosedDayRow row = closed_days_view::rowOf(c.day);
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(row.tone, c.tone);
        // Date and net do not depend on the status, so they are the same for every case.
        EXPECT_EQ(row.date, d);
        EXPECT_EQ(row.net, QStringLiteral("صافي 9,000"));
    }
}

}  // namespace
}  // namespace velora
