// The stock count page on screen: a count started, scanned, typed and posted
// by keyboard, the rights and the gate, the scans, and the post dialog's
// tally; found by object name.

#include "features/inventory/presentation/stocktake_page.h"
#include "features/inventory/presentation/stocktake_parts.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/stocktake_providers.h"
#include "domain/staff/permission.h"
#include "kit/input/commit_line_edit.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace velora::testing {
namespace {

// Fixture for the tests below: it seeds one pharmacy with an open shift and three batches, then
// offers helpers that drive the page as a cashier would (keys, focus, scans) and check the result
// in the page's view and in the database. The usual order is grantCount, waitForGate, showPage,
// startCount, because startCount reads an open gate and waits on m_page.
class StocktakePageTest : public ScreenFixture {
protected:
    StocktakePageTest() : ScreenFixture(QStringLiteral("inventory")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The base SetUp runs first, since sql() needs what it prepares. The seed holds what the
    // posting gate waits for, a signed-in profile, a terminal and an open shift, but grants only
    // 'sell'. The right to count is left out so that each test adds it itself.
    void SetUp() override {
        ScreenFixture::SetUp();
        sql(
            {"INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
             "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
             "updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', 'manager', 1, 'x', 'x')",
             "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
             "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
             "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
             "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
             "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp1', 'ph', 'manager', 'sell', 1, 'x')",
             "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
             "('cat1', 'ph', 'مسكنات', 'x', 'x')",
             shift({.id = "s1",
                    .pharmacy_id = "ph",
                    .terminal_id = "t1",
                    .shift_no = "SHF-1",
                    .status = "open",
                    .opened_by = "u1",
                    .opened_at = "2026-03-10T06:00:00.000Z",
                    .business_date = "2026-03-10",
                    .more = {{"created_at", "x"}, {"updated_at", "x"}}})});
        // Amoxil: 3 strips of 10, two batches; Panadol: single pieces.
        product("p1", "Amoxil 500", 30, 10);
        // One unit per pack and per strip means that a typed number is already pieces: 6 typed is
        // 6 counted. For Amoxil, with 10 to a strip, the same box takes strips.
        product("p2", "Panadol", 1, 1);
        batch("b1", "p1", "A-100", 100, 25);
        batch("b2", "p1", "B-200", 100, 30);
        batch("b3", "p2", "P-300", 250, 7);
        sql({insertRow("product_barcodes", {{"id", "bc1"},
                                            {"pharmacy_id", "ph"},
                                            {"product_id", "p1"},
                                            {"barcode", "6221000000017"}})});
    }

    // Kept apart from SetUp, and under its own id 'rp2', so a test can delete that one row later
    // and take the right away while a count is open.
    void grantCount() {
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp2', 'ph', 'manager', 'count_stock', 1, 'x')"});
    }

    // The two strings go into one arg() call and the numbers follow in marker order, so %3 is
    // units per pack and %4 is units per strip. The text is pasted into the SQL unescaped, so a
    // name must not hold a quote.
    void product(const char* id, const char* name, int perPack, int perStrip) {
        sql({QStringLiteral(
                 "INSERT INTO products (id, pharmacy_id, name, category_id, dosage_form, "
                 "units_per_pack, units_per_strip, created_at, updated_at) VALUES "
                 "('%1', 'ph', '%2', 'cat1', 'tablet', %3, %4, 'x', 'x')")
                 .arg(QLatin1String(id), QLatin1String(name))
                 .arg(perPack)
                 .arg(perStrip)
                 .toStdString()});
    }
    // Writes the batch and its stock together: the on-hand quantity lives in a stock_snapshots row
    // for warehouse 'w1', in base units. With 25 on hand, Amoxil's A-100 is 2 strips and 5 loose
    // pieces. The product has to be named by an id that product() has used.
    void batch(const char* id, const char* productId, const char* number, int cost, int onHand) {
        sql({QStringLiteral("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, "
                            "expiry_date, unit_cost_iqd, received_at, is_quarantined, created_at, "
                            "updated_at) VALUES ('%1', 'ph', '%2', '%3', '2027-06-01', %4, "
                            "'2026-01-05T08:00:00.000Z', 0, 'x', 'x')")
                 .arg(QLatin1String(id), QLatin1String(productId), QLatin1String(number))
                 .arg(cost)
                 .toStdString(),
             QStringLiteral("INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, "
                            "product_id, as_of, qty_base_units, created_at) VALUES ('sn-%1', "
                            "'ph', 'w1', '%1', '%2', '2026-03-10T05:00:00.000Z', %3, 'x')")
                 .arg(QLatin1String(id), QLatin1String(productId))
                 .arg(onHand)
                 .toStdString()});
    }

    // `batches` more batches, two to a product, in strips of 10 with 40 on hand.
    void manyBatches(int batches) {
        // Rounds up, so 2,997 batches get 1,499 products. The modulo below deals the batches out
        // in rounds: batches 1 and 1,500 both go to m0001, and m1499 ends with just one. Pass at
        // least 1, as the recursion emits its first row before it tests the limit.
        const int products = (batches + 1) / 2;
        // The %04d meant for SQL's printf also looks like marker 4 to QString::arg. It survives
        // because arg() fills the lowest marker first and no more values are passed than %1 and %2
        // take; an extra arg() call would overwrite it.
        sql({QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO products (id, pharmacy_id, name, category_id, dosage_form, "
                 "units_per_pack, units_per_strip, created_at, updated_at) SELECT printf('m%04d', "
                 "i), 'ph', 'دواء ' || i, 'cat1', 'tablet', 30, 10, 'x', 'x' FROM n")
                 .arg(products)
                 .toStdString(),
             QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
                 "received_at, unit_cost_iqd, is_quarantined, created_at, updated_at) SELECT "
                 "printf('mb%04d', i), 'ph', printf('m%04d', (i - 1) % %2 + 1), 'L' || i, "
                 "date('2027-01-01', (i % 700) || ' days'), '2026-01-01T08:00:00.000Z', 500, 0, "
                 "'x', 'x' FROM n")
                 .arg(batches)
                 .arg(products)
                 .toStdString(),
             "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, "
             "as_of, qty_base_units, created_at) SELECT 's' || id, 'ph', 'w1', id, product_id, "
             "'2026-03-10T05:00:00.000Z', 40, 'x' FROM batches WHERE id LIKE 'mb%'"});
    }

