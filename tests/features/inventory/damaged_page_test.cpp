// The damaged page on screen: a report by scan and keyboard, the review by a
// second person and its PIN, the rights and the gate, the scans, the message
// strip and the losses dialog; found by object name.

#include "features/inventory/presentation/damaged_page.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/waste_providers.h"
#include "data/session/auth_repository.h"
#include "data/session/auth_repository_providers.h"
#include "domain/staff/permission.h"
#include "features/inventory/application/waste_dialogs_view.h"
#include "kit/approval/second_person.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace velora::testing {
namespace {

// Runs the page over the test database, with u1, a manager, at till t1. Neither a shift nor a
// right is set up at the start, so a test first adds what it needs with openShift, grant and
// person, waits for that with waitFor, and then shows the page. Records made with stored have to
// be there before showPage, which waits for their number.
class DamagedPageTest : public ScreenFixture {
protected:
    DamagedPageTest() : ScreenFixture(QStringLiteral("inventory")) {}

    // The PIN check is the device's own: no backend client is needed.
    std::vector<ProviderOverride> overrides() override {
        return {noCloudIdentity(),
                supabaseProvider.overrideWithValue(static_cast<backend::BackendClient*>(nullptr))};
    }

    void SetUp() override {
        ScreenFixture::SetUp();
        // device_state is what ties the device to its user and till: the page acts as u1 on t1.
        // The other helpers write these ids into their own rows, so they have to stay the same.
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
             "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"});
        // Two shapes of stock for the scans. The barcode belongs to p1, which has two batches, so
        // it takes a batch number to settle on one; p2 has a single batch.
        product("p1", "Amoxil 500", 30, 10);
        product("p2", "Panadol", 1, 1);
        batch("b1", "p1", "A-100", 100, 25);
        batch("b2", "p1", "B-200", 100, 30);
        batch("b3", "p2", "P-300", 250, 7);
        sql({insertRow("product_barcodes", {{"id", "bc1"},
                                            {"pharmacy_id", "ph"},
                                            {"product_id", "p1"},
                                            {"barcode", "6221000000017"}})});
    }

    void openShift() {
        // The posting gate opens with this row: the tests that leave it out wait for a closed
        // gate.
        sql({shift({.id = "s1",
                    .pharmacy_id = "ph",
                    .terminal_id = "t1",
                    .shift_no = "SHF-1",
                    .status = "open",
                    .opened_by = "u1",
                    .opened_at = "2026-03-10T06:00:00.000Z",
                    .business_date = "2026-03-10",
                    .more = {{"created_at", "x"}, {"updated_at", "x"}}})});
    }
    void grant(const char* id, const char* role, const char* permission) {
        // A right is given to a role, not to a person. Granting it to manager gives it to u1 and
        // to anyone added as a manager.
        sql({QStringLiteral("INSERT INTO role_permissions (id, pharmacy_id, role, permission, "
                            "allowed, updated_at) VALUES ('%1', 'ph', '%2', '%3', 1, 'x')")
                 .arg(QLatin1String(id), QLatin1String(role), QLatin1String(permission))
                 .toStdString()});
    }
    void person(const char* id, const char* name, const char* role) {
        // No PIN comes with the profile; a test that approves as this person has to call pin as
        // well.
        sql({QStringLiteral("INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, "
                            "created_at, updated_at) VALUES ('%1', 'ph', '%2', '%3', 1, 'x', 'x')")
                 .arg(QLatin1String(id), QString::fromUtf8(name), QLatin1String(role))
                 .toStdString()});
    }
    void pin(const char* id, const char* code) {
        // Set through the repository and not by SQL, so that the stored form is the one the check
        // reads.
        auto auth = m_container->read(authRepositoryProvider);
        ASSERT_TRUE(await(auth->setPin(QString::fromLatin1(code), QString::fromLatin1(id))).ok());
    }
    void product(const char* id, const char* name, int perPack, int perStrip) {
        sql({QStringLiteral("INSERT INTO products (id, pharmacy_id, name, dosage_form, "
                            "units_per_pack, units_per_strip, created_at, updated_at) VALUES "
                            "('%1', 'ph', '%2', 'tablet', %3, %4, 'x', 'x')")
                 .arg(QLatin1String(id), QLatin1String(name))
                 .arg(perPack)
                 .arg(perStrip)
                 .toStdString()});
    }
    void batch(const char* id, const char* productId, const char* number, int cost, int onHand) {
        // The stock on hand is a snapshot and not a movement. stock_movements therefore starts out
        // empty, and a test can count its rows to see whether anything was taken out. The marker
        // %1 stands twice in the second statement, and arg fills both places.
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
    // A stored record of `quantity` pieces of a batch.
    void stored(const char* id, const char* batchId, int quantity, const char* status,
                const char* reason = "breakage", const char* reporter = "u1",
                const char* reviewer = nullptr) {
        // Product and unit cost are copied from the batch, so they cannot disagree with it; an id
        // that is not in batches would insert no row and raise no error. The reviewer brings its
        // own quotes, because a record without one needs a bare NULL. The document number is built
        // from the id, which keeps it different from record to record.
        sql({QStringLiteral(
                 "INSERT INTO waste_records (id, pharmacy_id, warehouse_id, batch_id, "
                 "product_id, doc_no, qty_base_units, reason, status, unit_cost_iqd, reported_by, "
                 "reported_at, reviewed_by, business_date, created_at, updated_at) SELECT '%1', "
                 "'ph', 'w1', id, product_id, 'WST-T1-%1', %2, '%3', '%4', unit_cost_iqd, '%5', "
                 "'2026-03-10T07:00:00.000Z', %6, '2026-03-10', 'x', 'x' FROM batches WHERE id = "
                 "'%7'")
                 .arg(QLatin1String(id))
                 .arg(quantity)
                 .arg(QLatin1String(reason), QLatin1String(status), QLatin1String(reporter),
                      reviewer ? QStringLiteral("'%1'").arg(QLatin1String(reviewer))
                               : QStringLiteral("NULL"),
                      QLatin1String(batchId))
                 .toStdString()});
    }

    bool gateOpen() {
        // The gate's value is one of several alternatives; a PostingContext is the one in which
        // posting is allowed.
        return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider));
    }
    void waitFor(bool open, bool report, bool approve) {
        keep(postingGateProvider);
        keep(canProvider(Permission::reportWaste));
        keep(canProvider(Permission::approveWaste));
        // Rows written just before reach the providers in their own time. Waiting for the expected
        // state keeps the page from being shown on older rights.
        settleUntil([&] {
            return gateOpen() == open &&
                   m_container->read(canProvider(Permission::reportWaste)) == report &&
                   m_container->read(canProvider(Permission::approveWaste)) == approve;
        });
        ASSERT_EQ(gateOpen(), open);
    }

    DamagedPage* showPage(int records = 0, int width = 1366, int height = 768, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        m_page = new DamagedPage(*m_container);
        scope->setChild(m_page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        // The page starts without its records, so it waits until the number given has been loaded.
        // A number that differs from the stored rows makes the wait run out in vain. The settle
        // after it lets the layout follow the rows.
        settleUntil([&] { return m_page->holder().sources().records.size() == records; });
        settle();
        return m_page;
    }

    template <class W = QWidget>
    W* shown(const char* name) const {
        // findChildren returns hidden widgets too, and several may have the same name. The first
        // visible one is taken; null means that none is on screen, which the tests use to see that
        // a dialog has closed.
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    int shownCount(const char* name) const {
        int n = 0;
        for (QWidget* w : m_window->findChildren<QWidget*>(QString::fromLatin1(name)))
            n += w->isVisible() ? 1 : 0;
        return n;
    }
    const DamagedView& view() const { return m_page->holder().state(); }
    void scan(const QString& query, std::optional<QString> batchCode = std::nullopt) {
        // Stands for a scan by setting the provider the page listens to. The batch code is given
        // for codes that carry one; without it there is just the query.
        m_container->read(inventoryScanProvider).set(query, batchCode, QStringList{});
        settle();
    }
    QString message() {
        auto* text = shown<TextBlock>("damagedMessageText");
        return text ? text->text() : QString();
    }
    QString status(const char* id) {
        // Asks the table itself, so a status is confirmed as stored and not merely as displayed.
        return cell(QStringLiteral("SELECT status FROM waste_records WHERE id = '%1'")
                        .arg(QLatin1String(id))
                        .toStdString())
            .value_or(QString());
    }
    std::optional<QString> cell(const std::string& select) {
        return await(
            pool().read([select](db::Connection& c) { return c.queryOne<QString>(select); }));
    }
    bool heroEnabled(const char* name) {
        auto* b = shown<PageButton>(name);
        // A button that is not on screen counts as disabled here.
        return b && b->isEnabledButton();
    }

    // Opens the review of the table's first row by the keyboard.
    void reviewFirst() {
        // Return acts on the current row, so the focus and the index are set first. Which record
        // is in row 0 is left to the page's order; the tests that use this store a single record.
        PageTableView* rows = m_page->table()->view();
        rows->setFocus();
        rows->setCurrentIndex(rows->model()->index(0, 0));
        QTest::keyClick(rows, Qt::Key_Return);
        settleUntil([&] { return shown("wasteReviewDialog") != nullptr; });
        ASSERT_NE(shown("wasteReviewDialog"), nullptr);
    }
    QList<HoverButton*> tiles() {
        auto* panel = shown<SecondPerson>("wasteSecondPerson");
        return panel ? panel->tiles() : QList<HoverButton*>{};
    }
    void pickFirst() {
        settleUntil([&] { return !tiles().isEmpty(); });
        ASSERT_FALSE(tiles().isEmpty());
        tiles().first()->activate();
        settleUntil([&] { return shown<QLineEdit>("wasteReviewPin") != nullptr; });
        ASSERT_NE(shown<QLineEdit>("wasteReviewPin"), nullptr);
    }
    QString reviewError() {
        auto* text = shown<TextBlock>("wasteReviewError");
        return text ? text->text() : QString();
    }
    void typePin(const char* code) {
        QLineEdit* edit = shown<QLineEdit>("wasteReviewPin");
        ASSERT_TRUE(edit);
        // Cleared and filled by key presses, the way a person would do it, so the field's own
        // handling of input takes part. Clearing first matters on a second try, when the new code
        // could otherwise be added to the last one.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(code));
    }
    void approveAndWait() {
        QLineEdit* edit = shown<QLineEdit>("wasteReviewPin");
        ASSERT_TRUE(edit);
        QTest::keyClick(edit, Qt::Key_Return);
        // The try is over when an error shows or the dialog closes. An error left from an earlier
        // try would end the wait at once, so typePin has to come first: typing clears it.
        settleUntil(
            [&] { return !reviewError().isEmpty() || shown("wasteReviewDialog") == nullptr; });
    }

    DamagedPage* m_page = nullptr;
};

TEST_F(DamagedPageTest, AReportByScanSubmittedByKeyboardIsPending) {
    openShift();
    grant("g1", "manager", "report_waste");
    // The right to approve is withheld: reporting does not need it.
    waitFor(true, true, false);
    showPage();
    ASSERT_NE(shown<PageEmpty>("damagedEmpty"), nullptr);
    EXPECT_EQ(view().empty->title, QStringLiteral("لا سجلات تالف"));
    snapshot(QStringLiteral("damaged-empty-1366.png"));

    // A GS1 code whose batch is one candidate's: chosen with all it holds.
    scan(QStringLiteral("6221000000017"), QStringLiteral("A-100"));
    settleUntil([&] { return shown("wasteReportDialog") != nullptr; });
    ASSERT_NE(shown("wasteReportDialog"), nullptr);
    settleUntil([&] { return shown<QLineEdit>("wasteQuantityEdit") != nullptr; });
    ASSERT_NE(shown<QLineEdit>("wasteQuantityEdit"), nullptr);
    // 25 is the whole stock of batch b1. The barcode alone fits b1 and b2; the batch code A-100
    // decided for b1.
    EXPECT_EQ(shown<QLineEdit>("wasteQuantityEdit")->text(), QStringLiteral("25"));
    EXPECT_EQ(shownCount("wasteReportDialog"), 1);
    snapshot(QStringLiteral("damaged-report-dialog.png"));

    // A second scan goes to the open dialog: Panadol's single batch.
    scan(QStringLiteral("P-300"), QStringLiteral("P-300"));
    // Waits for the 7 and not for the dialog, which is open already: b3 has 7 pieces, and the
    // count of one below shows that no second dialog was put on top.
    settleUntil([&] {
        auto* q = shown<QLineEdit>("wasteQuantityEdit");
        return q && q->text() == QStringLiteral("7");
    });
    EXPECT_EQ(shown<QLineEdit>("wasteQuantityEdit")->text(), QStringLiteral("7"));
    EXPECT_EQ(shownCount("wasteReportDialog"), 1);
    // The value's figure is its own left-to-right run; its "د.ع" follows it
    // in the line's right-to-left order, outside the run.
    auto* value = shown<TextBlock>("wasteValue");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->text().startsWith(QChar(0x2066))) << value->text().toStdString();
    EXPECT_TRUE(value->text().endsWith(QStringLiteral("\u2069 د.ع")))
        << value->text().toStdString();

    // Enter in the quantity reports 2 pieces.
    QLineEdit* qty = shown<QLineEdit>("wasteQuantityEdit");
    qty->setFocus();
    // Selected first so that the 2 replaces the 7; typed behind it, it would make 72.
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("2"));
    QTest::keyClick(qty, Qt::Key_Return);
    settleUntil([&] { return m_page->holder().sources().records.size() == 1; });
    ASSERT_EQ(m_page->holder().sources().records.size(), 1);
    const WasteRecord r = m_page->holder().sources().records.first();
    EXPECT_EQ(r.status, WasteStatus::pending);
    EXPECT_EQ(r.quantity, 2);
    EXPECT_EQ(r.productName, QStringLiteral("Panadol"));
    // No reason was picked in this test, so expired is the one the dialog starts with.
    EXPECT_EQ(r.reason, WasteReason::expired);
    EXPECT_EQ(shown("wasteReportDialog"), nullptr);
    EXPECT_FALSE(view().message);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0) << "a report moves nothing";
}

