// The end-of-day page on screen: from the close-shift dialog to the sealed
// day by the keyboard alone, and each step at the widths a till meets.

#include "core/providers/async_helpers.h"
#include "day_sweep_fixture.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/printing/application/printer_providers.h"
#include "features/printing/application/printing.h"
#include "features/shifts/presentation/close_shift_dialog.h"
#include "features/shifts/presentation/eod_page.h"
#include "features/shifts/presentation/stale_drawer_banner.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace velora {
namespace {

// Answers the open-bills question from m_discard and counts how often it was asked, so a test can
// steer a close without a dialog appearing.
class EodPageScreensTest : public testing::DaySweepFixture {
protected:
    template <class W = QWidget>
    W* part(const QString& name) {
        // Looks only under the current window and gives null for a missing name or another widget
        // type, which is why tests also use it to check presence.
        return m_window->findChild<W*>(name);
    }
    void SetUp() override {
        DaySweepFixture::SetUp();
        setOpenBillsResolver([this](QWidget*, ProviderContainer&) -> QCoro::Task<bool> {
            ++m_asked;
            co_return m_discard;
        });
    }
    void TearDown() override {
        // The resolver captures this fixture and is set through a free function, so it is cleared
        // before the fixture goes away. The display scale is static too and would otherwise carry
        // over into the next test.
        setOpenBillsResolver({});
        DisplayScale::setPercent(100);
        DaySweepFixture::TearDown();
    }
    // The manager at T1, who may close the day (a cashier's role never holds
    // it), with the shift open on 50,000 and a cash sale.
    void till() {
        // The rights are first written for the cashier role, then the rows and u1 itself are moved
        // to manager together, so the person keeps the same three rights under the new role.
        seedOwners({"open_shift", "close_own_shift", "close_day"});
        sql({"UPDATE role_permissions SET role = 'manager' WHERE role = 'cashier'",
             "UPDATE profiles SET role = 'manager' WHERE id = 'u1'"});
        // The cashier's role held close_day too: wait for the manager's
        // profile and the rights read for it, not for the right alone.
        settleUntil([&] {
            const auto profile = m_container->read(currentProfileProvider);
            const auto granted = m_container->read(grantedPermissionsProvider);
            return profile.hasValue() && profile.value() && profile.value()->role == u"manager" &&
                   !granted.isLoading() && can(Permission::closeDay);
        });
        openShift(50000);
        const QString date = m_container->read(eodDateProvider);
        // The sale row must carry the id of the shift just opened and the date the page reports
        // on, or it would not count towards this drawer.
        const QString shiftId = currentOrNone(m_container->read(openShiftProvider))->id;
        sql({cashRow(shiftId.toUtf8().constData(), "t1", date.toUtf8().constData(), 12000)});
        // The balance is read only while listened to.
        keep(eodDrawerBalanceProvider);
        // Waits for the full sum, 50,000 float plus 12,000 sale, because a balance read before the
        // sale arrives would already hold a value. Later counts of 62000 rely on it.
        settleUntil([&] {
            const auto b = m_container->read(eodDrawerBalanceProvider);
            return b.valueOrNull() && *b.valueOrNull() == 62000;
        });
    }
    // Nests the page in the layout scope, the scope in the scaler and the scaler in the window.
    // The returned page belongs to that widget tree and should not be deleted by the caller.
    EodPage* showPage(int width, int percent = 100, int height = 1000) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        auto* page = new EodPage(*m_container);
        scope->setChild(page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        // The step bar belongs to the page body, so its presence shows that the report has loaded
        // and steps can be driven.
        settleUntil([&] { return part(QStringLiteral("eodStepBar")) != nullptr; });
        settle();
        return page;
    }
    // Walks up from the focused widget, so a name on a wrapper matches when focus sits in its
    // inner line edit. The check comes before the key, so a part that already has focus gets no
    // Tab and keeps its selection. Eighty steps bound the search when the name is never reached.
    void tabTo(const QString& name) {
        for (int i = 0; i < 80; ++i) {
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
                if (w->objectName() == name)
                    return;
            }
            QWidget* f = QApplication::focusWidget();
            // With nothing focused yet, the key goes to the window, which starts the focus chain.
            QTest::keyClick(f ? f : m_window.get(), Qt::Key_Tab);
            settle();
        }
        FAIL() << "no focus on " << name.toStdString();
    }
    void press(const QString& name, Qt::Key key = Qt::Key_Return) {
        tabTo(name);
        QTest::keyClick(QApplication::focusWidget(), key);
        settle();
    }
    // Types into the field as it stands; text already there stays unless it is selected first.
    void type(const QString& field, const QString& text) {
        tabTo(field);
        testing::typeInto(QApplication::focusWidget(), text);
        settle();
    }
    // False for a missing button as well as a disabled one, so a test that expects false should
    // also confirm that the step is on screen.
    bool enabled(const char* name) {
        auto* b = part<PageButton>(QString::fromLatin1(name));
        return b && b->isEnabledButton();
    }