    // The gate provider yields a variant, and holding a PostingContext is what counts as open.
    // Helpers that call std::get on it throw std::bad_variant_access when it holds anything else,
    // so they belong after waitForGate.
    bool gateOpen() {
        return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider));
    }
    // Waits until the gate is open and the right to count reads as `may`, because both settle some
    // time after the rows are written. The ASSERT returns from this helper alone; the calling test
    // goes on after a failure here.
    void waitForGate(bool may) {
        keep(postingGateProvider);
        keep(canProvider(Permission::countStock));
        settleUntil([&] {
            return gateOpen() && m_container->read(canProvider(Permission::countStock)) == may;
        });
        ASSERT_TRUE(gateOpen());
    }

    // Builds the page inside the layers it is laid out by: display scale outermost, then layout
    // scope, then the page. `percent` is the display scale. Returns once the stage has left
    // loading, which may be noCount or, if the database already holds an open count, counting.
    StocktakePage* showPage(int width = 1366, int height = 768, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        m_page = new StocktakePage(*m_container);
        scope->setChild(m_page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        settleUntil(
            [&] { return m_page->holder().state().stage != StocktakeView::Stage::loading; });
        settle();
        return m_page;
    }

    // Finds a widget by object name, skipping ones that exist but are hidden, so a null result
    // means "not on screen" and tests use it for both presence and absence. A widget scrolled out
    // of view still counts as visible to Qt.
    template <class W = QWidget>
    W* shown(const char* name) const {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    const StocktakeView& view() const { return m_page->holder().state(); }
    bool counting() const { return view().stage == StocktakeView::Stage::counting; }

    // Opens a count on the whole warehouse through the repository.
    void startCount() {
        auto repository = m_container->read(stocktakeRepositoryProvider);
        await(repository->start(std::get<PostingContext>(m_container->read(postingGateProvider))));
        settleUntil([&] { return counting() && !view().linesLoading; });
        settle();
    }
    // Records a count without touching the page's boxes. `pieces` is in base units, not strips, so
    // 25 here equals typing 2 into the box for A-100. Tests that then read the result under an
    // unchanged search invalidate the lines provider themselves.
    void countThrough(const QString& batch, std::int64_t pieces) {
        auto repository = m_container->read(stocktakeRepositoryProvider);
        await(repository->count(batch, view().countId, pieces,
                                std::get<PostingContext>(m_container->read(postingGateProvider))));
    }

    // Looks the box up by batch through the row that shows it now. Rows outside the view may have
    // no widget in a long list, so a null result can mean "not scrolled to" as well as "not
    // listed".
    CommitLineEdit* boxOf(const QString& batch) {
        for (auto* row : m_window->findChildren<StocktakeLineRow*>()) {
            if (row->batchId() == batch && row->isVisible())
                return row->box()->edit();
        }
        return nullptr;
    }
    // The batch whose count box holds the focus.
    QString focusedBatch() const {
        // Climbs from the focused widget to the row around it, since the focus sits on the edit
        // inside the row and not on the row. Gives an empty string when the focus is outside the
        // list.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (auto* row = qobject_cast<StocktakeLineRow*>(w))
                return row->batchId();
        }
        return {};
    }
    // Reads the loaded rows only, so nullopt means either that the batch is uncounted or that the
    // current search or filter leaves it out. Waits that compare it with a number are safe from
    // both, as nullopt equals no number.
    std::optional<std::int64_t> counted(const QString& batch) {
        for (const StocktakeRowView& r : view().rows) {
            if (r.batchId == batch)
                return r.line.countedPieces;
        }
        return std::nullopt;
    }
    std::int64_t dbCount(const char* sql) { return count(sql); }

    // Proves that a widget can be reached by Tab and not merely focused by code. The limit of 60
    // presses ends the loop if the focus never arrives, and with nothing focused the key goes to
    // the target's window.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0; i < 60 && !target->hasFocus(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // Publishes a scan through the provider instead of typing it, which is how the page learns of
    // one. `batchCode` stands for a batch read from the code itself; without it the page has to
    // choose among the batches that match the query.
    void scan(const QString& query, std::optional<QString> batchCode = std::nullopt) {
        m_container->read(inventoryScanProvider).set(query, batchCode, QStringList{});
        settle();
    }
    // An empty string means that no strip is on screen, so tests can wait for a message by waiting
    // for text.
    QString stripText() {
        auto* text = shown<TextBlock>("stocktakeStripText");
        return text ? text->text() : QString();
    }

    // Not owned here: the page is destroyed with the window, so after m_window.reset() this
    // pointer is stale until showPage sets it again.
    StocktakePage* m_page = nullptr;
};

