// The supplier returns page and its new-return dialog on screen, by object
// name and keyboard alone: a scanned batch is stepped, settled in cash and
// issued (the strip, the list, the drawer and the stock follow); a return of
// two deliveries issues two documents.

#include "features/purchasing/presentation/purchase_returns_page.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/purchasing/purchase_return_providers.h"
#include "kit/controls/note.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_table.h"
#include "kit/theme/display_scale.h"
#include "returns_ground.h"
#include "support/screen_fixture.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

namespace velora::testing {
namespace {

// Drives the supplier returns page in a window, through published scans, key presses and object
// names, over a seeded database. The page, the dialog and the batch rows appear over several event
// turns, so a test opens the page, waits for the dialog's step and its rows, and presses keys
// after that; a key sent earlier would go to whatever has the focus then. After issuing, the tests
// compare the widgets with the stored invoices, stock movements and cash. A derived fixture at the
// end replaces the batch list with a long fixed one.
class PurchaseReturnsPageTest : public ScreenFixture {
protected:
    PurchaseReturnsPageTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ScreenFixture::SetUp();
        sql(returnsGround());
        keep(postingGateProvider);
        keep(canProvider(Permission::receiveStock));
        // The gate can hold something other than a posting context, and the permission may read
        // false at first. Both must be there before a page opens, or issuing a return would start
        // from an unready session.
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(canProvider(Permission::receiveStock));
        });
    }

    // The window is made once and merely resized by later calls, while the scope and the page are
    // new each time. A pointer taken from an earlier page must not be used afterwards.
    void openPage(int width = 1366, int height = 768) {
        if (!m_window)
            window(width, height);
        else
            m_window->resize(width, height);
        auto* scope = new PosLayoutScope;
        m_page = new PurchaseReturnsPage(*m_container);
        scope->setChild(m_page);
        m_window->setCentralWidget(scope);
        settle();
    }
    void scan(const char* code) {
        m_container->read(inventoryScanProvider)
            .set(QString::fromLatin1(code), std::nullopt, std::nullopt);
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // The key goes to the focused widget and not to a named one, so a lost or misplaced focus
    // makes the test fail as it would stop a user. ASSERT leaves just this helper; the test itself
    // runs on.
    void key(Qt::Key k, const QString& text = {}) {
        QWidget* at = focused();
        ASSERT_TRUE(at);
        QTest::keyClick(at, k, Qt::NoModifier);
        Q_UNUSED(text);
        settle();
    }
    void typeKey(const QString& text) {
        QWidget* at = focused();
        ASSERT_TRUE(at);
        typeInto(at, text);
        settle();
    }
    // Walks there by Tab as a user would, which also proves the target can be reached. The limit
    // of 40 ends the walk with a failure when it can't. With no focus at all the key goes to the
    // window.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0; i < 40 && !target->hasFocus(); ++i)
            QTest::keyClick(focused() ? focused() : target->window(), Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    void waitForDialog(int step) {
        settleUntil([&] {
            auto* modal = part("purchaseReturnModal");
            // The search field tells the steps apart. For step 1 it must exist; for step 2 the
            // modal must be there without it, so a dialog not yet open does not pass as step 2.
            return modal && ((step == 1) == (part("returnSearch") != nullptr));
        });
        settle();
    }
    // Waits for an exact count, so rows of an earlier list have to be gone too. The underscore in
    // the pattern keeps returnBatchMinus and the other buttons out of the count.
    void waitForRows(int count) {
        settleUntil([&] {
            return static_cast<int>(m_window
                                        ->findChildren<QWidget*>(
                                            QRegularExpression(QStringLiteral("^returnBatch_")))
                                        .size()) == count;
        });
        settle();
    }
    QList<PurchaseReturnDoc> listed() { return m_page->holder().loaded(); }
    // The first picture takes the window as it stands but is named 1366, so call this at that
    // width. It ends at 1366 by 768, whatever the size was before.
    void shoot(const QString& name) {
        snapshot(name + QStringLiteral("-1366.png"));
        for (int width : {1280, 900}) {
            m_window->resize(width, 800);
            settle();
            snapshot(name + QStringLiteral("-") + QString::number(width) + QStringLiteral(".png"));
        }
        DisplayScale::setPercent(125);
        DisplayScaler::refreshAll();
        m_window->resize(1366, 768);
        settle();
        snapshot(name + QStringLiteral("-1366-125.png"));
        // The scale is shared by the whole process, so it goes back to 100 here; otherwise the
        // following pictures and tests would run at 125.
        DisplayScale::setPercent(100);
        DisplayScaler::refreshAll();
        settle();
    }
    // Stock is the sum of the movements. A batch without one gives 0, since SUM alone would be
    // NULL.
    std::int64_t onHand(const char* batch) {
        return count("SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements WHERE batch_id = ?",
                     {QString::fromLatin1(batch)});
    }

    // Null until openPage has run; listed() reads through it, so it needs an open page.
    PurchaseReturnsPage* m_page = nullptr;
};

TEST_F(PurchaseReturnsPageTest, AScannedBatchIsSteppedSettledInCashAndIssuedByKeyboard) {
    openPage();
    ASSERT_TRUE(part<PageEmpty>("returnsEmpty"));
    shoot(QStringLiteral("returns-empty"));
    // The page starts in its search field, and the resizing for the pictures must not take the
    // focus away.
    EXPECT_TRUE(part<PageSearchField>("returnsSearch")->edit()->hasFocus());

    // Nothing is pressed: a scan alone opens the dialog, with the code already in its search.
    scan("6281000000011");
    waitForDialog(1);
    waitForRows(1);
    EXPECT_EQ(part<QWidget>("returnSearch")->findChild<QLineEdit*>()->text(),
              QStringLiteral("6281000000011"));
    EXPECT_TRUE(part<QWidget>("returnSearch")->findChild<QLineEdit*>()->hasFocus());
    EXPECT_EQ(m_container->read(inventoryScanHoldsProvider).state(), 1);
    // Down leaves the search for the first row, which then takes + and - as typed characters.
    key(Qt::Key_Down);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("returnBatch_b1"));
    typeKey(QStringLiteral("+++"));
    typeKey(QStringLiteral("-"));
    typeKey(QStringLiteral("+"));
    // 3 - 1 + 1 leaves 3 pieces at 2,500.
    EXPECT_EQ(part<PosModalButton>("returnNext")->label(), QStringLiteral("التالي · 7,500"));
    // Stepping gave the row's buttons new actions; Tab still passes them by.
    for (const char* name : {"returnBatchMinus", "returnBatchPlus", "returnBatchAll"}) {
        auto* step = part("returnBatch_b1")->findChild<PosModalButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(step) << name;
        EXPECT_TRUE(step->isActive()) << name;
        // Both are checked because giving a button an action could bring its Tab stop back. Three
        // extra stops in every row would make the way through a long list tedious.
        EXPECT_EQ(step->focusPolicy(), Qt::NoFocus) << name;
    }
    shoot(QStringLiteral("return-dialog-pick"));
    key(Qt::Key_Return);
    waitForDialog(2);
    auto* settlement = part<ModalSegmentedBase>("returnSettlement");
    ASSERT_TRUE(settlement);
    // The second segment is cash, as the stored document confirms further down.
    tabTo(settlement->segmentButtons().at(1));
    key(Qt::Key_Space);
    EXPECT_EQ(settlement->selectedIndex(), 1);
    // The note is rebuilt after the choice, so it is looked up anew on each try instead of being
    // held by pointer.
    settleUntil([&] {
        auto* note = part<Note>("returnSettlementNote");
        return note && note->text().contains(QStringLiteral("درج الصندوق"));
    });
    shoot(QStringLiteral("return-dialog-confirm"));
    tabTo(part<PosModalButton>("returnIssue"));
    key(Qt::Key_Return);

    settleUntil([&] { return part<Note>("returnsSuccess") != nullptr; });
    EXPECT_EQ(part<Note>("returnsSuccess")->text(),
              QStringLiteral("صدر مستند إرجاع بقيمة 7,500 د.ع"));
    EXPECT_FALSE(part("purchaseReturnModal"));
    // The success strip can show before the list has been read again, hence a second wait.
    settleUntil([&] { return listed().size() == 1; });
    EXPECT_EQ(listed().front().settlement, PurchaseReturnSettlement::cash);
    // 20 on hand less the 3 returned.
    EXPECT_EQ(onHand("b1"), 17);
    // Positive, as a cash return brings money into the drawer: 3 * 2,500.
    EXPECT_EQ(count("SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger"), 7500);
    // The dialog gives its hold back in a later turn of the event loop, so the count may still be
    // 1 when the modal is gone.
    settleUntil([&] { return m_container->read(inventoryScanHoldsProvider).state() == 0; });
    shoot(QStringLiteral("returns-list"));

    // A search that finds nothing keeps the figures.
    typeInto(part<PageSearchField>("returnsSearch")->edit(), QStringLiteral("zzz"));
    settle();
    ASSERT_TRUE(part<PageEmpty>("returnsEmpty"));
    snapshot(QStringLiteral("returns-searched-empty-1366.png"));
}

