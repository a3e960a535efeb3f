// The shared history panel and void marks: what the history lists and how
// its values read, the moment's form, and the inert void button.

#include "features/documents/application/void_parts.h"

#include "kit/theme/display_scale.h"
#include "support/screen_fixture.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// Builds one history entry in which only the field, the two values and the minute vary. The
// members are filled by position, so this list must follow the order in which DocumentEdit
// declares them. The last member stays empty; a test that needs a line name sets it afterwards.
// The minute goes straight into QTime, so it must stay within 0 to 59.
DocumentEdit edit(const QString& field, std::optional<QString> before, std::optional<QString> after,
                  int minute = 0) {
    return DocumentEdit{field,
                        std::move(before),
                        std::move(after),
                        QStringLiteral("سارة"),
                        QDateTime(QDate(2026, 3, 5), QTime(9, minute)),
                        std::nullopt};
}

TEST(DocumentEditLogTest, ListsTheThreeNewestUntilAllAreAskedFor) {
    // With no edits there is no panel at all, rather than a panel with zero rows.
    EXPECT_FALSE(document_edit_log::of({}, false).has_value());
    QList<DocumentEdit> edits;
    // Edit i goes from "i" to "i+1" at 09:0i, so a row's after value tells which edit it came
    // from. The minutes rise along the list: sorting by latest time would put "4" in front, so the
    // "1" expected below shows that the given order is kept.
    for (int i = 0; i < 4; ++i)
        edits.append(edit(QStringLiteral("note"), QString::number(i), QString::number(i + 1), i));

    // Three is the boundary: they all fit, so there is nothing left to unfold and no toggle.
    const auto three = document_edit_log::of(edits.mid(0, 3), false);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->rows.size(), 3);
    EXPECT_FALSE(three->toggle.has_value());

    // One edit more than fits: still three rows, and now a toggle to show the rest.
    const auto four = document_edit_log::of(edits, false);
    ASSERT_TRUE(four);
    // The header ends with the dot and a space, and the trailing space is part of what is
    // compared.
    EXPECT_EQ(four->header, QStringLiteral("سجل التعديلات · "));
    EXPECT_EQ(four->rows.size(), 3);
    EXPECT_EQ(four->rows.front().after, QStringLiteral("1"));  // in the order given, newest first
    EXPECT_EQ(four->toggle, QStringLiteral("عرض الكل"));
    const auto all = document_edit_log::of(edits, true);
    EXPECT_EQ(all->rows.size(), 4);
    EXPECT_EQ(all->toggle, QStringLiteral("أقل"));
}