TEST_F(StocktakePageTest, AWholeCountByKeyboardFromStartToPost) {
    grantCount();
    waitForGate(true);
    showPage();
    ASSERT_NE(shown("stocktakeRegister"), nullptr);
    ASSERT_NE(shown("stocktakePastEmpty"), nullptr);
    snapshot(QStringLiteral("stocktake-register-1366.png"));

    // Ctrl+N opens the start dialog; Enter starts on the whole warehouse.
    QTest::keyClick(m_page, Qt::Key_N, Qt::ControlModifier);
    settleUntil([&] { return shown("stocktakeStartDialog") != nullptr; });
    ASSERT_NE(shown("stocktakeStartDialog"), nullptr);
    snapshot(QStringLiteral("stocktake-start-dialog.png"));
    // Sent to whatever holds the focus, so this also checks that the dialog opens with the focus
    // where Enter starts the count.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([&] { return counting() && view().rows.size() == 3; });
    ASSERT_TRUE(counting());
    EXPECT_EQ(view().figures[0].value, QStringLiteral("كل المخزن"));
    EXPECT_NE(shown("stocktakeNotice"), nullptr);

    // A scan of Amoxil lands on its first uncounted batch; 2 strips + the loose 5.
    scan(QStringLiteral("6221000000017"));
    settleUntil([&] { return boxOf("b1") && boxOf("b1")->hasFocus(); });
    ASSERT_TRUE(boxOf("b1")->hasFocus());
    EXPECT_EQ(view().search, QStringLiteral("6221000000017"));
    // The box takes strips and the loose remainder of the expected stock is carried along: 25
    // expected is 2 strips and 5 pieces, so typing 2 records 2 × 10 + 5 = 25, an exact match.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([&] { return counted("b1") == 25; });
    EXPECT_EQ(counted("b1"), 25);
    EXPECT_TRUE(boxOf("b1")->hasFocus()) << "Enter keeps the focus in the box";

    // Tab to the next box and count 2 strips: 20 found of 30.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(boxOf("b2")->hasFocus());
    // Types the Arabic-Indic digit for 2, which the box must read like a Latin one.
    // QTest::keyClicks turns characters into Latin-1 and would lose it, hence typeInto. With 30
    // expected there is no loose part, so 2 records 20.
    typeInto(QApplication::focusWidget(), QStringLiteral("٢"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([&] { return counted("b2") == 20; });
    EXPECT_EQ(counted("b2"), 20);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(boxOf("b1")->hasFocus()) << "Shift+Tab walks back in list order";

    // Panadol by search: 6 found of 7.
    scan(QStringLiteral("Panadol"));
    settleUntil([&] { return boxOf("b3") && boxOf("b3")->hasFocus(); });
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([&] { return counted("b3") == 6; });
    // Clearing the search brings all three lines back, which reloads the list under the focused
    // box.
    m_page->holder().setSearch(QString());
    settleUntil([&] { return view().rows.size() == 3 && !view().linesLoading; });
    settle();
    EXPECT_EQ(focusedBatch(), QStringLiteral("b3")) << "the box keeps the focus across the reload";
    snapshot(QStringLiteral("stocktake-counting-1366.png"));
    EXPECT_EQ(view().footer.countedLine, QStringLiteral("عُدّ 3 من 3 مادة"));

    // Ctrl+Enter opens the post dialog; Tab to its confirm button and press it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    settleUntil([&] { return shown("stocktakePostDialog") != nullptr; });
    ASSERT_NE(shown("stocktakePostDialog"), nullptr);
    EXPECT_EQ(shown("stocktakePostUncounted"), nullptr) << "every line counted: no warning";
    // Fewer counted than expected: the value reads with the minus sign
    // before its digits, its "د.ع" after the figure's run and outside it.
    auto* value = shown<ModalKeyValue>("stocktakePostValue");
    ASSERT_TRUE(value);
    const QString shownValue = value->valueText()->text();
    // U+2066 opens a left-to-right isolate and U+2212 is the minus sign; their being adjacent
    // shows the sign is inside the isolate. U+2069 closes it, so the currency that follows belongs
    // to the right-to-left text around it.
    EXPECT_TRUE(shownValue.contains(QStringLiteral("\u2066\u2212"))) << shownValue.toStdString();
    EXPECT_TRUE(shownValue.endsWith(QStringLiteral("\u2069 د.ع"))) << shownValue.toStdString();
    EXPECT_FALSE(value->valueText()->isLtr());
    snapshot(QStringLiteral("stocktake-post-dialog.png"));
    auto* confirm = shown<PosModalButton>("stocktakePostConfirm");
    tabTo(confirm);
    QTest::keyClick(confirm, Qt::Key_Space);
    settleUntil([&] { return view().stage == StocktakeView::Stage::noCount; });
    ASSERT_EQ(view().stage, StocktakeView::Stage::noCount);
    // The strip reports 2 stock adjustments: B-200 went from 30 to 20 and Panadol from 7 to 6,
    // while A-100 matched at 25. The database checks below confirm the same -10, none and -1.
    EXPECT_EQ(stripText(), QStringLiteral("رُحّل الجرد — سُجّلت 2 تسوية مخزون"));
    EXPECT_EQ(view().message->tone, Tone::ok);
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_movements WHERE warehouse_id = 'w1' AND "
                      "movement_type IN ('adjustment_in', 'adjustment_out')"),
              2);
    EXPECT_EQ(dbCount("SELECT sum(qty_delta) FROM stock_movements WHERE batch_id = 'b2'"), -10);
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_movements WHERE batch_id = 'b1'"), 0)
        << "a match moves nothing";
    EXPECT_EQ(dbCount("SELECT sum(qty_delta) FROM stock_movements WHERE batch_id = 'b3'"), -1);
    // The list of past counts can arrive after the stage has changed, so it gets its own wait. The
    // document number carries the terminal code T1 from the seed.
    settleUntil([&] { return view().past.size() == 1; });
    ASSERT_EQ(view().past.size(), 1);
    EXPECT_EQ(view().past[0].docNo, QStringLiteral("CNT-T1-000001"));
    settle();
    snapshot(QStringLiteral("stocktake-register-posted.png"));
}