TEST_F(PurchaseReturnsPageTest, TwoDeliveriesIssueTwoDocumentsThatHeadTheList) {
    openPage();
    auto* button = part<PageButton>("returnsNew");
    ASSERT_TRUE(button);
    tabTo(button);
    key(Qt::Key_Space);
    waitForDialog(1);
    // Opened by the button there is neither a search nor the expiry filter, so all three batches
    // are listed.
    waitForRows(3);
    key(Qt::Key_Down);  // the first row: the expired Cefa comes first
    typeKey(QStringLiteral("+"));
    key(Qt::Key_Down);
    typeKey(QStringLiteral("+"));
    key(Qt::Key_Return);
    waitForDialog(2);
    EXPECT_TRUE(part("returnDelivery0") && part("returnDelivery1"));
    // Two documents and two batches: one piece was taken from each of two deliveries.
    EXPECT_EQ(part<PosModal>("purchaseReturnModal")->options().subtitle,
              QStringLiteral("2 مستند · 2 دفعة"));
    tabTo(part<PosModalButton>("returnIssue"));
    key(Qt::Key_Space);

    settleUntil([&] { return part<Note>("returnsSuccess") != nullptr; });
    const QString text = part<Note>("returnsSuccess")->text();
    // Just the start is compared: the count of documents matters here, not their value.
    EXPECT_TRUE(text.startsWith(QStringLiteral("صدرت 2 مستندات إرجاع بقيمة ")))
        << text.toStdString();
    settleUntil([&] { return listed().size() == 2; });
    // Counted in the database as well, so that two list entries can't come from one stored
    // document.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE doc_type = 'purchase_return'"), 2);
}