TEST(DocumentEditLogTest, ValuesAndLabelsReadAsThePanelShowsThem) {
    struct Case {
        const char* field;
        std::optional<QString> stored;
        QString shown;
    };
    // The rewriting depends on the field. A full ISO expiry date becomes month/year, while other
    // expiry texts pass unchanged. A batch number loses everything from the middle dot on, yet a
    // void value keeps its own dot. A missing value and an empty one both read as a dash.
    const QList<Case> cases{
        {"expiry_date", QStringLiteral("2027-04-01"), QStringLiteral("04/2027")},
        {"expiry_date", QStringLiteral("4/2027"), QStringLiteral("4/2027")},
        {"expiry_date", QStringLiteral("042027"), QStringLiteral("042027")},
        {"batch_number", QStringLiteral("غير معروف·ab12"), QStringLiteral("غير معروف")},
        {"batch_number", QStringLiteral("L-77"), QStringLiteral("L-77")},
        {"supplier_doc_no", std::nullopt, QStringLiteral("—")},
        {"note", QStringLiteral(""), QStringLiteral("—")},
        {"void", QStringLiteral("ملغى · تالف"), QStringLiteral("ملغى · تالف")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(document_edit_log::value(QString::fromLatin1(c.field), c.stored), c.shown);
    }
    // The last key has no label of its own, so it is shown as it stands instead of as a blank.
    const QList<std::pair<const char*, QString>> labels{
        {"supplier_doc_no", QStringLiteral("رقم القائمة")},
        {"supplier", QStringLiteral("المذخر")},
        {"batch_number", QStringLiteral("رقم الوجبة")},
        {"expiry_date", QStringLiteral("تاريخ الصلاحية")},
        {"reason", QStringLiteral("السبب")},
        {"note", QStringLiteral("الملاحظة")},
        {"void", QStringLiteral("الحالة")},
        {"ext_no", QStringLiteral("رقم وصل المذخر")},
        {"colour", QStringLiteral("colour")},
    };
    for (const auto& [key, label] : labels)
        EXPECT_EQ(document_edit_log::fieldLabel(QString::fromLatin1(key)), label) << key;

    DocumentEdit perBatch =
        edit(QStringLiteral("batch_number"), QStringLiteral("L-1"), QStringLiteral("L-2"));
    perBatch.lineName = QStringLiteral("Amox");
    const DocumentHistoryRow row = document_edit_log::rowOf(perBatch);
    // The extra parentheses keep the macro from splitting the braced row at its commas. The time
    // ends in 09:00 because edit() was given no minute.
    EXPECT_EQ(row, (DocumentHistoryRow{QStringLiteral("سارة"), QStringLiteral("رقم الوجبة"),
                                       QStringLiteral("Amox"), QStringLiteral("L-1"),
                                       QStringLiteral("L-2"), QStringLiteral("5/3/2026 · 09:00")}));
}

TEST(VoidMomentTest, DayAndMonthUnpaddedHourAndMinutePadded) {
    struct Case {
        QDateTime at;
        QString shown;
    };
    // Each element names Case because the loop could not deduce a type from bare braces. The
    // midnight case checks that zero hours and minutes still print two digits each.
    for (const Case& c :
         {Case{QDateTime(QDate(2026, 3, 5), QTime(9, 5)), QStringLiteral("5/3/2026 · 09:05")},
          Case{QDateTime(QDate(2026, 11, 23), QTime(14, 30)), QStringLiteral("23/11/2026 · 14:30")},
          Case{QDateTime(QDate(2027, 1, 1), QTime(0, 0)), QStringLiteral("1/1/2027 · 00:00")}}) {
        EXPECT_EQ(voidMoment(c.at), c.shown);
    }
    // An instant in UTC shows in local time.
    const QDateTime utc = QDateTime(QDate(2026, 3, 5), QTime(9, 5), QTimeZone::utc());
    // Both sides go through voidMoment, as a fixed text would hold only in one time zone.
    EXPECT_EQ(voidMoment(utc), voidMoment(utc.toLocalTime()));
}

class VoidButtonTest : public ScreenFixture {
protected:
    VoidButtonTest() : ScreenFixture(QStringLiteral("documents")) {}
};

TEST_F(VoidButtonTest, WithoutAnActionItIgnoresClicksAndThePointer) {
    QMainWindow* w = window(600, 200);
    int taps = 0;
    auto* inert = new VoidButton(QStringLiteral("إلغاء الإرجاع"), {});
    auto* live = new VoidButton(
        QStringLiteral("إلغاء الإرجاع"), [&taps] { ++taps; }, true);
    // The buttons are created without a parent. The layout hands them to box, and the window takes
    // box as its central widget, so nothing here is deleted by hand.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addWidget(inert);
    column->addWidget(live);
    w->setCentralWidget(box);
    settle();
    EXPECT_EQ(inert->height(), dpi(42));
    EXPECT_GT(live->width(), inert->width());  // the full-width one spreads

    // Taken before any pointer event, this colour is the baseline for both buttons: the inert one
    // must keep it and the live one must leave it.
    const QColor rest = inert->fill();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and be sent again to the live button.
    QApplication::sendEvent(inert, &enter);
    QTest::mouseClick(inert, Qt::LeftButton);
    inert->settle();
    // Only the live button's action raises taps, so zero also shows that the click on the inert
    // one did not end up there.
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(inert->look().hovered);
    EXPECT_EQ(inert->fill(), rest);

    QApplication::sendEvent(live, &enter);
    live->settle();
    EXPECT_NE(live->fill(), rest);  // the tint under the pointer
    QTest::mouseClick(live, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace velora::testing