TEST_F(StocktakePageTest, WithoutTheRightCountsAreEnteredButNotStartedOrPosted) {
    grantCount();
    waitForGate(true);
    showPage();
    startCount();
    // The right is needed to start the count, so it is removed only afterwards. That leaves an
    // open count on screen for someone who may no longer start or post one.
    sql({"DELETE FROM role_permissions WHERE id = 'rp2'"});
    settleUntil([&] { return !m_container->read(canProvider(Permission::countStock)); });
    settle();
    CommitLineEdit* box = boxOf("b3");
    ASSERT_TRUE(box);
    box->setFocus();
    // Entering a count asks for the open gate but not for this right, so the typed 7 is still
    // recorded while the post button stays disabled.
    QTest::keyClicks(box, QStringLiteral("7"));
    QTest::keyClick(box, Qt::Key_Return);
    settleUntil([&] { return counted("b3") == 7; });
    EXPECT_EQ(counted("b3"), 7);
    auto* post = shown<PageButton>("stocktakePost");
    ASSERT_TRUE(post);
    EXPECT_FALSE(post->isEnabledButton());
    EXPECT_FALSE(view().startEnabled);
}

TEST_F(StocktakePageTest, WithTheGateClosedNothingWritesAndTheTallyStays) {
    grantCount();
    waitForGate(true);
    showPage();
    startCount();
    countThrough(QStringLiteral("b1"), 25);
    // The key must match what the page is watching, here this count with an empty search;
    // invalidating another key would leave the page's lines as they were.
    m_container->invalidate(stocktakeLinesProvider({std::nullopt, view().countId, QString()}));
    settleUntil([&] { return counted("b1") == 25; });
    // Closing the shift closes the posting gate. Two waits follow, since the provider changes
    // first and the rows lose `countable` once the page has rebuilt from it.
    sql({"UPDATE shifts SET status = 'closed'"});
    settleUntil([&] { return !gateOpen(); });
    settleUntil([&] { return !view().rows.isEmpty() && !view().rows[0].countable; });
    settle();
    EXPECT_EQ(view().tally.counted, 1) << "the tally still shows";
    EXPECT_EQ(shown("stocktakeRowClear"), nullptr) << "no clear without a posting context";
    CommitLineEdit* box = boxOf("b2");
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("1"));
    // Enter and then leaving the box are the two ways to commit; both are tried and neither may
    // write. The one line left in the database is A-100's, recorded before the shift closed.
    QTest::keyClick(box, Qt::Key_Return);
    box->clearFocus();
    settle();
    EXPECT_EQ(box->text(), QStringLiteral("1")) << "the typed text stays";
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_count_lines"), 1) << "nothing recorded";
    EXPECT_FALSE(shown<PageButton>("stocktakePost")->isEnabledButton());
}

