// The cash sessions page over a till with history: the table and the card at
// each width, the phone detail view, the banner and its drawer, the header's
// actions and the keyboard.

#include "features/shifts/presentation/sessions_page.h"
#include "data/shifts/sessions_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_mobile_view.h"
#include "kit/page/page_table.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "shift_fixture.h"
#include "support/rows.h"

#include <QKeyEvent>

#include <map>

namespace velora {
namespace {

// Drives the real sessions page in a window over rows written straight into the till's tables,
// then checks what a person would see. A test seeds shifts, cash rows and invoices with the static
// row builders, calls openPage, and waits with settleUntil until the expected rows arrive. After
// that it finds widgets by object name, presses them and reads their text. The seeding comes
// before the page in each test, and the lookups count just visible widgets, so a null result means
// that the thing is not shown.
class SessionsPageTest : public testing::ShiftFixture {
protected:
    // A null closedAt makes the shift open and leaves out both who closed it and when; otherwise
    // the opener is also the closer. The id ends up inside the shift number, so terminal "t2" with
    // id "41" gives "SHF-t2-000041", the text the tests later look for in the table.
    static std::string session(const char* id, const char* terminal, const char* by,
                               const char* date, const char* openedAt, const char* closedAt,
                               std::optional<std::int64_t> counted = std::nullopt) {
        // The counted cash goes in as an extra column when there is a count, so a shift nobody
        // counted differs from one counted at 0.
        testing::RowCells more;
        if (counted)
            more["counted_cash_iqd"] = std::to_string(*counted);
        return testing::shift(
            {.id = id,
             .terminal_id = terminal,
             .shift_no = std::string("SHF-") + terminal + "-0000" + id,
             .status = closedAt ? "closed" : "open",
             .opened_by = by,
             .opened_at = openedAt,
             .business_date = date,
             .closed_by = closedAt ? std::optional<std::string>(by) : std::nullopt,
             .closed_at = closedAt ? std::optional<std::string>(closedAt) : std::nullopt,
             .more = more});
    }
    // The amount is stored with the sign it is given: a shortage is passed as a negative
    // over_short. The terminal defaults to t2, the one with the history, so rows for this till's
    // own shift must name "t1".
    static std::string cash(const char* shift, const char* type, std::int64_t amount,
                            const char* date, const char* terminal = "t2") {
        return testing::insertRow("cash_ledger", {{"shift_id", shift},
                                                  {"terminal_id", terminal},
                                                  {"entry_type", type},
                                                  {"amount_iqd", std::to_string(amount)},
                                                  {"business_date", date},
                                                  {"created_by", "u1"}});
    }
    // Adds to a session's invoices without any money. The cash a session took comes from its
    // cash() rows, so the two are seeded separately.
    static std::string sale(const char* shift, const char* date) {
        return testing::insertRow("invoices", {{"doc_type", "sale"},
                                               {"status", "posted"},
                                               {"shift_id", shift},
                                               {"business_date", date}});
    }

    // Four past sessions of another terminal: a shortage, an excess, one
    // never counted (by someone not on this till) and one that matched.
    void seedHistory() {
        // Each count agrees with its cash rows. Session 41 holds 35,000 + 120,000 - 5,000 =
        // 150,000 and session 42 holds 60,000 + 2,000 = 62,000. Session 44 took 30,000 and counted
        // 30,000, so it has no over_short row. Changing one of these amounts means changing the
        // count beside it and the totals expected in the tests.
        sql({session("41", "t2", "u2", "2026-03-09", "2026-03-09T05:00:00.000Z",
                     "2026-03-09T13:00:00.000Z", 150000),
             cash("41", "opening_float", 35000, "2026-03-09"),
             cash("41", "sale_cash_in", 120000, "2026-03-09"),
             cash("41", "over_short", -5000, "2026-03-09"), sale("41", "2026-03-09"),
             sale("41", "2026-03-09"),
             session("42", "t2", "u1", "2026-03-09", "2026-03-09T13:00:00.000Z",
                     "2026-03-09T20:00:00.000Z", 62000),
             cash("42", "sale_cash_in", 60000, "2026-03-09"),
             cash("42", "over_short", 2000, "2026-03-09"), sale("42", "2026-03-09"),
             session("43", "t2", "ghost", "2026-03-08", "2026-03-08T05:00:00.000Z",
                     "2026-03-08T12:00:00.000Z"),
             cash("43", "sale_cash_in", 45000, "2026-03-08"),
             session("44", "t2", "u1", "2026-03-08", "2026-03-08T12:00:00.000Z",
                     "2026-03-08T20:00:00.000Z", 30000),
             cash("44", "sale_cash_in", 30000, "2026-03-08")});
    }