TEST_F(DamagedPageTest, ASecondPersonApprovesWithTheirPinAndStockLeaves) {
    openShift();
    grant("g1", "manager", "report_waste");
    grant("g2", "manager", "approve_waste");
    person("u2", "علي", "manager");
    waitFor(true, true, true);
    pin("u2", "2468");
    stored("r1", "b1", 5, "pending");
    showPage(1);
    snapshot(QStringLiteral("damaged-page-1366.png"));
    reviewFirst();
    pickFirst();
    // u1 holds the right as well, through the same role, and is missing from the list for having
    // reported the record.
    EXPECT_EQ(tiles().size(), 1) << "the reporter is not listed";
    auto* approve = shown<PosModalButton>("wasteApprove");
    auto* reject = shown<PosModalButton>("wasteReject");
    ASSERT_TRUE(approve && reject);

    // Three characters keep both buttons off; four turn on approve only.
    typePin("246");
    EXPECT_FALSE(approve->isEnabled());
    EXPECT_FALSE(reject->isEnabled());
    typePin("1357");
    // 1357 is not the PIN of u2. The button goes by the length of the code; whether it is right
    // comes out when it is sent.
    EXPECT_TRUE(approve->isEnabled());
    EXPECT_FALSE(reject->isEnabled()) << "a rejection needs a note";
    approveAndWait();
    EXPECT_EQ(reviewError(), QStringLiteral("الرمز غير صحيح"));
    snapshot(QStringLiteral("damaged-review-dialog.png"));
    QTest::keyClicks(shown<QLineEdit>("wasteReviewPin"), QStringLiteral("9"));
    EXPECT_TRUE(reviewError().isEmpty()) << "typing clears the error";

    typePin("2468");
    approveAndWait();
    settleUntil([&] { return status("r1") == QStringLiteral("approved"); });
    EXPECT_EQ(status("r1"), QStringLiteral("approved"));
    // Approval writes one outgoing movement for the 5 pieces of b1, which had 25. The sign is part
    // of the check: stock leaves as a negative quantity.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'damage_out' "
                    "AND batch_id = 'b1' AND qty_delta = -5"),
              1);
    // The view is waited for separately, because the row in the database can change before the
    // page has read it back.
    settleUntil([&] { return !view().rows.isEmpty() && view().rows[0].valueIsLoss; });
    EXPECT_EQ(view().rows[0].reviewedBy, QStringLiteral("راجعه علي"));
    // 5 is the number of pieces approved; their cost would be 5 times 100, that is 500.
    EXPECT_EQ(view().stats[1].value, QStringLiteral("5"));
}