TEST_F(StocktakePageTest, ScansLandOnTheUncountedBatchOrTheScannedOne) {
    grantCount();
    waitForGate(true);
    showPage();
    startCount();
    countThrough(QStringLiteral("b1"), 25);
    // Amoxil has A-100 counted: its code lands on the uncounted B-200.
    scan(QStringLiteral("Amoxil"));
    settleUntil([&] { return boxOf("b2") && boxOf("b2")->hasFocus(); });
    EXPECT_TRUE(boxOf("b2")->hasFocus());
    EXPECT_EQ(m_page->findChild<PageSearchField*>("stocktakeSearch")->edit()->text(),
              QStringLiteral("Amoxil"));
    // A GS1 batch code lands on that batch, counted or not, its text selected.
    scan(QStringLiteral("A-100"), QStringLiteral("A-100"));
    settleUntil([&] { return boxOf("b1") && boxOf("b1")->hasFocus(); });
    ASSERT_TRUE(boxOf("b1")->hasFocus());
    // The stored 25 shows as its 2 whole strips, and being selected it is replaced by the next
    // typed digit instead of becoming "22".
    EXPECT_EQ(boxOf("b1")->selectedText(), QStringLiteral("2"));
    // No batch matches: the message names the query and the search keeps it.
    scan(QStringLiteral("zzz"));
    settleUntil([&] { return !stripText().isEmpty(); });
    // The message says that no batch in this count matches the query. The search keeps the text,
    // so the list is empty and the empty state shows with it.
    EXPECT_EQ(stripText(), QStringLiteral("لا دفعة في هذا الجرد تطابق «zzz»"));
    EXPECT_NE(shown("stocktakeEmpty"), nullptr);
}

TEST_F(StocktakePageTest, AScanWithoutAnOpenCountOnlySaysSo) {
    grantCount();
    waitForGate(true);
    showPage();
    // The gate is open and the right is granted, so the missing count is the one thing in the way.
    // The scan may neither start one nor leave the register.
    scan(QStringLiteral("6221000000017"));
    EXPECT_EQ(stripText(), QStringLiteral("ابدأ جرداً قبل مسح العلب"));
    EXPECT_EQ(view().stage, StocktakeView::Stage::noCount);
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_counts"), 0);
}