    int m_asked = 0;
    bool m_discard = false;
};

// Covers the route in two windows. The dialog only changes the active destination, which is read
// from its provider; the page is then mounted separately with showPage, and the rest runs on it.
TEST_F(EodPageScreensTest, FromTheCloseShiftDialogToTheSealedDayByKeyboard) {
    till();
    // The dialog's end-the-day block leads to the end-of-day destination.
    window(1366, 900);
    // Key presses follow the application's focus widget, which exists only while a window is
    // active.
    m_window->activateWindow();
    showCloseShiftDialog(m_window.get(), *m_container);
    // The block has to be active as well as present before Space can trigger it.
    settleUntil([&] {
        auto* b = part<HoverButton>(QStringLiteral("closeShiftEndDay"));
        return b && b->isActive();
    });
    tabTo(QStringLiteral("closeShiftEndDay"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUntil([&] { return part(QStringLiteral("endDayConfirmGo")) != nullptr; });
    press(QStringLiteral("endDayConfirmGo"), Qt::Key_Space);
    settleUntil([&] {
        return m_container->read(activeDestinationProvider).state() == Destination::endOfDay;
    });

    showPage(1366);
    EXPECT_TRUE(part(QStringLiteral("eodReview")));
    EXPECT_TRUE(part(QStringLiteral("eodChecklist")));
    press(QStringLiteral("eodReviewNext"));
    ASSERT_TRUE(part(QStringLiteral("eodCount")));
    EXPECT_FALSE(enabled("eodCountNext")) << "nothing counted yet";

    // 62000 equals the balance set up by till, so the difference is zero and only the missing
    // float still holds the button back.
    type(QStringLiteral("eodCounted"), QStringLiteral("62000"));
    ASSERT_TRUE(part(QStringLiteral("eodDiffBanner")));
    // The reason field exists even when it is not needed; only its visibility changes, so the
    // pointer is valid here.
    EXPECT_FALSE(part(QStringLiteral("eodReason"))->isVisible()) << "a match asks no reason";
    EXPECT_FALSE(enabled("eodCountNext")) << "a blank float";
    type(QStringLiteral("eodCarry"), QStringLiteral("abc"));
    EXPECT_FALSE(enabled("eodCountNext"));
    EXPECT_TRUE(part(QStringLiteral("eodCarryLine")));
    auto* carry = part<ModalTextField>(QStringLiteral("eodCarry"));
    // Focus is still in this field with `abc` in it, so without the selection the next typing
    // would add to that text instead of replacing it.
    carry->edit()->selectAll();
    type(QStringLiteral("eodCarry"), QStringLiteral("10000"));
    ASSERT_TRUE(enabled("eodCountNext"));
    press(QStringLiteral("eodCountNext"));
    ASSERT_TRUE(part(QStringLiteral("eodSeal")));
    ASSERT_TRUE(part(QStringLiteral("eodFinalWarning")));

    // An open bill kept: nothing is sealed; discarded: the day seals.
    press(QStringLiteral("eodClose"));
    // The extra settle after the question gives an unwanted seal time to reach the database before
    // the check that there is none.
    settleUntil([&] { return m_asked == 1; });
    settle();
    EXPECT_TRUE(closures().isEmpty());
    // The second press asks again rather than reusing the first answer, hence the count of two
    // below.
    m_discard = true;
    press(QStringLiteral("eodClose"));
    settleUntil([&] { return part(QStringLiteral("closedDayPanel")) != nullptr; });
    EXPECT_EQ(m_asked, 2);
    EXPECT_EQ(closures().size(), 1);
    // Joining both columns in SQL yields one text value, so a single comparison checks the counted
    // cash and the float left for tomorrow.
    const auto counted =
        value("SELECT counted_cash_iqd || ':' || closing_float_iqd FROM day_closures");
    ASSERT_TRUE(std::holds_alternative<QString>(counted));
    EXPECT_EQ(std::get<QString>(counted), QStringLiteral("62000:10000"));
    snapshot(QStringLiteral("eod-sealed-1366.png"));
}

// The rightmost inked column of a part, in the window's coordinates.
int eodInkRight(QWidget* part, QWidget* window) {
    // Only the children are drawn, without the window background, onto a transparent image, so a
    // pixel with any alpha is something the part painted.
    QImage image(part->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    part->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Scans columns from the right and stops at the first inked one. The result is -1 when nothing
    // was painted, which would fail the caller's comparison.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return part->mapTo(window, QPoint(x, 0)).x();
        }
    }
    return -1;
}

// Renders the three steps at three widths and once more at 125 percent. Steps are set on the
// holder directly, so the buttons' conditions play no part here.
TEST_F(EodPageScreensTest, EachStepAtEveryWidth) {
    till();
    const struct {
        int width;
        int percent;
        const char* tag;
    } sizes[] = {
        {1366, 100, "1366"}, {900, 100, "900"}, {390, 100, "390"}, {1366, 125, "1366-125"}};
    for (const auto& size : sizes) {
        // The narrowest window gets 1600 pixels of height instead of 1000.
        EodPage* page = showPage(size.width, size.percent, size.width == 390 ? 1600 : 1000);
        page->holder()->setStep(1);
        settle();
        snapshot(QStringLiteral("eod-step1-%1.png").arg(QString::fromLatin1(size.tag)));
        // Each tile's caption and figure end on the tile's start edge.
        for (int i = 0; i < 4; ++i) {
            QWidget* tile = part(QStringLiteral("eodTile%1").arg(i));
            if (!tile || !tile->isVisible())
                continue;
            QWidget* figure = part(QStringLiteral("eodTileFigure%1").arg(i));
            ASSERT_TRUE(figure);
            // The page reads right to left, so a tile's start edge is its right one. The ink
            // should end 10 pixels inside it, give or take 4: a tile ending at 500 accepts 486 to
            // 494.
            const int tileRight = tile->mapTo(m_window.get(), QPoint(tile->width(), 0)).x();
            EXPECT_NEAR(eodInkRight(figure, m_window.get()), tileRight - 10, 4)
                << size.tag << " tile " << i;
        }
        page->holder()->setStep(2);
        settleUntil([&] { return part(QStringLiteral("eodCounted")) != nullptr; });
        // 61500 against a balance of 62000 is 500 short, so this snapshot covers a difference.
        // Carrying 10000 leaves 51500 to hand in, and the row for that amount is what the wait
        // looks for.
        part<ModalTextField>(QStringLiteral("eodCounted"))->setText(QStringLiteral("61500"));
        part<ModalTextField>(QStringLiteral("eodCarry"))->setText(QStringLiteral("10000"));
        settleUntil([&] { return part(QStringLiteral("eodDropRow")) != nullptr; });
        snapshot(QStringLiteral("eod-step2-%1.png").arg(QString::fromLatin1(size.tag)));
        page->holder()->setStep(3);
        settleUntil([&] { return part(QStringLiteral("eodSeal")) != nullptr; });
        snapshot(QStringLiteral("eod-step3-%1.png").arg(QString::fromLatin1(size.tag)));
    }
}

TEST_F(EodPageScreensTest, APastDayWaitingLeadsAndTodaysSealComesAfterIt) {
    till();
    // Yesterday traded on the back terminal, handed over and never sealed.
    secondTerminal();
    // The date must lie before the page's own day; that is what makes it a past day that has to be
    // sealed first.
    tradedDay("y", "t2", "2026-03-09", "2026-03-09T18:00:00.000Z");
    for (const auto& [width, height] : {std::pair{1366, 1000}, std::pair{390, 1900}}) {
        SCOPED_TRACE(width);
        EodPage* page = showPage(width, 100, height);
        settleUntil([&] { return part(QStringLiteral("pastDaysCard")) != nullptr; });
        // Jumps to the seal step, where the note stands in place of the close button. Waiting for
        // the note first means the null checks below look at a finished step.
        page->holder()->setStep(3);
        settleUntil([&] { return part(QStringLiteral("eodSealNote")) != nullptr; });
        EXPECT_EQ(part(QStringLiteral("eodClose")), nullptr) << "no seal of today before it";
        EXPECT_EQ(part(QStringLiteral("eodFinalWarning")), nullptr);
        ASSERT_TRUE(page->holder()->state().sealNote);
        // Works on a copy because remove changes the string. The word joiners have to go first, as
        // they would break up the date and hide it from contains.
        EXPECT_TRUE(QString(*page->holder()->state().sealNote)
                        .remove(QChar(0x2060))
                        .contains(QStringLiteral("2026-03-09")));
        // The card leads: it stands above the step bar.
        EXPECT_LT(part(QStringLiteral("pastDaysCard"))->mapTo(m_window.get(), QPoint()).y(),
                  part(QStringLiteral("eodStepBar"))->mapTo(m_window.get(), QPoint()).y());
        snapshot(QStringLiteral("eod-past-day-waiting-%1.png").arg(width));
    }
}

// The drawer is opened only in the first pass, after the check that the banner is hidden. It stays
// open in the database, so the second pass starts with the banner due.
TEST_F(EodPageScreensTest, AShiftLeftOpenFromAnEarlierDayShowsTheBannerThatEndsIt) {
    seedOwners({"open_shift", "close_own_shift", "close_day"});
    for (const int width : {1280, 390}) {
        auto* w = window(width, 400);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* banner = new StaleDrawerBanner(*m_container);
        layout->addWidget(banner);
        // The stretch takes the leftover height, so the banner keeps its own size at the top.
        layout->addStretch(1);
        w->setCentralWidget(column);
        settle();
        if (width == 1280) {
            EXPECT_FALSE(banner->isVisible()) << "no open shift: no space taken";
            openDrawer("old", "t1", "2026-03-08");
        }
        settleUntil([&] { return banner->isVisible(); });
        // Word joiners are stripped, but the direction isolates around the number and the date
        // stay in the expected text, so losing them would fail the test.
        EXPECT_EQ(part<TextBlock>(QStringLiteral("staleDrawerLine"))->text().remove(QChar(0x2060)),
                  QStringLiteral("الجلسة \u2066SHF-old\u2069 ما زالت مفتوحة من "
                                 "\u20662026-03-08\u2069"));
        snapshot(QStringLiteral("stale-drawer-banner-%1.png").arg(width));
    }
    m_window->activateWindow();
    m_discard = true;  // no open bill holds the hand-over back
    press(QStringLiteral("staleDrawerEnd"), Qt::Key_Space);
    // The count toggle belongs to the close-shift dialog, so its appearance shows that the
    // banner's button opened it.
    settleUntil([&] { return part(QStringLiteral("closeShiftCountToggle")) != nullptr; });
}

// The Z goes to paper once at the seal, only with a printer set and the
// printZ right; the closed view keeps its own print button for more.
struct EodSealPrintCase {
    const char* name;
    bool printer;
    bool right;
    bool printed;
};

// Builds on the page fixture, so the cases share its till() setup and its open-bills answer.
class EodSealPrintTest : public EodPageScreensTest,
                         public ::testing::WithParamInterface<EodSealPrintCase> {};

TEST_P(EodSealPrintTest, TheZPrintsAtTheSealOnlyWhereItShould) {
    const EodSealPrintCase& c = GetParam();
    // till grants no print_z, so the cases without the right need no further setup.
    till();
    if (c.right) {
        // The row names manager because till has already moved u1 to that role; a cashier row
        // would have no effect on u1.
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rcz', 'ph', 'manager', 'print_z', 1, 'x')"});
        settleUntil([&] { return can(Permission::printZ); });
    }
    // Drives the page's holder without any widget, so the print can only come from the seal and
    // not from a button.
    EodPageHolder holder(*m_container);
    Printing& printing = m_container->read(printingProvider);
    int sent = 0;
    // Counts the changes that find the printer state at sending. Comparing with exactly one
    // catches a repeated print as well as a missing one.
    QObject::connect(&printing, &StateHolderBase::changed, &printing, [&] {
        sent += std::holds_alternative<PrintSending>(printing.state()) ? 1 : 0;
    });
    if (c.printer) {
        // The device's printer, as the settings card stored it.
        sql(
            {"INSERT INTO device_state (id, value, updated_at) VALUES "
             "('printer_kind', 'file', 'x'), ('printer_target', 'eod-seal-z.bin', 'x')"});
        // The stored rows reach the config provider with a delay. Sealing before it is configured
        // would look like the case without a printer.
        settleUntil([&] {
            const auto live = m_container->read(printerConfigProvider);
            return live.valueOrNull() && live.valueOrNull()->isConfigured();
        });
    }
    // Entries wait for the body mode, which needs the live report to have loaded.
    settleUntil([&] { return holder.state().mode == EodPageView::Mode::body; });
    // The count matches the 62,000 balance, so no reason is needed. The float is an explicit zero
    // because a blank one would keep the close disabled.
    holder.setCounted(QStringLiteral("62000"));
    holder.setCarry(QStringLiteral("0"));
    holder.setStep(3);
    ASSERT_TRUE(holder.state().closeEnabled);
    testing::await(holder.seal());
    settleUntil([&] { return closures().size() == 1; });
    // Lets work that follows the seal finish, so a print that should not happen would still be
    // counted.
    settle();
    EXPECT_EQ(sent, c.printed ? 1 : 0);
    if (c.printed) {
        const auto* done = std::get_if<PrintDone>(&printing.state());
        ASSERT_TRUE(done);
        EXPECT_TRUE(done->result.ok) << done->result.error.value_or(QString()).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EodSealPrintTest,
    ::testing::Values(EodSealPrintCase{"printer_and_right", true, true, true},
                      EodSealPrintCase{"printer_without_right", true, false, false},
                      EodSealPrintCase{"right_without_printer", false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velora