TEST_F(DamagedPageTest, TheApproverIsPickedWithTheArrowsAndEnterApproves) {
    openShift();
    grant("g2", "manager", "approve_waste");
    person("u2", "علي", "manager");
    person("u3", "هدى", "manager");
    waitFor(true, false, true);
    // Of the two approvers only u3 is given a PIN, so the approval at the end also confirms whom
    // the arrows picked.
    pin("u3", "1357");
    stored("r1", "b1", 5, "pending");
    showPage(1);
    reviewFirst();
    settleUntil([&] { return tiles().size() == 2; });
    ASSERT_EQ(tiles().size(), 2);
    auto press = [&](Qt::Key key) {
        // Looked up anew for each key, because the first Down moves the focus from the tiles to
        // the PIN field.
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at);
        QTest::keyClick(at, key);
        settle();
    };
    auto chosen = [&] {
        auto* panel = shown<SecondPerson>("wasteSecondPerson");
        const std::optional<Approver> a = panel ? panel->chosen() : std::nullopt;
        return a ? a->id : QString();
    };
    // The approvers have the focus as the dialog opens.
    EXPECT_EQ(QApplication::focusWidget(), tiles().first());
    // Down picks the first, again the next, and the code field has the focus.
    press(Qt::Key_Down);
    EXPECT_EQ(chosen(), QStringLiteral("u2"));
    EXPECT_EQ(QApplication::focusWidget(), shown<QLineEdit>("wasteReviewPin"));
    press(Qt::Key_Down);
    EXPECT_EQ(chosen(), QStringLiteral("u3"));
    press(Qt::Key_Down);
    EXPECT_EQ(chosen(), QStringLiteral("u3")) << "the last stays picked";
    press(Qt::Key_Up);
    EXPECT_EQ(chosen(), QStringLiteral("u2"));
    press(Qt::Key_Down);
    EXPECT_EQ(chosen(), QStringLiteral("u3"));
    // The arrows have been moving the choice while the focus stayed in the PIN field, so the code
    // can be typed straight away.
    ASSERT_EQ(QApplication::focusWidget(), shown<QLineEdit>("wasteReviewPin"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1357"));
    approveAndWait();
    settleUntil([&] { return status("r1") == QStringLiteral("approved"); });
    EXPECT_EQ(status("r1"), QStringLiteral("approved"));
}

TEST_F(DamagedPageTest, TheStackedRowsKeepTheReviewButton) {
    openShift();
    grant("g2", "manager", "approve_waste");
    person("u2", "علي", "manager");
    waitFor(true, false, true);
    stored("r1", "b1", 5, "pending");
    // Already rejected, so it offers no review: the test has to find the pending row and cannot
    // take row 0 for granted.
    stored("r2", "b2", 3, "rejected", "recall", "u1", "u2");
    showPage(2, 900, 800);
    PageTable* table = m_page->table();
    ASSERT_TRUE(table->isStacked());
    PageTableView* rows = table->view();
    // -1 stays if no row can be reviewed, and the check after the loop stops the test before an
    // index is built from it.
    int pendingRow = -1;
    for (int i = 0; i < view().rows.size(); ++i)
        pendingRow = view().rows[i].canReview ? i : pendingRow;
    ASSERT_GE(pendingRow, 0);
    const QRect rowRect = rows->visualRect(rows->model()->index(pendingRow, 0));
    // The action column is the last.
    const QRectF action =
        table->rowDelegate()->cellRects(rowRect, m_page->layoutDirection()).last();
    ASSERT_FALSE(action.isEmpty()) << "the stacked card shows the action cell";
    // The review pill's fill is painted inside it.
    const QImage shot = rows->viewport()->grab().toImage();
    // The rectangles are in the viewport's coordinates, which is why the viewport is what was
    // grabbed. A line of pixels through the middle of the cell is searched, and one with exactly
    // this colour is enough.
    const QColor fill = Roles::accent.soft;
    bool painted = false;
    for (int x = int(action.left()); x < int(action.right()) && !painted; ++x)
        painted = shot.pixelColor(x, int(action.center().y())) == fill;
    EXPECT_TRUE(painted);
    snapshot(QStringLiteral("damaged-stacked-900.png"));
    rows->setFocus();
    rows->setCurrentIndex(rows->model()->index(pendingRow, 0));
    QTest::keyClick(rows, Qt::Key_Return);
    settleUntil([&] { return shown("wasteReviewDialog") != nullptr; });
    EXPECT_NE(shown("wasteReviewDialog"), nullptr);
}

TEST_F(DamagedPageTest, TheLockShowsAlsoForTheRightPinAndAPinlessApproverNeverPasses) {
    openShift();
    grant("g2", "manager", "approve_waste");
    person("u2", "علي", "manager");
    person("u3", "هدى", "manager");
    waitFor(true, false, true);
    pin("u2", "2468");
    stored("r1", "b1", 5, "pending");
    showPage(1);
    reviewFirst();
    settleUntil([&] { return tiles().size() == 2; });
    ASSERT_EQ(tiles().size(), 2);
    // هدى (listed after علي by name) has no PIN here: picked, every try is a
    // wrong one.
    tiles().last()->activate();
    settleUntil([&] { return shown<QLineEdit>("wasteReviewPin") != nullptr; });
    // This is the right PIN of u2, typed while u3 is picked: the code is checked against the
    // person chosen.
    typePin("2468");
    approveAndWait();
    EXPECT_EQ(reviewError(), QStringLiteral("الرمز غير صحيح"));
    EXPECT_EQ(status("r1"), QStringLiteral("pending"));

    // علي: five wrong PINs lock the profile; then the right one shows the lock.
    tiles().first()->activate();
    settleUntil([&] { return shown<QLineEdit>("wasteReviewPin") != nullptr; });
    // Tries 1351 to 1355, none of which is 2468. The error is checked after the fifth, when the
    // lock has replaced the wording for a wrong code.
    for (int i = 1; i <= 5; ++i) {
        typePin(qPrintable(QStringLiteral("135%1").arg(i)));
        approveAndWait();
    }
    EXPECT_EQ(reviewError(), SecondPersonHost::kLockedMessage);
    typePin("2468");
    approveAndWait();
    EXPECT_EQ(reviewError(), QStringLiteral("أُوقف الرمز مؤقتاً بعد محاولات خاطئة — حاول بعد قليل"));
    EXPECT_EQ(status("r1"), QStringLiteral("pending"));
}

TEST_F(DamagedPageTest, TheReporterAloneHoldingTheRightLeavesNobodyToPick) {
    openShift();
    grant("g2", "manager", "approve_waste");
    person("u2", "علي", "cashier");
    // Approval is granted here, but to managers: u1 has it and reported the record, while u2 is a
    // cashier and does not.
    waitFor(true, false, true);
    stored("r1", "b1", 5, "pending");
    showPage(1);
    reviewFirst();
    // There is no change to wait for, as the list is expected to stay empty; settling gives a
    // wrong entry the chance to appear.
    settle();
    EXPECT_TRUE(tiles().isEmpty());
    EXPECT_FALSE(shown<PosModalButton>("wasteApprove")->isEnabled());
    EXPECT_FALSE(shown<PosModalButton>("wasteReject")->isEnabled());
}

TEST_F(DamagedPageTest, TheReporterIsLeftOutByIdNotByName) {
    grant("g2", "manager", "approve_waste");
    person("u2", "سارة الكاتب", "manager");  // the reporter's namesake
    person("u3", "", "manager");
    waitFor(false, false, true);
    auto approvers = [&](const WasteRecord& r) {
        WasteReviewHolder holder(*m_container, r);
        // Three managers less the reporter make two. Leaving people out by name would drop u2
        // along with u1 and fall short of that number.
        settleUntil([&] { return holder.host().approvers().size() >= 2; });
        QStringList ids;
        for (const Approver& a : holder.host().approvers())
            ids.append(a.id);
        ids.sort();
        return ids;
    };
    WasteRecord byU1;
    byU1.reporterId = QStringLiteral("u1");
    byU1.reporterName = QStringLiteral("سارة الكاتب");
    EXPECT_EQ(approvers(byU1), (QStringList{QStringLiteral("u2"), QStringLiteral("u3")}));
    // A nameless reporter: still left out, and only them.
    WasteRecord byU3;
    byU3.reporterId = QStringLiteral("u3");
    // u3 has an empty name and so does this record's reporter. u1 and u2 share a name and both
    // stay in the list.
    EXPECT_EQ(approvers(byU3), (QStringList{QStringLiteral("u1"), QStringLiteral("u2")}));
}

TEST_F(DamagedPageTest, WithoutEitherRightThePageIsReadOnly) {
    openShift();
    // No right is granted, but the gate is open: what is turned off below is due to the rights.
    waitFor(true, false, false);
    stored("r1", "b1", 5, "pending");
    showPage(1);
    EXPECT_NE(shown("damagedReadOnly"), nullptr);
    EXPECT_FALSE(heroEnabled("damagedReport"));
    // Returning goods follows the gate and not the waste rights; the next test finds it off with
    // both rights and a closed gate.
    EXPECT_TRUE(heroEnabled("damagedReturn"));
    EXPECT_TRUE(heroEnabled("damagedLosses"));
    ASSERT_EQ(view().rows.size(), 1);
    EXPECT_FALSE(view().rows[0].canReview);
    // A record nobody has reviewed names the person who reported it in this place.
    EXPECT_EQ(view().rows[0].reviewedBy, QStringLiteral("سجّله سارة الكاتب"));
    scan(QStringLiteral("A-100"));
    EXPECT_EQ(message(),
              QStringLiteral("حسابك لا يسجّل التالف — امسح العلبة من حساب يملك صلاحية تسجيله."));
    EXPECT_EQ(shown("wasteReportDialog"), nullptr);
}

TEST_F(DamagedPageTest, TheGateClosedDisablesReportAndReturnAndRefusesScans) {
    grant("g1", "manager", "report_waste");
    grant("g2", "manager", "approve_waste");
    // Both rights are there and no shift is open, the reverse of the test above, so the refusals
    // come from the gate.
    waitFor(false, true, true);
    stored("r1", "b1", 5, "pending");
    stored("r2", "b2", 3, "rejected", "recall", "u1", "u1");
    showPage(2);
    EXPECT_FALSE(heroEnabled("damagedReport"));
    EXPECT_FALSE(heroEnabled("damagedReturn"));
    EXPECT_EQ(shown("damagedReadOnly"), nullptr);
    ASSERT_EQ(view().rows.size(), 2);
    // r1 is pending and the right to approve is there, yet a closed gate takes the review away.
    for (const DamagedRowView& r : view().rows)
        EXPECT_FALSE(r.canReview);
    scan(QStringLiteral("A-100"), QStringLiteral("A-100"));
    EXPECT_EQ(message(),
              QStringLiteral("لا يمكن تسجيل التالف الآن — «تسجيل تالف» غير متاح على هذه النقطة."));
    EXPECT_EQ(shown("wasteReportDialog"), nullptr);
    snapshot(QStringLiteral("damaged-gate-closed-1280.png"));
    auto* close = shown<HoverButton>("damagedMessageClose");
    ASSERT_TRUE(close);
    close->activate();
    settle();
    EXPECT_EQ(shown("damagedMessage"), nullptr);
}

TEST_F(DamagedPageTest, AFailedApprovalStaysPendingWithTheMessageInTheStrip) {
    openShift();
    grant("g2", "manager", "approve_waste");
    person("u2", "علي", "manager");
    waitFor(true, false, true);
    pin("u2", "2468");
    stored("r1", "b1", 40, "pending");  // more than the 25 on hand
    showPage(1);
    reviewFirst();
    pickFirst();
    typePin("2468");
    approveAndWait();
    // The PIN is right, so the refusal comes from the stock: 40 pieces against 25 on hand. It is
    // told in the page's strip.
    settleUntil([&] { return !message().isEmpty(); });
    EXPECT_FALSE(message().isEmpty());
    EXPECT_EQ(status("r1"), QStringLiteral("pending"));
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
    auto* close = shown<HoverButton>("damagedMessageClose");
    ASSERT_TRUE(close);
    close->activate();
    settle();
    EXPECT_TRUE(message().isEmpty());
}

TEST_F(DamagedPageTest, PicturesOfThePageAndTheLossesDialog) {
    openShift();
    grant("g1", "manager", "report_waste");
    grant("g2", "manager", "approve_waste");
    person("u2", "علي", "manager");
    waitFor(true, true, true);
    stored("r1", "b1", 5, "pending", "expired");
    stored("r2", "b2", 12, "approved", "breakage", "u1", "u2");
    stored("r3", "b3", 3, "rejected", "recall", "u1", "u2");
    stored("r4", "b2", 4, "approved", "cold_chain", "u1", "u1");
    struct Size {
        int width;
        int height;
        int percent;
        const char* file;
    };
    for (const Size& s : {Size{1366, 768, 100, "damaged-records-1366.png"},
                          Size{1280, 800, 100, "damaged-records-1280.png"},
                          Size{900, 800, 100, "damaged-records-900.png"},
                          Size{390, 844, 100, "damaged-records-390.png"},
                          Size{1366, 768, 125, "damaged-records-1366-125.png"}}) {
        SCOPED_TRACE(s.file);
        showPage(4, s.width, s.height, s.percent);
        EXPECT_EQ(view().rows.size(), 4);
        snapshot(QString::fromLatin1(s.file));
    }
    showPage(4);
    auto* losses = shown<PageButton>("damagedLosses");
    ASSERT_TRUE(losses);
    losses->activate();
    settleUntil([&] { return shown("lossDialog") != nullptr; });
    ASSERT_NE(shown("lossDialog"), nullptr);
    // One bar for each reason with approved losses: breakage from r2 and cold_chain from r4. r1 is
    // pending and r3 rejected, so they add none.
    EXPECT_EQ(shownCount("lossBar"), 2);
    snapshot(QStringLiteral("damaged-losses-1366.png"));
    shown<PosModalButton>("lossClose")->activate();
    settleUntil([&] { return shown("lossDialog") == nullptr; });

    // The dialogs at the narrow width and at 125 %.
    for (const Size& s : {Size{900, 800, 100, "900"}, Size{1366, 768, 125, "1366-125"}}) {
        SCOPED_TRACE(s.file);
        showPage(4, s.width, s.height, s.percent);
        // In this loop the name is just the part that tells the sizes apart; it is put into three
        // file names.
        const QString at = QString::fromLatin1(s.file);
        shown<PageButton>("damagedLosses")->activate();
        settleUntil([&] { return shown("lossDialog") != nullptr; });
        snapshot(QStringLiteral("damaged-losses-%1.png").arg(at));
        shown<PosModalButton>("lossClose")->activate();
        settleUntil([&] { return shown("lossDialog") == nullptr; });
        // Started without waiting for its end, since the test itself has to close the dialog it
        // opens.
        runUnawaited(m_page->holder().report());
        settleUntil([&] { return shown("wasteReportDialog") != nullptr; });
        snapshot(QStringLiteral("damaged-report-dialog-%1.png").arg(at));
        shown<PosModalButton>("wasteCancel")->activate();
        // The holder must have left the dialog before the next one is opened, or the review would
        // be asked for while the report still stands.
        settleUntil([&] { return !m_page->holder().inModal(); });
        runUnawaited(m_page->holder().review(QStringLiteral("r1")));
        settleUntil([&] { return !tiles().isEmpty(); });
        snapshot(QStringLiteral("damaged-review-dialog-%1.png").arg(at));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_Escape);
        settleUntil([&] { return !m_page->holder().inModal(); });
    }
    showPage(4);

    // A status with no records.
    m_page->holder().setStatus(WasteStatus::pending);
    m_page->holder().setReason(WasteReason::recall);
    settle();
    ASSERT_NE(shown<PageEmpty>("damagedEmpty"), nullptr);
    EXPECT_EQ(view().empty->title, QStringLiteral("لا سجلات مطابقة"));
}

}  // namespace
}  // namespace velora::testing