TEST_F(StocktakePageTest, TheTypedCountFollowsTheCommitRules) {
    grantCount();
    waitForGate(true);
    showPage();
    startCount();
    CommitLineEdit* box = boxOf("b1");
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("3"));
    QTest::keyClick(box, Qt::Key_Return);
    box->clearFocus();  // Enter then blur: one count
    // 3 strips plus the 5 loose pieces of the expected 25 give 35.
    settleUntil([&] { return counted("b1") == 35; });
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_count_lines WHERE batch_id = 'b1'"), 1);
    // Taken once the first count is stored, as the baseline: a further write would add to the
    // outbox even if the number of count lines stayed the same.
    const std::int64_t writes = dbCount("SELECT count(*) FROM outbox");
    // Retyping the stored value sends nothing; emptying the box keeps the count.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("3"));
    box->clearFocus();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    box->clearFocus();
    settle();
    EXPECT_EQ(dbCount("SELECT count(*) FROM outbox"), writes);
    EXPECT_EQ(counted("b1"), 35);
    // Switching the filter away and back makes the page show the row afresh. The box was left
    // empty above, so the "3" has to come from the stored 35. boxOf is asked again because the row
    // may have a different widget by then.
    m_page->holder().setFilter(StocktakeFilter::done);
    settle();
    m_page->holder().setFilter(StocktakeFilter::all);
    settle();
    EXPECT_EQ(boxOf("b1")->text(), QStringLiteral("3")) << "the stored count shows again";

    // Pieces past 64 bits: nothing recorded, the box marked.
    CommitLineEdit* big = boxOf("b2");
    big->setFocus();
    // The typed number itself fits in 64 bits, but at 10 pieces to a strip it becomes 10^19, above
    // the limit of about 9.22 × 10^18. The check therefore has to cover the multiplication and not
    // just the parsing.
    QTest::keyClicks(big, QStringLiteral("1000000000000000000"));
    QTest::keyClick(big, Qt::Key_Return);
    settle();
    EXPECT_TRUE(big->isInvalid());
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_count_lines WHERE batch_id = 'b2'"), 0);
}

TEST_F(StocktakePageTest, ThePostDialogConfirmsEveryCountedLineWhateverTheSearch) {
    // Added before the count starts, which brings the warehouse to five batches: the 5 the dialog
    // must report further down.
    product("p3", "Zinc", 1, 1);
    batch("b4", "p3", "Z-1", 10, 4);
    batch("b5", "p3", "Z-2", 10, 4);
    grantCount();
    waitForGate(true);
    showPage(1280, 800);
    startCount();
    // A search that loads no counted line disables the post.
    countThrough(QStringLiteral("b1"), 1);
    // Panadol loads b3 alone, which is uncounted, while the one counted line, b1, is out of the
    // list. The tally covers loaded lines, so it reads 0 and the post is off.
    m_page->holder().setSearch(QStringLiteral("Panadol"));
    settleUntil([&] { return view().rows.size() == 1 && !view().linesLoading; });
    EXPECT_EQ(view().tally.counted, 0);
    EXPECT_FALSE(shown<PageButton>("stocktakePost")->isEnabledButton());

    // Five batches counted; the search loads one of them.
    for (const char* b : {"b2", "b3", "b4", "b5"})
        countThrough(QString::fromLatin1(b), 1);
    // The counts went in past the page, so its lines are reloaded under the key with the current
    // search. The tally becomes 1, enough to enable the post.
    m_container->invalidate(
        stocktakeLinesProvider({std::nullopt, view().countId, QStringLiteral("Panadol")}));
    settleUntil([&] { return view().tally.counted == 1 && !view().linesLoading; });
    ASSERT_EQ(view().rows.size(), 1);
    ASSERT_EQ(view().tally.counted, 1);
    QTest::keyClick(m_page, Qt::Key_Return, Qt::ControlModifier);
    settleUntil([&] { return shown("stocktakePostDialog") != nullptr; });
    auto* counted = shown<ModalKeyValue>("stocktakePostCounted");
    ASSERT_TRUE(counted);
    // Reads "5 of 5" while the page's own tally is 1: the dialog counts the whole stocktake,
    // because posting affects the lines hidden by the search too.
    EXPECT_TRUE(counted->valueText()->text().contains(QStringLiteral("5 من 5")))
        << counted->valueText()->text().toStdString();
    // "رجوع" posts nothing.
    QTest::keyClick(shown<PosModalButton>("stocktakePostBack"), Qt::Key_Space);
    settleUntil([&] { return shown("stocktakePostDialog") == nullptr; });
    EXPECT_TRUE(counting());
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_counts WHERE status = 'open'"), 1);
    // The pattern covers adjustment_in and adjustment_out together. The counts of 1 differ from
    // the stock on hand, so posting would have left movements here.
    EXPECT_EQ(dbCount("SELECT count(*) FROM stock_movements WHERE movement_type LIKE 'adjust%'"),
              0);
}