    // The first call makes the window and later calls resize it, so one test can go through
    // several widths. The page itself is built anew each time and replaces the one before, so
    // widget pointers taken from an earlier page must not be used after this.
    void openPage(int width, int height) {
        if (!m_window)
            window(width, height);
        else
            m_window->resize(width, height);
        // The window takes the scope as its central widget and the scope takes the page, so the
        // fixture deletes neither.
        auto* scope = new PosLayoutScope;
        m_page = new SessionsPage(*m_container);
        scope->setChild(m_page);
        m_window->setCentralWidget(scope);
        settle();
    }
    // Returns the first visible match, or null. A widget that exists but is hidden, itself or
    // through a parent, is passed over. That lets the tests check that something is not shown, and
    // keeps a hidden twin with the same name from being read by mistake.
    template <class W = QWidget>
    W* find(const char* name) const {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // The named widget is the PageTable around the view; the tests need the inner view for its
    // model, cells and focus. Null when no table is shown.
    PageTableView* table() {
        auto* t = find<PageTable>("sessionsTable");
        return t ? t->view() : nullptr;
    }
    // A missing table and an empty one both give 0, so a wait on a row count can start before the
    // table is there.
    int rows() {
        auto* view = table();
        return view ? view->model()->rowCount() : 0;
    }
    // Looks for the shift number in the text of column 0. Gives -1 when the number is not listed,
    // and also when no table is shown.
    int rowOf(const char* shiftNo) {
        auto* view = table();
        for (int r = 0; view && r < view->model()->rowCount(); ++r) {
            if (view->model()->index(r, 0).data().toString() == QString::fromLatin1(shiftNo))
                return r;
        }
        return -1;
    }
    // A failed assertion here leaves this helper but not the test that called it, so the test goes
    // on and its own checks fail next.
    void press(const char* shiftNo) {
        const int r = rowOf(shiftNo);
        ASSERT_GE(r, 0) << shiftNo;
        // cellRect is in the viewport's coordinates, and the viewport is what receives an item
        // view's mouse events, so the click is sent there and not to the view.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                          table()->cellRect(r, 1).center());
        settle();
    }
    // Reads the value the card was given, not what it painted, with the direction marks taken out.
    // An empty string means that the card is not shown.
    QString stat(const char* name) {
        auto* card = find<StatCard>(name);
        return card ? plain(card->options().value) : QString();
    }
    QString text(const char* name) {
        auto* block = find<TextBlock>(name);
        return block ? block->text() : QString();
    }
    // The text without its direction isolates and word joiners.
    QString plainText(const char* name) { return plain(text(name)); }
    // The minus sign U+2212 is not among the marks removed, so expected texts for negative figures
    // must still contain it.
    static QString plain(QString t) {
        for (const QChar mark :
             {QChar(0x2060), QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
            t.remove(mark);
        return t;
    }
    // The banner's figures share one object name and are told apart by their figureLabel property.
    // The text comes back as it stands, marks included, and empty when no visible figure has that
    // label.
    QString bannerFigure(const QString& label) {
        for (auto* block : m_window->findChildren<TextBlock*>("sessionsBannerFigure")) {
            if (block->isVisible() && block->property("figureLabel").toString() == label)
                return block->text();
        }
        return {};
    }
    // Empty when no card is shown, so a comparison with a shift number fails instead of crashing.
    QString detailTitle() {
        auto* card = find<QWidget>("sessionsDetail");
        if (!card)
            return {};
        auto* bar = card->findChild<PageCardTitleBar*>();
        return bar ? bar->shownTitle() : QString();
    }
    // Asks the model's own selected role, which marks the chosen session. That is separate from
    // the view's current index, which follows the keyboard. The table must be shown when this is
    // called.
    bool rowSelected(int row) {
        return table()->model()->index(row, 0).data(page_table_role::selected).toBool();
    }
    Destination destination() { return m_container->read(activeDestinationProvider).state(); }
    void pressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    // The page made by the latest openPage. The widget tree owns it, so it is not deleted here.
    SessionsPage* m_page = nullptr;
};

TEST_F(SessionsPageTest, DesktopListsEverySessionWithItsCardBesideTheTable) {
    seedTill();
    seedHistory();
    openShift(100000);
    sql({cash("x", "sale_cash_in", 0, "2026-03-10")});  // another shift's row: no effect
    openPage(1366, 1100);
    // Four sessions from the history and the one just opened on this till.
    settleUntil([&] { return rows() == 5; });
    ASSERT_EQ(rows(), 5);

    EXPECT_EQ(stat("sessionsStatCount"), QStringLiteral("5"));
    // (0 + 120,000 + 60,000 + 45,000 + 30,000) / 5.
    EXPECT_EQ(stat("sessionsStatAverage"), QStringLiteral("51,000"));
    // Sessions 41 and 42 were off. Session 43 was never counted, which is not a difference, and 44
    // matched. The net below is -5,000 + 2,000 = -3,000.
    EXPECT_EQ(stat("sessionsStatUnmatched"), QStringLiteral("2"));
    EXPECT_EQ(stat("sessionsStatNet"), QStringLiteral("\u22123,000"));

    // The open session is this terminal's, so the move is offered.
    EXPECT_TRUE(text("sessionsBannerTitle").startsWith(QStringLiteral("جلسة مفتوحة — ")));
    // The float carried from the unsealed day before, which is all the drawer holds.
    EXPECT_EQ(bannerFigure(QStringLiteral("رصيد الافتتاح")), QStringLiteral("212,000"));
    // Both figures equal the cash rows of 2026-03-09 added up: 35,000 + 120,000 - 5,000 + 60,000 +
    // 2,000 = 212,000. The 75,000 taken on 2026-03-08 is not in it, nor does the 100,000 passed to
    // openShift show here.
    EXPECT_EQ(bannerFigure(QStringLiteral("الموجود في الدرج الآن")), QStringLiteral("212,000"));
    auto* move = find<PageButton>("sessionsMoveCash");
    ASSERT_TRUE(move);
    EXPECT_TRUE(move->isEnabledButton());
    // The export opens the report dialog of the sessions.
    std::vector<std::pair<ReportKind, QString>> asked;
    // Put in place of the real dialog, so the press is recorded and no dialog waits for an answer.
    setReportExportOpener([&asked](QWidget*, ProviderContainer&, ReportKind kind,
                                   const QString& title,
                                   BestsellerMetric) { asked.emplace_back(kind, title); });
    auto* exportLog = find<PageButton>("sessionsExport");
    ASSERT_TRUE(exportLog);
    EXPECT_TRUE(exportLog->toolTip().isEmpty());
    exportLog->activate();
    // The opener outlives this test while the lambda refers to a local vector, so it is taken out
    // as soon as the press is done.
    setReportExportOpener(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().first, ReportKind::sessions);
    EXPECT_EQ(asked.front().second, QStringLiteral("تصدير الجلسات النقدية"));

    // Before any press the card shows the first session and no row is lit.
    EXPECT_TRUE(detailTitle().startsWith(QStringLiteral("SHF-T1")));
    for (int r = 0; r < rows(); ++r)
        EXPECT_FALSE(rowSelected(r));
    press("SHF-t2-000041");
    EXPECT_EQ(detailTitle(), QStringLiteral("SHF-t2-000041"));
    EXPECT_TRUE(rowSelected(rowOf("SHF-t2-000041")));
    EXPECT_EQ(text("sessionsVerdict"), QStringLiteral("نقص 5,000"));
    // Beside the table, 322 wide.
    auto* card = find<QWidget>("sessionsDetail");
    auto* tableWidget = find<PageTable>("sessionsTable");
    ASSERT_TRUE(card && tableWidget);
    EXPECT_EQ(card->width(), 322);
    // mapTo turns both corners into window coordinates, so they can be compared whatever their
    // parents are. The smaller x puts the card to the left of the table, which comes after it when
    // read from right to left.
    EXPECT_LT(card->mapTo(m_window.get(), QPoint(0, 0)).x(),
              tableWidget->mapTo(m_window.get(), QPoint(0, 0)).x());
    snapshot(QStringLiteral("sessions-desktop.png"));

    // The filter leaves the chosen session's card in place.
    find<PageTabs>("sessionsFilter")->tab(static_cast<int>(SessionsFilter::offBy))->activate();
    settle();
    // Sessions 41 and 42. The open, the uncounted and the matched ones are left out.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(detailTitle(), QStringLiteral("SHF-t2-000041"));
    // The filter's enum value serves as the tab's index, so the tabs must stand in the order of
    // the enum.
    find<PageTabs>("sessionsFilter")->tab(static_cast<int>(SessionsFilter::open))->activate();
    settle();
    EXPECT_EQ(rows(), 1);
    // Session 41 is closed and so not in this list, yet its card stays.
    EXPECT_EQ(detailTitle(), QStringLiteral("SHF-t2-000041"));

    // A tablet puts the card under the table.
    m_window->resize(1024, 1400);
    settle();
    // Looked up again, because a new width may rebuild the card and leave the earlier pointer
    // dangling.
    card = find<QWidget>("sessionsDetail");
    ASSERT_TRUE(card);
    EXPECT_GT(card->mapTo(m_window.get(), QPoint(0, 0)).y(),
              find<PageTable>("sessionsTable")->mapTo(m_window.get(), QPoint(0, 0)).y());
    snapshot(QStringLiteral("sessions-tablet.png"));
}

// A shift opened with 35,000, which took 120,000 in cash sales and was
// handed over with 150,000 counted: its card opens on the float it booked,
// moves the 155,000 the drawer should hold and leaves the count's shortage
// to the verdict, at every width.
TEST_F(SessionsPageTest, AHandedOverShiftShowsItsFloatMovementAndShortage) {
    seedTill();
    openShift(35000);
    // The shift was opened through the app, so its id and business date are read back for the cash
    // row to land on that very shift and day.
    const auto shiftId = value("SELECT id FROM shifts WHERE status = 'open'");
    const auto date = value("SELECT business_date FROM shifts WHERE status = 'open'");
    // std::get on a variant that holds something else throws, so a missing shift is stopped here
    // with a readable failure.
    ASSERT_TRUE(std::holds_alternative<QString>(shiftId));
    // The temporary strings live until the whole statement ends, so the c_str pointers are still
    // good while the row is built and written.
    sql({cash(std::get<QString>(shiftId).toStdString().c_str(), "sale_cash_in", 120000,
              std::get<QString>(date).toStdString().c_str(), "t1")});
    ASSERT_TRUE(await(action().close(150000, std::nullopt)));
    // The drawer should hold 35,000 + 120,000 = 155,000 and 150,000 was counted, so closing must
    // have booked -5,000. The query selects the amount, so the helper's result is that amount and
    // not a number of rows.
    ASSERT_EQ(count("SELECT amount_iqd FROM cash_ledger WHERE entry_type = 'over_short'"), -5000);
    // Card beside the table, card under it, and the phone's detail view, all over the same stored
    // shift.
    for (const auto& [width, height] :
         {std::pair{1366, 768}, std::pair{1024, 1100}, std::pair{390, 844}}) {
        SCOPED_TRACE(width);
        openPage(width, height);
        settleUntil([&] { return rows() == 1; });
        ASSERT_EQ(rows(), 1);
        // The app gave this shift its number, so it is read from the table and not written out
        // here.
        const QString shiftNo = table()->model()->index(0, 0).data().toString();
        press(shiftNo.toLatin1().constData());
        std::map<QString, QString> lines;
        std::map<QString, TextBlock*> blocks;
        // The cash lines share one object name, so they are gathered by label. The plain text is
        // kept for comparing, and the block itself for checks on its raw text and colour.
        for (auto* block : m_window->findChildren<TextBlock*>("sessionsCashValue")) {
            if (block->isVisible()) {
                lines[block->property("cashLabel").toString()] = plain(block->text());
                blocks[block->property("cashLabel").toString()] = block;
            }
        }
        EXPECT_EQ(lines[QStringLiteral("رصيد الافتتاح")], QStringLiteral("35,000"));
        // Nothing taken from customers and nothing paid out: each reads 0,
        // with no sign and in the plain ink.
        for (const QString& label :
             {QStringLiteral("قبض من عملاء"), QStringLiteral("دفع ومصاريف")}) {
            // The map's brackets add a null entry for a label that was not found, so the pointer
            // is tested before it is used.
            ASSERT_TRUE(blocks[label]) << label.toStdString();
            EXPECT_EQ(blocks[label]->text(), QStringLiteral("\u20660\u2069"))
                << label.toStdString();
            EXPECT_EQ(blocks[label]->style().color, Roles::ink.base) << label.toStdString();
        }
        // The net of the differences reads its minus sign before its digits.
        EXPECT_EQ(stat("sessionsStatNet"), QStringLiteral("\u22125,000"));
        EXPECT_EQ(lines[QStringLiteral("مبيعات نقدية")], QStringLiteral("120,000"));
        EXPECT_EQ(lines[QStringLiteral("حركة هذه الجلسة")], QStringLiteral("155,000"));
        EXPECT_EQ(lines[QStringLiteral("النقد المعدود")], QStringLiteral("150,000"));
        // count() is used because brackets would add the missing label to the map.
        EXPECT_EQ(lines.count(QStringLiteral("فرق العدّ عند التسليم")), 0u)
            << "the count's correction is no movement of cash";
        EXPECT_EQ(plainText("sessionsVerdict"), QStringLiteral("نقص 5,000"));
        snapshot(QStringLiteral("sessions-handed-over-%1.png").arg(width));
        // The narrow width opens the detail as a view over the page. It is closed through the
        // keyboard before the loop moves on; at the wider sizes there is nothing to close.
        if (auto* phone = find<PageMobileView>("sessionsPhoneDetail")) {
            pressKey(phone->backButton(), Qt::Key_Escape);
            settleUntil([&] { return !find<PageMobileView>("sessionsPhoneDetail"); });
        }
    }
}

TEST_F(SessionsPageTest, PhoneOpensTheDetailOverThePageAndBackKeepsTheSelection) {
    seedTill();
    seedHistory();
    openPage(390, 844);
    settleUntil([&] { return rows() == 4; });
    // Before a press the phone shows the list alone, while the wide page has a card from the
    // start.
    EXPECT_FALSE(find<QWidget>("sessionsDetail"));
    snapshot(QStringLiteral("sessions-phone.png"));

    press("SHF-t2-000042");
    auto* phone = find<PageMobileView>("sessionsPhoneDetail");
    ASSERT_TRUE(phone);
    EXPECT_EQ(text("pageMobileTitle"), QStringLiteral("SHF-t2-000042"));
    // The subtitle is the name of u1, who opened session 42.
    EXPECT_EQ(text("pageMobileSubtitle"), QStringLiteral("سارة الكاتب"));
    EXPECT_EQ(text("sessionsVerdict"), QStringLiteral("زيادة 2,000"));
    snapshot(QStringLiteral("sessions-phone-detail.png"));

    // The keyboard is in the view; Escape goes back.
    ASSERT_TRUE(phone->backButton()->hasFocus());
    pressKey(phone->backButton(), Qt::Key_Escape);
    // The lookup is repeated by name because the view's pointer may no longer be valid once Escape
    // is handled.
    settleUntil([&] { return !find<PageMobileView>("sessionsPhoneDetail"); });
    EXPECT_FALSE(find<PageMobileView>("sessionsPhoneDetail"));
    // The row number found in the table is used as an index into the state's rows, so both must be
    // in the same order. The table must be visible again for rowOf to find it, hence the wait
    // above.
    EXPECT_TRUE(m_page->holder().state().rows[rowOf("SHF-t2-000042")].selected);
    EXPECT_FALSE(m_page->holder().state().phoneDetailOpen);
}

// The banner's drawer is the open session's day, not today's; the cash move
// books on this terminal's shift, so another terminal's open session does
// not offer it.
TEST_F(SessionsPageTest, TheBannerReadsItsOwnDayAndTheMoveFollowsThisTerminalsShift) {
    seedTill();
    // The two days hold different sums on purpose: 40,000 on the open session's day and 70,000 on
    // the next. A banner that read the wrong day would show 70,000.
    sql({session("50", "t1", "u1", "2026-03-09", "2026-03-09T07:00:00.000Z", nullptr),
         cash("50", "opening_float", 40000, "2026-03-09", "t1"),
         session("51", "t2", "u2", "2026-03-10", "2026-03-10T05:00:00.000Z",
                 "2026-03-10T06:00:00.000Z"),
         cash("51", "sale_cash_in", 70000, "2026-03-10")});
    openPage(1366, 900);
    // The drawer's figure reads 0 until its balance arrives, so neither an empty text nor a 0 ends
    // the wait.
    settleUntil([&] {
        return !bannerFigure(QStringLiteral("الموجود في الدرج الآن")).isEmpty() &&
               bannerFigure(QStringLiteral("الموجود في الدرج الآن")) != "0";
    });
    EXPECT_EQ(bannerFigure(QStringLiteral("الموجود في الدرج الآن")), QStringLiteral("40,000"));
    // Waited for apart from the drawer, as the button depends on this terminal's shift and not on
    // the balance.
    settleUntil([&] { return find<PageButton>("sessionsMoveCash") != nullptr; });
    EXPECT_TRUE(find<PageButton>("sessionsMoveCash"));

    // This terminal's shift is handed over elsewhere; another's stays open.
    sql(
        {"UPDATE shifts SET status = 'closed', closed_at = '2026-03-10T08:00:00.000Z' "
         "WHERE id = '50'",
         session("52", "t2", "u2", "2026-03-10", "2026-03-10T07:30:00.000Z", nullptr)});
    // The page is not opened again, so it has to pick up both changes by itself. The button, the
    // title and the balance may change one after another, so the wait asks for all three at once.
    settleUntil([&] {
        return !find<PageButton>("sessionsMoveCash") &&
               plainText("sessionsBannerTitle").contains(QStringLiteral("SHF-t2-000052")) &&
               bannerFigure(QStringLiteral("الموجود في الدرج الآن")) == QStringLiteral("70,000");
    });
    EXPECT_FALSE(find<PageButton>("sessionsMoveCash"));
    EXPECT_TRUE(plainText("sessionsBannerTitle").contains(QStringLiteral("SHF-t2-000052")));
    // Session 52 has booked no cash. The 70,000 is what session 51 took on the same day, which
    // shows that the drawer belongs to the day and not to the session.
    EXPECT_EQ(bannerFigure(QStringLiteral("الموجود في الدرج الآن")), QStringLiteral("70,000"));
}

TEST_F(SessionsPageTest, KeyboardReachesTheTableAndTheWaysOut) {
    seedTill();
    seedHistory();
    openShift(100000);
    openPage(1366, 900);
    settleUntil([&] { return rows() == 5; });
    auto* view = table();
    view->setFocus();
    settle();
    ASSERT_TRUE(view->hasFocus());
    // Down moves the current row and Return chooses it. The row is then read from the view, so the
    // test does not depend on where the first Down lands.
    pressKey(view, Qt::Key_Down);
    pressKey(view, Qt::Key_Return);
    const int row = view->currentIndex().row();
    ASSERT_GE(row, 0);
    EXPECT_TRUE(rowSelected(row));
    EXPECT_EQ(detailTitle(), view->model()->index(row, 0).data().toString());

    // Tab walks on from the table to the card's button.
    pressKey(view, Qt::Key_Tab);
    auto* receipts = find<PageButton>("sessionsReceipts");
    ASSERT_TRUE(receipts);
    EXPECT_TRUE(receipts->hasFocus());
    pressKey(receipts, Qt::Key_Return);
    // Pressing the button changes the active destination. The page sits directly in the test's
    // window and stays there, so its close-day button can be tried next.
    EXPECT_EQ(destination(), Destination::receipts);

    auto* close = find<PageButton>("sessionsCloseDay");
    ASSERT_TRUE(close);
    close->activate();
    // Read straight after activate with no settling, so the destination must change during the
    // press itself.
    EXPECT_EQ(destination(), Destination::endOfDay);
}

TEST_F(SessionsPageTest, WithoutSessionsThePageSaysSo) {
    seedTill();
    openPage(1366, 900);
    settleUntil([&] { return find<PageEmpty>("sessionsEmpty") != nullptr; });
    auto* empty = find<PageEmpty>("sessionsEmpty");
    ASSERT_TRUE(empty);
    // The message is spread over several text blocks, so they are collected first and looked up
    // whatever their order.
    QStringList texts;
    for (auto* block : empty->findChildren<TextBlock*>())
        texts << block->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("لا توجد جلسات")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ستظهر هنا كل جلسة يُفتح فيها الصندوق")));
    EXPECT_FALSE(find<PageTable>("sessionsTable"));
    EXPECT_FALSE(find<QWidget>("sessionsBanner"));
    // The stat cards stay when there are no sessions, and a net of nothing shows a bare 0.
    EXPECT_EQ(stat("sessionsStatNet"), QStringLiteral("0"));
    // No shift here: no cash move; the export stays.
    EXPECT_FALSE(find<PageButton>("sessionsMoveCash"));
    EXPECT_TRUE(find<PageButton>("sessionsExport"));
    snapshot(QStringLiteral("sessions-empty.png"));
}

}  // namespace
}  // namespace velora
