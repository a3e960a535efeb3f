// The closed-day view, its Z card and preview, and the past-days card on
// screen, driven by the keyboard.

#include "day_sweep_fixture.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/printing/application/printer_providers.h"
#include "features/printing/application/printing.h"
#include "features/printing/presentation/print_button.h"
#include "features/shifts/application/viewed_report_date.h"
#include "features/shifts/presentation/closed_day_parts.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/text/text_block.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <map>

namespace velora {
namespace {

// Shows the closed-day panel and the past-days card in a window, works them by keyboard and checks
// texts, layout, clipboard and stored closures. The panel gets a fixed report from this helper, so
// its figures do not depend on the database, while the past-days card lists the days that
// pastDays() has seeded. That seeding comes first, then show() puts the widget on screen, and
// tabTo() moves the focus to where the next key should go. The print button comes from a factory
// that is set before each test and cleared after it.
ZReport closedDayScreensReport(bool forced) {
    ZReport r;
    r.pharmacyName = QStringLiteral("صيدلية النور");
    r.businessDate = QStringLiteral("2026-03-10");
    r.closedAt = QDateTime(QDate(2026, 3, 10), QTime(21, 40), Qt::UTC);
    r.closedByName = QStringLiteral("المالك");
    r.terminalCode = QStringLiteral("T1");
    r.shiftCount = 2;
    r.invoiceCount = 41;
    r.returnCount = 1;
    // The sales add up: 1,100,000 in cash and 150,000 on credit make the gross 1,250,000.
    r.grossSalesIqd = 1250000;
    r.returnsIqd = 15000;
    r.cogsIqd = 800000;
    r.cashSalesIqd = 1100000;
    r.creditSalesIqd = 150000;
    r.openingFloatIqd = 50000;
    r.countedCashIqd = 1130000;
    r.drawerCounted = true;
    r.closingFloatIqd = 50000;
    // The float of 50,000 plus cash sales of 1,100,000 less returns of 15,000 gives 1,135,000. The
    // count of 1,130,000 is thus 5,000 short, the figure the card is checked for.
    r.expectedCashIqd = 1135000;
    r.forced = forced;
    if (forced) {
        r.forceReason = QStringLiteral("جهاز معطّل");
    }
    return r;
}

class ClosedDayScreensTest : public testing::DaySweepFixture {
protected:
    template <class W = QWidget>
    W* part(const QString& name) {
        return m_window->findChild<W*>(name);
    }
    void SetUp() override {
        DaySweepFixture::SetUp();
        // The print button as the program links it.
        setZPrintButtonFactory(
            [](ProviderContainer& c, const QString& label, const ZReport& report) -> QWidget* {
                // The print action runs long after this call, so it keeps a pointer to the
                // container and its own copy of the report. The container has to outlive the
                // button.
                ProviderContainer* container = &c;
                return new PrintButton(
                    c, label,
                    [container, report]() -> QCoro::Task<PrintResult> {
                        return container->read(printingProvider).zReport(report);
                    },
                    true);
            });
    }
    void TearDown() override {
        // The factory is set through a free function and is not part of the fixture, so it would
        // otherwise stay in place for the tests that follow.
        setZPrintButtonFactory({});
        DaySweepFixture::TearDown();
    }
    // The owner at T1; two past days to seal, then a day T2's drawer keeps open.
    void pastDays() {
        // print_z is left out on purpose of the card test, which first needs the card without that
        // right.
        seedOwners({"open_shift", "close_own_shift", "close_day"});
        secondTerminal();
        tradedDay("a", "t1", "2026-03-06", "2026-03-06T18:00:00.000Z");
        tradedDay("b", "t1", "2026-03-07", "2026-03-07T18:00:00.000Z");
        // This drawer is never handed over, so its day can be sealed only by the forced run, while
        // the two days before it are ready.
        openDrawer("c", "t2", "2026-03-08");
        // Rights are read asynchronously; waiting for closeDay makes sure that the widgets are
        // built with it in force.
        unlock("own", [&] { return can(Permission::closeDay); });
    }
    void show(QWidget* content, int width, int height = 1400) {
        auto* w = window(width, height);
        auto* scroll = new QScrollArea;
        // The content takes the width of the viewport, so the layout is really tested at the given
        // width and only its height scrolls.
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        w->setCentralWidget(scroll);
        settle();
    }
    // The focus often sits in an inner widget, such as the line edit of a named text field, so the
    // parents are searched for the name too. Callers therefore send their keys to the focused
    // widget and not to the named one.
    void tabTo(const QString& name) {
        for (int i = 0; i < 60; ++i) {
            QWidget* f = QApplication::focusWidget();
            for (QWidget* w = f; w; w = w->parentWidget()) {
                if (w->objectName() == name) {
                    return;
                }
            }
            // With nothing focused yet, the first Tab goes to the window, so no starting point has
            // to be set.
            QTest::keyClick(f ? f : m_window.get(), Qt::Key_Tab);
            settle();
        }
        FAIL() << "no focus on " << name.toStdString();
    }
};

TEST_F(ClosedDayScreensTest, ClosedViewCardAndPreviewAtBothWidths) {
    pastDays();
    // The narrow width must come first: the print right is granted for the wide one and is not
    // taken away again.
    for (const int width : {390, 1280}) {
        if (width == 1280) {
            // The right arrives: the card shows the print button instead.
            sql(
                {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
                 "updated_at) VALUES ('ro9', 'ph', 'owner', 'print_z', 1, 'x')"});
            settleUntil([&] { return can(Permission::printZ); });
        }
        show(new ClosedDayPanel(*m_container, closedDayScreensReport(false), false), width);
        settleUntil([&] { return part("pastDaysCard") != nullptr; });
        settle();
        EXPECT_TRUE(part("closedDayBadge"));
        // The print button and the note on the missing right exclude each other, and the right
        // decides which one exists, not the width.
        EXPECT_EQ(part("zReportPrint") != nullptr, width == 1280);
        EXPECT_EQ(part("zReportNoRight") != nullptr, width == 390);
        auto* text = part<QPlainTextEdit>(QStringLiteral("zPreviewText"));
        ASSERT_TRUE(text);
        EXPECT_FALSE(text->isVisible()) << "the preview starts closed";
        snapshot(QStringLiteral("closed-view-%1.png").arg(width));
        // The card's figures: money out with the minus sign before its
        // digits, nothing out as 0 with no sign.
        std::map<QString, QString> values;
        for (auto* value : m_window->findChildren<TextBlock*>(QStringLiteral("zReportValue")))
            values[value->property("zLabel").toString()] = value->text();
        // The figures are looked up by their label. A label that is not on the card yields an
        // empty text, so the comparison fails cleanly.
        EXPECT_EQ(values[QStringLiteral("نقد خارج")], QStringLiteral("\u20660\u2069"));
        // U+2212 is the true minus sign. The isolate marks around it and the digits keep it in
        // front of them in right-to-left text.
        EXPECT_EQ(values[QStringLiteral("المردودات (\u20661\u2069)")],
                  QStringLiteral("\u2066\u221215,000\u2069"));
        // 1,135,000 expected less 1,130,000 counted. The label already says "short", so there is
        // no minus sign.
        EXPECT_EQ(values[QStringLiteral("نقص")], QStringLiteral("\u20665,000\u2069"));
        // A row's label and figure stay within 420 px (and the margins) of
        // each other on the wide card, standing at its start edge (the right).
        QWidget* card = part(QStringLiteral("zReportCard"));
        ASSERT_TRUE(card);
        const QList<QWidget*> sections =
            card->findChildren<QWidget*>(QStringLiteral("zReportRows"));
        ASSERT_FALSE(sections.isEmpty());
        for (QWidget* rows : sections) {
            // 420 is the limit for label and figure, 32 the allowance for the margins. Without the
            // limit the two would drift apart on the wide card.
            EXPECT_LE(rows->width(), 420 + 32) << width;
            // Maps the right edge of the rows into the card's coordinates; at most 40 px may lie
            // between it and the card's own edge.
            const int right = rows->mapTo(card, QPoint(rows->width(), 0)).x();
            EXPECT_GE(right, card->width() - 40) << width;
            if (width == 390) {
                EXPECT_GE(rows->width(), card->width() - 60) << "a narrow card is filled";
            }
        }

        // Opened by the keyboard: 48 columns, "58mm" switches to 32.
        tabTo(QStringLiteral("zPreviewToggle"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        ASSERT_TRUE(text->isVisible());
        // The preview shows the printed text after previewShown has prepared it for the screen, so
        // both steps are applied here.
        EXPECT_EQ(text->toPlainText(), closed_day_view::previewShown(closed_day_view::previewText(
                                           closedDayScreensReport(false), 48)));
        tabTo(QStringLiteral("zPreview58"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(text->toPlainText(), closed_day_view::previewShown(closed_day_view::previewText(
                                           closedDayScreensReport(false), 32)));
        tabTo(QStringLiteral("zPreviewCopy"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The copy leaves previewShown out and follows the chosen paper width, 32 columns since
        // "58mm" was picked.
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  closed_day_view::previewText(closedDayScreensReport(false), 32))
            << "the copy is the text as printed";
        if (auto* card = part(QStringLiteral("zReportCard"))) {
            snapshot(card, QStringLiteral("z-card-preview-%1.png").arg(width));
        }
    }
}

TEST_F(ClosedDayScreensTest, AForcedPastDayShowsItsTitleAndGoesBack) {
    pastDays();
    // Gives the back button something to clear; the empty state at the end would prove nothing
    // otherwise.
    m_container->read(viewedReportDateProvider).show(QStringLiteral("2026-03-10"));
    show(new ClosedDayPanel(*m_container, closedDayScreensReport(true), true), 1280, 1000);
    EXPECT_TRUE(part("closedDayForcedBadge"));
    EXPECT_TRUE(part("closedDayForcedNote"));
    EXPECT_FALSE(part("pastDaysCard")) << "past days belong to today's view";
    snapshot(QStringLiteral("closed-view-forced-past.png"));
    tabTo(QStringLiteral("closedDayBack"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(m_container->read(viewedReportDateProvider).state());
}

TEST_F(ClosedDayScreensTest, PastDaysCardSealsTheOldestAndForcesByKeyboard) {
    pastDays();
    // The narrow card is shown last and stays on screen, so the keyboard steps below run at 390.
    for (const int width : {1280, 390}) {
        show(new PastDaysCard(*m_container), width, 900);
        settleUntil([&] { return part(QStringLiteral("pastDaySeal-2026-03-06")) != nullptr; });
        settle();
        snapshot(QStringLiteral("past-days-card-%1.png").arg(width));
    }
    // The oldest date first.
    tabTo(QStringLiteral("pastDaySeal-2026-03-06"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // An entry is the date and whether it was forced: 0 for this ordinary sealing, 1 for the
    // forced run further down. Equality also proves that no other day was sealed along with it.
    settleUntil([&] { return closures() == QStringList{QStringLiteral("2026-03-06:0")}; });
    settleUntil([&] { return part(QStringLiteral("pastDaySeal-2026-03-06")) == nullptr; });

    // The forced run: the box with Space, the reason, then Enter.
    tabTo(QStringLiteral("pastDaysForceTick"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUntil([&] {
        // The reason field may be missing or merely hidden before the box is ticked, so both are
        // checked.
        return part(QStringLiteral("pastDaysReason")) &&
               part(QStringLiteral("pastDaysReason"))->isVisible();
    });
    auto* force = part<PageButton>(QStringLiteral("pastDaysForce"));
    ASSERT_TRUE(force);
    EXPECT_FALSE(force->isEnabledButton());
    tabTo(QStringLiteral("pastDaysReason"));
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("عطل"));
    settle();
    // Looked up again after typing, so the check does not rely on the widget found before the card
    // changed.
    force = part<PageButton>(QStringLiteral("pastDaysForce"));
    ASSERT_TRUE(force);
    EXPECT_TRUE(force->isEnabledButton());
    snapshot(QStringLiteral("forced-run-panel-390.png"));
    // A new card starts without the tick and the reason, so both are entered again. The first pass
    // stopped at the enabled button and forced nothing.
    show(new PastDaysCard(*m_container), 1280, 900);
    settleUntil([&] { return part(QStringLiteral("pastDaysForceTick")) != nullptr; });
    tabTo(QStringLiteral("pastDaysForceTick"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUntil([&] {
        return part(QStringLiteral("pastDaysReason")) &&
               part(QStringLiteral("pastDaysReason"))->isVisible();
    });
    tabTo(QStringLiteral("pastDaysReason"));
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("عطل"));
    settle();
    snapshot(QStringLiteral("forced-run-panel-1280.png"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The day with T2's open drawer is now sealed and marked as forced.
    settleUntil([&] { return closures().contains(QStringLiteral("2026-03-08:1")); });
    settleUntil([&] {
        auto* reason = part<ModalTextField>(QStringLiteral("pastDaysReason"));
        // After the run the field may be gone or just emptied; either shows that the reason is not
        // kept for another run.
        return !reason || reason->text().isEmpty();
    });
}

}  // namespace
}  // namespace velora