TEST_F(StocktakePageTest, PicturesAtEachWidthAndTheBubble) {
    // Every count box in view shows its unit whole beside its field, at a
    // large display scale too.
    const auto boxesWhole = [this](const char* tag) {
        int seen = 0;
        for (auto* box : m_page->findChildren<StocktakeCountBox*>()) {
            if (!box->isVisible())
                continue;
            ++seen;
            for (auto* unit : box->findChildren<TextBlock*>()) {
                if (!unit->isHidden()) {
                    EXPECT_FALSE(unit->isElided()) << tag << " " << unit->text().toStdString();
                }
            }
        }
        // Guards against an empty pass: with no visible box the loop would check nothing and still
        // succeed.
        EXPECT_GT(seen, 0) << tag;
    };
    grantCount();
    waitForGate(true);
    showPage(1280, 800);
    startCount();
    // One line over (35 of 25), one under (5 of 7) and b2 uncounted, so the pictures show all
    // three kinds of row.
    countThrough(QStringLiteral("b1"), 35);
    countThrough(QStringLiteral("b3"), 5);
    m_container->invalidate(stocktakeLinesProvider({std::nullopt, view().countId, QString()}));
    settleUntil([&] { return counted("b3") == 5; });
    settle();
    snapshot(QStringLiteral("stocktake-counting-1280.png"));
    boxesWhole("1280");
    EXPECT_NE(shown("stocktakeTableHead"), nullptr);

    m_window->resize(900, 800);
    settle();
    EXPECT_EQ(shown("stocktakeTableHead"), nullptr) << "hidden at 900 and narrower";
    snapshot(QStringLiteral("stocktake-counting-900.png"));

    // Minimise: the bubble takes the footer's place; a tap brings it back.
    QTest::keyClick(shown<HoverButton>("stocktakeMinimise"), Qt::Key_Space);
    settleUntil([&] { return shown("stocktakeBubble") != nullptr; });
    ASSERT_NE(shown("stocktakeBubble"), nullptr);
    EXPECT_EQ(shown("stocktakeFooter"), nullptr);
    auto* bubble = shown("stocktakeBubble");
    // QRect::bottom() is the last row inside the rectangle, one less than y plus height, so the
    // extra 1 makes this the true gap. On a page 800 high, a bubble ending at row 775 leaves 24.
    EXPECT_EQ(m_page->height() - bubble->geometry().bottom() - 1, 24);
    snapshot(QStringLiteral("stocktake-bubble-900.png"));
    QTest::keyClick(bubble, Qt::Key_Space);
    settleUntil([&] { return shown("stocktakeFooter") != nullptr; });
    EXPECT_EQ(shown("stocktakeBubble"), nullptr);

    // Drops the window and the page with it. The count is still open in the database, so each new
    // page comes up counting without another start.
    m_window.reset();
    showPage(390, 800);
    settleUntil([&] { return counting() && !view().linesLoading; });
    settle();
    snapshot(QStringLiteral("stocktake-counting-390.png"));
    boxesWhole("390");
    m_window.reset();
    // The scale of 125 percent leaves less room than the window's width suggests, which is where a
    // unit beside its field would be cut short.
    showPage(1366, 768, 125);
    settleUntil([&] { return counting() && !view().linesLoading; });
    settle();
    snapshot(QStringLiteral("stocktake-counting-1366-125.png"));
    boxesWhole("1366-125");
}