TEST_F(PurchaseReturnsPageTest, OnAPhoneTheDialogIsABottomSheet) {
    openPage(600, 900);
    scan("6281000000011");
    waitForDialog(1);
    waitForRows(1);
    // At 600 wide the modal turns into a sheet; the other tests use 1366.
    ASSERT_TRUE(part<PosModal>("purchaseReturnModal")->isSheet());
    snapshot(QStringLiteral("return-dialog-sheet-600.png"));
    key(Qt::Key_Escape);
    settleUntil([&] { return part("purchaseReturnModal") == nullptr; });
    // Leaving by Escape is neither a success nor an error, and no document may be left behind.
    EXPECT_FALSE(part<Note>("returnsSuccess"));
    EXPECT_FALSE(part<Note>("returnsError"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE doc_type = 'purchase_return'"), 0);
}

// A list of more batches than the dialog makes rows for in one turn.
class PurchaseReturnDialogListTest : public PurchaseReturnsPageTest {
protected:
    static constexpr int kBatches = 30;

    std::vector<ProviderOverride> overrides() override {
        QList<ReturnableBatch> batches;
        for (int n = 0; n < kBatches; ++n) {
            ReturnableBatch b;
            b.batchId = QStringLiteral("x%1").arg(n);
            b.productId = QStringLiteral("p%1").arg(n);
            b.productName = QStringLiteral("دواء %1").arg(n);
            b.batchNumber = QStringLiteral("L-%1").arg(n);
            b.onHand = 10;
            b.unitCost = 250;
            // Spreads the batches over three deliveries in turn, so neighbouring rows belong to
            // different ones.
            b.arrivalInvoiceId = QStringLiteral("pur%1").arg(n % 3);
            b.arrivalDocNo = QStringLiteral("PUR-T1-%1").arg(n % 3);
            b.supplierId = QStringLiteral("s1");
            b.supplierName = QStringLiteral("مذخر");
            b.expiry = QDateTime(QDate(2028, 1, 1), QTime(0, 0));
            batches.append(b);
        }
        // Adds to the base overrides instead of replacing them, since SetUp still depends on
        // those.
        auto out = PurchaseReturnsPageTest::overrides();
        // The override answers one key: the list the button opens, without filter or search. A
        // search or the expiry filter makes another key, which this does not cover.
        out.push_back(returnableBatchesProvider(ReturnableBatchesKey{false, QString()})
                          .overrideWithValue(batches));
        return out;
    }
};

TEST_F(PurchaseReturnDialogListTest, EveryBatchHasItsRowInOrderOnceTheListSettles) {
    openPage();
    tabTo(part<PageButton>("returnsNew"));
    key(Qt::Key_Space);
    waitForDialog(1);
    waitForRows(kBatches);
    // Shown top to bottom in the order listed, whatever turn made each row.
    QWidget* first = part("returnBatch_x0");
    ASSERT_TRUE(first);
    // Below 0, so that a first row at y = 0 still counts as lower.
    int above = -1;
    for (int n = 0; n < kBatches; ++n) {
        SCOPED_TRACE(n);
        QWidget* row = part(QStringLiteral("returnBatch_x%1").arg(n).toLatin1().constData());
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isVisible());
        // y() is measured from the parent, so comparing the rows means something only while they
        // share one.
        EXPECT_EQ(row->parentWidget(), first->parentWidget());
        EXPECT_GT(row->y(), above);
        above = row->y();
    }
    // Down walks them in the same order.
    key(Qt::Key_Down);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("returnBatch_x0"));
    key(Qt::Key_Down);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("returnBatch_x1"));
}

}  // namespace
}  // namespace velora::testing