TEST_F(StocktakePageTest, ALongCountCommitsFarDownAndTheKeyboardWalksOn) {
    manyBatches(2997);  // 3,000 lines with the three above
    grantCount();
    waitForGate(true);
    showPage();
    startCount();
    ASSERT_EQ(view().rows.size(), 3000);
    auto* list = m_page->findChild<StocktakeRowList*>("stocktakeRows");
    auto* scroll = m_page->findChild<QScrollArea*>("pageBodyScroll");
    ASSERT_TRUE(list && scroll);
    // Counts row widgets that exist, shown or not. The list makes them for the rows near the view
    // and reuses them, so the number must stay small whatever the length of the count.
    const auto made = [&] { return list->findChildren<StocktakeLineRow*>().size(); };
    EXPECT_LT(made(), 60) << "rows in view have widgets, not the whole list";

    // Scrolled down to row 2,500, a count typed there lands on its batch.
    const int rowHeight = list->height() / 3000;
    const QString target = view().rows[2499].batchId;
    QScrollBar* bar = scroll->verticalScrollBar();
    // Maps the row's offset in the list to the scrolled content, then stops 200 pixels short so
    // that the row lies below the top edge and not under it. Index 2499 is the 2,500th row.
    bar->setValue(list->mapTo(scroll->widget(), QPoint(0, 2499 * rowHeight)).y() - 200);
    settle();
    const int scrolled = bar->value();
    CommitLineEdit* box = boxOf(target);
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("3"));
    QTest::keyClick(box, Qt::Key_Return);
    settleUntil([&] { return counted(target) == 30; });
    settle();
    EXPECT_EQ(counted(target), 30);
    // Compares pointers: if the commit had rebuilt the row, the box would be another widget, and
    // focus and cursor would be lost in the middle of counting.
    EXPECT_EQ(boxOf(target), box) << "the row keeps its widget";
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->text(), QStringLiteral("3"));
    EXPECT_EQ(bar->value(), scrolled) << "the commit leaves the page where it was";
    EXPECT_EQ(shown<TextBlock>("stocktakeFooterCounted")->text(), view().footer.countedLine);
    EXPECT_EQ(view().footer.countedLine, QStringLiteral("عُدّ 1 من 3,000 مادة"));
    // The other rows in view still show their own, uncounted batches.
    for (StocktakeLineRow* row : list->placedRows()) {
        if (row->batchId() != target) {
            EXPECT_TRUE(row->box()->edit()->text().isEmpty()) << row->batchId().toStdString();
        }
    }
    snapshot(QStringLiteral("stocktake-long-count-1366.png"));

    // Tab walks the boxes in list order past the bottom of the view, each
    // brought into view; a count typed on the way lands on its own batch.
    for (int k = 1; k <= 20; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Starting at index 2499, the k-th Tab must reach index 2499 + k, ending at 2519. Rows
        // further down have no widget until they are scrolled to, so a skipped or repeated batch
        // would show up here.
        ASSERT_EQ(focusedBatch(), view().rows[2499 + k].batchId) << k;
        // The position is taken relative to the viewport, so 0 is its top edge; together the two
        // checks require the whole box to be in view and not just part of it.
        const int top = QApplication::focusWidget()->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        EXPECT_GE(top, 0) << k;
        EXPECT_LE(top + QApplication::focusWidget()->height(), scroll->viewport()->height()) << k;
    }
    const QString walked = view().rows[2519].batchId;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([&] { return counted(walked) == 40; });
    EXPECT_EQ(counted(walked), 40);
    EXPECT_EQ(view().footer.countedLine, QStringLiteral("عُدّ 2 من 3,000 مادة"));
    // Walks the same 20 steps back, ending with k = 0 on the target row, which leaves the focus
    // where the resize checks below expect it.
    for (int k = 19; k >= 0; --k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(focusedBatch(), view().rows[2499 + k].batchId) << k;
    }
    // The bound is looser than the 60 at the start because the walk may add some widgets, but 40
    // steps must not leave one behind for each row passed.
    EXPECT_LT(made(), 90) << "rows that scrolled away were taken up again";

    // The narrower forms: the focused row keeps its widget and the focus.
    for (const int width : {900, 390}) {
        // Each width changes the form of the rows. The new layout must be applied to the focused
        // row in place, or the focus would be lost with its widget.
        m_window->resize(width, 800);
        settle();
        ASSERT_TRUE(boxOf(target));
        EXPECT_TRUE(boxOf(target)->hasFocus()) << width;
        snapshot(QStringLiteral("stocktake-long-count-%1.png").arg(width));
    }
    m_window->resize(1366, 768);
    settle();

    // From the last box Tab leaves the list for the footer.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    CommitLineEdit* last = boxOf(view().rows.back().batchId);
    ASSERT_TRUE(last);
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_TRUE(shown<PageButton>("stocktakeKeep")->hasFocus());
}

}  // namespace
}  // namespace velora::testing
