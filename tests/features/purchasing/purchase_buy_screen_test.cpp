// The buy screen's add bar, summary and past lists on screen: a delivery of
// three products picked from the bar and posted from the summary (stock and
// the supplier's balance read back), a paper number posted before and
// continued as its second part, emptying the list only once confirmed, the
// post button held for a person who may not receive deliveries, and the
// twelve newest past lists; PNGs of each.

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/shortage_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/purchase_action.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/purchasing/presentation/past_lists_modal.h"
#include "features/purchasing/presentation/purchase_add_bar.h"
#include "features/purchasing/presentation/purchase_summary.h"
#include "kit/catalogue/picker_row.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/nav/page_search_field.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "purchasing_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

namespace velora {
namespace {

using testing::await;
using testing::insertRow;

// Drives the purchase widgets in a real window against a seeded database. Input goes in as clicks
// and key presses, or straight into the shared purchase form when a test is not about picking.
// Results are read back from that form, from the widgets on screen and from SQL counts and sums.
// Widgets and tests reach the same form through one container, so a change on either side shows on
// the other once the event loop has turned. The tests therefore wait with settle or settleUntil
// before they look.
class PurchaseBuyScreenTest : public testing::ScreenFixture {
protected:
    PurchaseBuyScreenTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ScreenFixture::SetUp();
        // P3 alone has a reorder point above zero, which is why the shortage tests expect a single
        // row for it. The differing pack sizes (20, 30 and 10 pieces) make a mix-up between
        // products show in the stock check.
        sql(testing::purchasingGround(
            {"INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
             "units_per_strip, default_price_iqd, reorder_point_units, is_active, created_at, "
             "updated_at) VALUES "
             "('P1', 'ph', 'Amoxil', 'tablet', 20, 10, 6000, 0, 1, 'x', 'x'), "
             "('P2', 'ph', 'Brufen', 'tablet', 30, 10, 3000, 0, 1, 'x', 'x'), "
             "('P3', 'ph', 'Zinnat', 'tablet', 10, 10, 9000, 10, 1, 'x', 'x')"}));
        keep(postingGateProvider);
        keep(grantedPermissionsProvider);
        keep(currentProfileProvider);
        keep(catalogueProvider);
        keep(shortagesProvider);
        // A test must not start on half-loaded providers: without the permission or the posting
        // context the post button would be held, and without the three products the searches would
        // find nothing.
        settleUntil([&] {
            const auto itemsValue = m_container->read(catalogueProvider);
            const auto* items = itemsValue.valueOrNull();
            return m_container->read(canProvider(Permission::receiveStock)) &&
                   std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   items && items->size() == 3;
        });
    }

    // The form the widgets under test also work on, read from the container at each call. Tests
    // change it directly to skip steps they are not about.
    PurchaseForm& form() { return m_container->read(purchaseFormProvider); }

    // The bar and the lines' note above, the summary in its side column.
    void open(int width = 1280, int height = 860) {
        // Builds a cut-down buy page, with the rights note and the add bar in the stretching
        // column and the summary at a fixed 340 beside it. The line cards are not part of it, so
        // lots, expiries and costs have to be put into the form by the tests.
        auto* w = window(width, height);
        auto* scope = new PosLayoutScope;
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        auto* main = new QVBoxLayout;
        main->addWidget(new PurchaseRightsNote(*m_container));
        main->addWidget(new PurchaseAddBar(*m_container));
        main->addStretch(1);
        row->addLayout(main, 1);
        auto* side = new QVBoxLayout;
        auto* summary = new PurchaseSummary(*m_container);
        summary->setFixedWidth(340);
        side->addWidget(summary);
        side->addStretch(1);
        row->addLayout(side);
        scope->setChild(page);
        w->setCentralWidget(scope);
        settle();
    }
    // Finds the first visible widget of that type and object name, or null when none is showing.
    // Hidden widgets are passed over because findChildren returns them too, so a null result can
    // stand for "not on screen" in the checks.
    template <class W>
    W* part(const char* name) {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // A closed menu's route is deleted by the event loop; the test's own
    // turns of it do not take deferred deletions.
    void closedMenusGo() {
        // The order matters: the first turns let the closing menu run its course and ask for its
        // own deletion, and the explicit send then delivers the deferred deletions for all
        // objects. Without it a closed menu's rows could still be found under the window.
        testing::drainEvents(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    QLineEdit* edit() { return part<QLineEdit>("purchaseAddBarEdit"); }
    // The product rows now visible in the add bar's dropdown. Callers wait on the size before they
    // index into the list, as it is empty while a search is still running.
    QList<PickerRow*> rows() {
        QList<PickerRow*> shown;
        for (PickerRow* r : m_window->findChildren<PickerRow*>(QStringLiteral("purchaseAddBarRow")))
            if (r->isVisible())
                shown << r;
        return shown;
    }
    void click(QWidget* w) {
        // A fatal assertion leaves just this helper, not the test that called it. A missing widget
        // is recorded as a failure and the test then runs on to its next wait.
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // Gives every line a lot, an expiry and a cost, as the line cards do.
    void completeLines() {
        // Takes its own copy of the lines, since updateLine changes the state being walked. Each
        // line becomes 5 at 4,000, that is 20,000, with lots L1, L2 and so on by position.
        const auto lines = form().state().lines;
        for (int i = 0; i < lines.size(); ++i) {
            PurchaseLineChanges c;
            c.batchNumber = QStringLiteral("L%1").arg(i + 1);
            c.expiryDate = QDate(2027, 6, 1);
            c.expiryEntered = true;
            c.qty = 5;
            c.unitCostIqd = 4000;
            form().updateLine(i, lines[i].copyWith(c));
        }
    }
    // The clash dialog at the sizes the till runs at, and at 125 %.
    void shootClash(const QString& name) {
        const QSize was = m_window->size();
        for (const QSize size : {QSize(1366, 768), QSize(1280, 800), QSize(900, 800)}) {
            m_window->resize(size);
            settle();
            snapshot(name + QStringLiteral("-") + QString::number(size.width()) +
                     QStringLiteral(".png"));
        }
        // The scale is set through static calls and not on this window, so it has to go back to
        // 100 and be refreshed before the test goes on. The window size is restored for the same
        // reason: later clicks and pictures expect the layout the test opened with.
        DisplayScale::setPercent(125);
        DisplayScaler::refreshAll();
        m_window->resize(1366, 768);
        settle();
        snapshot(name + QStringLiteral("-1366-125.png"));
        DisplayScale::setPercent(100);
        DisplayScaler::refreshAll();
        m_window->resize(was);
        settle();
    }
    QString snackText() {
        // Gives an empty string when no message is up, so a wait can test the text without first
        // asking whether there is a message.
        FloatingMessage* m = FloatingMessenger::of(m_window.get())->current();
        return m ? m->options().text : QString();
    }
    // Stock as the sum of all movements of one product, in pieces. COALESCE turns the null sum of
    // a product without movements into 0.
    std::int64_t pieces(const char* product) {
        return count("SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements WHERE product_id = ?",
                     {QString::fromLatin1(product)});
    }
};

// Runs one delivery from an empty form to the posted invoice. The three lines come in by different
// ways (Enter for the first, clicks for the others), the supplier by keyboard, and the lot details
// through completeLines. The end compares what the form held before posting with what the database
// holds after it.
TEST_F(PurchaseBuyScreenTest, ADeliveryOfThreeProductsIsPickedAndPosted) {
    open();
    // Focusing the field lists the shortage.
    edit()->setFocus();
    settleUntil([&] { return rows().size() == 1; });
    EXPECT_EQ(rows()[0]->item().id, QStringLiteral("P3"));
    EXPECT_EQ(rows()[0]->item().suggestedQty, 30);
    snapshot(QStringLiteral("buy_add_bar_shortages.png"));

    // Enter adds the first match and clears the field.
    testing::typeInto(edit(), QStringLiteral("amo"));
    settleUntil([&] { return rows().size() == 1; });
    snapshot(QStringLiteral("buy_add_bar_results.png"));
    QTest::keyClick(edit(), Qt::Key_Return);
    settleUntil([&] { return form().state().lines.size() == 1; });
    // A cleared field and a closed dropdown leave the bar ready for the next product without any
    // extra key.
    EXPECT_TRUE(edit()->text().isEmpty());
    EXPECT_FALSE(part<QWidget>("purchaseAddBarDropdown"));

    // A row of the dropdown; a product already on the form is marked.
    testing::typeInto(edit(), QStringLiteral("bru"));
    settleUntil([&] { return rows().size() == 1; });
    click(rows()[0]);
    settleUntil([&] { return form().state().lines.size() == 2; });
    edit()->setFocus();
    testing::typeInto(edit(), QStringLiteral("zin"));
    settleUntil([&] { return rows().size() == 1; });
    click(rows()[0]);
    settleUntil([&] { return form().state().lines.size() == 3; });
    // Escape closes an open dropdown and keeps the text.
    testing::typeInto(edit(), QStringLiteral("amo"));
    // P1 went onto the form in the first step, so its row must now come back marked as added.
    // Waiting on the row count alone could pass before the mark is there.
    settleUntil([&] { return rows().size() == 1 && rows()[0]->isAdded(); });
    QTest::keyClick(edit(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(part<QWidget>("purchaseAddBarDropdown"));
    EXPECT_EQ(edit()->text(), QStringLiteral("amo"));

    // The supplier by keys: the bar opens its menu, a typed letter finds the
    // name, Enter picks it.
    auto* bar = part<HoverButton>("supplierBar");
    ASSERT_TRUE(bar);
    // The bar becomes active once there are suppliers to choose from. A key sent before that would
    // open no menu and the next wait would run out.
    settleUntil([&] { return bar->isActive(); });
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Space);
    settleUntil([&] { return part<QWidget>("supplierMenuRow") != nullptr; });
    // Typing goes to whatever the open menu focused, with the first row as the fallback when
    // nothing has focus. The letter begins the name of supplier s1.
    testing::typeInto(QApplication::focusWidget() ? QApplication::focusWidget()
                                                  : part<QWidget>("supplierMenuRow"),
                      QStringLiteral("م"));
    settleUntil([&] { return part<QWidget>("supplierMenuRow")->hasFocus(); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([&] { return form().state().supplierId == QStringLiteral("s1"); });
    // The menu has to be gone before the summary is used, or its route could still lie over the
    // page and take the click.
    closedMenusGo();
    completeLines();
    settleUntil([&] { return part<TextBlock>("summaryCity") != nullptr; });
    // The form was given a supplier and no city, so the city shown here has come along with the
    // chosen supplier.
    EXPECT_EQ(part<TextBlock>("summaryCity")->text(), QStringLiteral("البصرة"));
    // The summary's rows start folded away. The click on the fold must bring them up, which the
    // picture below relies on.
    EXPECT_FALSE(part<QWidget>("summaryRows"));
    click(part<QWidget>("summaryFold"));
    ASSERT_TRUE(part<QWidget>("summaryRows"));
    snapshot(QStringLiteral("buy_summary.png"));

    // The total and the pieces are taken now because a successful post empties the form, and
    // afterwards there would be nothing left to compare with.
    const std::int64_t total = form().state().totalIqd();
    // Stock is kept in pieces while a line counts in its own unit, so each quantity is multiplied
    // by its unit factor. A line of 5 with a factor of 20 would count as 100 pieces.
    QHash<QString, std::int64_t> ordered;  // pieces, at each line's level
    for (const PurchaseDraftLine& l : form().state().lines)
        ordered[l.productId] += l.qty * l.unitFactor();
    ASSERT_EQ(ordered.size(), 3);
    // Three lines of 5 at 4,000 make 60,000, which shows that completeLines reached every line and
    // that no discount is taken off.
    EXPECT_EQ(total, 3 * 5 * 4000);
    auto* post = part<HoverButton>("summaryPost");
    ASSERT_TRUE(post && post->isActive());
    click(post);
    // Waits for the invoice and the message together, since the row can be in the database before
    // the message is on screen.
    settleUntil(
        [&] { return count("SELECT count(*) FROM invoices") == 1 && !snackText().isEmpty(); });
    // The document number is wrapped as a left-to-right run, because in Arabic text its parts
    // could otherwise be shown in the wrong order. The expected text has to be wrapped the same
    // way to match.
    EXPECT_TRUE(snackText().startsWith(
        isolate(QStringLiteral("PO-T1-000001"), {.leftToRight = true}) + QStringLiteral(" • ")));
    EXPECT_TRUE(form().state().lines.isEmpty());
    snapshot(QStringLiteral("buy_posted.png"));

    for (const char* product : {"P1", "P2", "P3"})
        EXPECT_EQ(pieces(product), ordered.value(QString::fromLatin1(product))) << product;
    // Guards the loop above, where a count of zero on both sides would also have compared as
    // equal.
    EXPECT_GT(pieces("P2"), 0);
    // The supplier list refreshes some time after the post, hence the wait. Nothing was paid, so
    // the whole total is owed.
    settleUntil([&] {
        const auto sValue = m_container->read(suppliersProvider);
        const auto* s = sValue.valueOrNull();
        return s && s->size() == 1 && s->first().balanceIqd == total;
    });
    // The same sum straight from the ledger, so that the balance above is shown to rest on stored
    // entries and not on a figure kept on screen.
    EXPECT_EQ(count("SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_id = 's1'"),
              total);
}

// Typed results replace the shortages in a dropdown already shown: the box
// takes the rows' height at once, not the empty box's.
TEST_F(PurchaseBuyScreenTest, TheResultsTakeTheirRowsHeightWhenTheyReplaceTheShortages) {
    // Runs at a wide and a narrow window, as the layout may differ between them. The trace names
    // the width when a check fails.
    for (const QSize size : {QSize(1366, 768), QSize(900, 768)}) {
        SCOPED_TRACE(size.width());
        open(size.width(), size.height());
        edit()->setFocus();
        settleUntil([&] { return rows().size() == 1; });
        ASSERT_EQ(rows()[0]->item().id, QStringLiteral("P3"));
        testing::typeInto(edit(), QStringLiteral("amo"));
        // The shortage list also held exactly one row, so the size alone would pass at once on the
        // old content. The id shows that the search results are the ones on screen.
        settleUntil([&] { return rows().size() == 1 && rows()[0]->item().id == "P1"; });
        auto* drop = part<QWidget>("purchaseAddBarDropdown");
        ASSERT_TRUE(drop);
        auto* heading = part<TextBlock>("purchaseAddBarHeading");
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->text(), QStringLiteral("نتائج البحث (1)"));
        // Positions are mapped into the dropdown's own coordinates: a negative y would mean the
        // heading is cut off at the top, and a row bottom beyond the dropdown's height that the
        // row is cut off below.
        EXPECT_GE(heading->mapTo(drop, QPoint(0, 0)).y(), 0);
        for (PickerRow* row : rows()) {
            const int bottom = row->mapTo(drop, QPoint(0, row->height())).y();
            EXPECT_LE(bottom, drop->height()) << row->item().name.toStdString();
            // Fitting inside is not enough, since the layout could get there by squeezing the row
            // below the height it asks for.
            EXPECT_GE(row->height(), row->sizeHint().height());
        }
        snapshot(QStringLiteral("buy_add_bar_results_%1.png").arg(size.width()));
        // Leaves the field empty and the dropdown closed, so the next size starts again from the
        // shortages.
        edit()->clear();
        QTest::keyClick(edit(), Qt::Key_Escape);
        settle();
    }
}

TEST_F(PurchaseBuyScreenTest, APaperPostedBeforeIsContinuedAsItsSecondPart) {
    open();
    // Enters the same paper each time, with the same supplier, number A-77 and date, and presses
    // post. The first call posts straight away and the later ones run into the clash dialog. Each
    // call relies on the previous post having emptied the form.
    auto deliver = [&] {
        CatalogueItem item;
        item.id = QStringLiteral("P1");
        item.name = QStringLiteral("Amoxil");
        item.unitsPerPack = 20;
        item.unitsPerStrip = 10;
        form().addProduct(item, UnitCost{12000, 20}, QStringLiteral("AB12"), QDate(2027, 3, 1));
        form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("مذخر الرافدين")});
        form().setSupplierDoc(QStringLiteral("A-77"), QDate(2026, 3, 9));
        settle();
        click(part<HoverButton>("summaryPost"));
    };
    deliver();
    settleUntil([&] { return count("SELECT count(*) FROM invoices") == 1; });
    deliver();
    settleUntil([&] { return part<QWidget>("docClashModal") != nullptr; });
    // The dialog appears before its list of earlier parts is filled, so the parts get a wait of
    // their own.
    settleUntil([&] { return part<QWidget>("docClashPart") != nullptr; });
    // One part: no part label.
    EXPECT_EQ(part<QWidget>("docClashPartLabel"), nullptr);
    shootClash(QStringLiteral("buy_doc_clash_one"));
    // By keyboard: Tab to the further part, then Space.
    auto* further = part<HoverButton>("docClashContinue");
    ASSERT_NE(further, nullptr);
    // The number of Tab presses is capped at 12, so a button that cannot be reached by keyboard
    // fails the assertion below instead of looping for ever.
    for (int i = 0; i < 12 && !further->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_Tab);
    ASSERT_TRUE(further->hasFocus());
    QTest::keyClick(further, Qt::Key_Space);
    settleUntil([&] { return count("SELECT count(*) FROM invoices") == 2; });
    // The message must name both the part and the paper number, the latter again as an isolated
    // left-to-right run.
    settleUntil([&] {
        return snackText().contains(QStringLiteral("الجزء 2 من القائمة ") +
                                    isolate(QStringLiteral("A-77"), {.leftToRight = true}));
    });
    EXPECT_EQ(count("SELECT MAX(supplier_doc_part) FROM invoices"), 2);

    // Stopping posts nothing and keeps the lines; Enter is the safe answer.
    deliver();
    settleUntil([&] { return part<QWidget>("docClashModal") != nullptr; });
    // Two invoices now carry this paper number, so the dialog lists two parts, and from two on
    // each has its label.
    settleUntil([&] {
        return m_window->findChildren<QWidget*>(QStringLiteral("docClashPart")).size() == 2;
    });
    QStringList labels;
    for (auto* label : m_window->findChildren<TextBlock*>(QStringLiteral("docClashPartLabel")))
        labels.append(label->text());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("الجزء 1"), QStringLiteral("الجزء 2")}));
    shootClash(QStringLiteral("buy_doc_clash_two"));
    // Return goes to whatever the dialog focused by itself. No Tab is pressed first, since the
    // point is which answer a person gets by just hitting Enter.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                    Qt::Key_Return);
    settleUntil([&] { return part<QWidget>("docClashModal") == nullptr; });
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 2);
    EXPECT_EQ(form().state().lines.size(), 1);
    // The action must be back at idle and not left waiting on the question, while the unposted
    // line above stays in the form.
    EXPECT_TRUE(
        std::holds_alternative<PurchaseIdle>(m_container->read(purchaseActionProvider).state()));
}

TEST_F(PurchaseBuyScreenTest, EmptyingTheListAsksFirst) {
    open();
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil");
    // The line has no lot or expiry, as emptying the list does not depend on the lines being
    // complete.
    form().addProduct(item, UnitCost{500, 1});
    form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("مذخر الرافدين")});
    settle();
    click(part<QWidget>("summaryClear"));
    settleUntil([&] { return m_window->findChild<OverlayRoute*>() != nullptr; });
    snapshot(QStringLiteral("buy_clear_question.png"));
    EXPECT_EQ(form().state().lines.size(), 1);  // nothing gone yet
    // Escape counts as a no. The test waits until the route is gone from the window, so the second
    // question is not mistaken for the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleUntil([&] { return m_window->findChild<OverlayRoute*>() == nullptr; });
    EXPECT_EQ(form().state().lines.size(), 1);

    click(part<QWidget>("summaryClear"));
    settleUntil([&] { return part<QWidget>("posConfirmOk") != nullptr; });
    click(part<QWidget>("posConfirmOk"));
    settleUntil([&] { return form().state().lines.isEmpty(); });
    // Emptying removes the lines but keeps the supplier, and with no lines left the button for it
    // goes away.
    EXPECT_EQ(form().state().supplierId, QStringLiteral("s1"));
    EXPECT_FALSE(part<QWidget>("summaryClear"));
}

TEST_F(PurchaseBuyScreenTest, WithoutTheRightToReceiveThePostButtonWaits) {
    // The rights are taken out of the database after SetUp saw them granted, so the provider has
    // to notice the change. The wait makes sure it has before the page is built.
    sql({"DELETE FROM role_permissions WHERE permission IN ('receive_stock', 'manage_products')"});
    settleUntil([&] { return !m_container->read(canProvider(Permission::receiveStock)); });
    open(900, 860);
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil");
    // Lot, expiry, cost and supplier are all filled in, so the post button is not held merely
    // because the line is incomplete.
    form().addProduct(item, UnitCost{500, 1}, QStringLiteral("L1"), QDate(2027, 1, 1));
    form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("مذخر الرافدين")});
    settle();
    EXPECT_TRUE(part<QWidget>("purchaseRightsNote"));
    EXPECT_TRUE(part<QWidget>("summaryRightsNote"));
    EXPECT_FALSE(part<HoverButton>("summaryPost")->isActive());
    EXPECT_FALSE(part<QWidget>("purchaseAddBarNewProduct"));
    snapshot(QStringLiteral("buy_without_right.png"));
}

class PastListsTest : public PurchaseBuyScreenTest {
protected:
    // Inserts n posted purchases whose number, total and time all rise with i, so the newest is
    // the last one. The business date just cycles through the first nine days: list 30 gets 4
    // March while list 26 gets 9 March. List 2 points at a supplier id that is meant to have no
    // row. The minute comes from i, so n has to stay below 60.
    void seedPast(int n) {
        std::vector<std::string> rows;
        for (int i = 1; i <= n; ++i) {
            const std::string no = std::to_string(i);
            rows.push_back(insertRow(
                "invoices", {{"id", "inv" + no},
                             {"doc_type", "purchase"},
                             {"status", "posted"},
                             {"doc_no", "PO-T1-" + std::string(6 - no.size(), '0') + no},
                             {"supplier_id", i == 2 ? "gone" : "s1"},
                             {"total_iqd", std::to_string(i * 10000)},
                             {"business_date", "2026-03-0" + std::to_string(1 + i % 9)},
                             {"occurred_at",
                              "2026-03-09T08:" + std::string(i < 10 ? "0" : "") + no + ":00Z"}}));
        }
        // A bonus receipt is not a list to order again.
        rows.push_back(insertRow("invoices", {{"id", "bon1"},
                                              {"doc_type", "purchase"},
                                              {"status", "posted"},
                                              {"doc_no", "BON-T1-000001"},
                                              {"rep_id", "r1"},
                                              {"occurred_at", "2026-03-09T09:59:00Z"}}));
        sql(rows);
    }
    std::optional<PastPurchase> m_chosen;
    // Tells "closed without a choice" from "still open", since m_chosen is empty in both cases.
    bool m_done = false;
    void showLists() {
        m_done = false;
        // The lambda captures nothing and takes the fixture as an argument: a coroutine keeps its
        // parameters in its frame, whereas captures would be lost with the lambda object while the
        // dialog is still open.
        auto run = [](PastListsTest* self) -> QCoro::Task<> {
            auto shown = showPastLists(self->m_window.get(), *self->m_container);
            self->m_chosen = co_await std::move(shown);
            self->m_done = true;
        };
        // Started without waiting, because the dialog answers only after the test has clicked in
        // it. Tests then wait on m_done for the answer.
        runUnawaited(run(this));
        settleUntil([&] { return part<QWidget>("pastListsModal") != nullptr; });
    }
};

TEST_F(PastListsTest, TheTwelveNewestAndTheOnePicked) {
    seedPast(30);
    open();
    showLists();
    settleUntil([&] { return part<QWidget>("pastListRow") != nullptr; });
    const auto shown = m_window->findChildren<HoverButton*>(QStringLiteral("pastListRow"));
    // Thirty lists are seeded and twelve may show. The assertion is fatal because the first row is
    // used further down.
    ASSERT_EQ(shown.size(), 12);
    QStringList docs;
    for (auto* b : m_window->findChildren<TextBlock*>(QStringLiteral("pastListDocNo")))
        docs << b->text();
    EXPECT_EQ(docs.first(), QStringLiteral("PO-T1-000030"));
    // The bonus receipt is stamped 09:59, later than all the seeded lists, so it would stand first
    // if it were let through.
    EXPECT_FALSE(docs.contains(QStringLiteral("BON-T1-000001")));
    snapshot(QStringLiteral("buy_past_lists.png"));
    click(shown.first());
    settleUntil([&] { return m_done; });
    ASSERT_TRUE(m_chosen);
    EXPECT_EQ(m_chosen->docNo, QStringLiteral("PO-T1-000030"));
}

TEST_F(PastListsTest, NoneYetAndClosingGivesNothing) {
    open();
    form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("مذخر الرافدين")});
    // A copy of the whole state, compared again at the end, so that any field touched by opening
    // or closing the dialog is noticed.
    const PurchaseFormState before = form().state();
    showLists();
    settleUntil([&] { return part<TextBlock>("pastListsNote") != nullptr; });
    EXPECT_EQ(part<TextBlock>("pastListsNote")->text(),
              QStringLiteral("لا توجد قوائم شراء مُرحَّلة بعد. أول قائمة تُدخلها ستظهر هنا."));
    snapshot(QStringLiteral("buy_past_lists_empty.png"));
    click(part<QWidget>("pastListsClose"));
    settleUntil([&] { return m_done; });
    EXPECT_FALSE(m_chosen);
    EXPECT_EQ(form().state(), before);
}

TEST_F(PastListsTest, ADeletedSupplierShowsAsDeleted) {
    seedPast(2);
    open();
    showLists();
    settleUntil([&] { return part<QWidget>("pastListRow") != nullptr; });
    QStringList names;
    for (auto* b : m_window->findChildren<TextBlock*>(QStringLiteral("pastListSupplier")))
        names << b->text();
    // The label reads "deleted supplier". The list itself stays in the dialog although its
    // supplier cannot be found.
    EXPECT_TRUE(names.contains(QStringLiteral("مذخر محذوف")));
}

}  // namespace
}  // namespace velora

namespace velora {
namespace {

class PurchaseHeadFieldsTest : public PurchaseBuyScreenTest {};

// Goes through the head of the form from the supplier to the paid amount in one window. The
// unreadable date and discount are left standing on purpose, as the last check needs them.
TEST_F(PurchaseHeadFieldsTest, TheBoxesShowWhatThePostingTakes) {
    sql(
        {"INSERT INTO suppliers (id, pharmacy_id, name, phone, rating, is_active, created_at, "
         "updated_at) VALUES ('s2', 'ph', 'أدوية النهرين', '07701234567', 'b', 1, 'x', 'x')"});
    open();
    auto* bar = part<HoverButton>("supplierBar");
    // The number after each wait tells which step ran out of time. The waits are fatal since the
    // lines after them use the widgets they waited for.
    ASSERT_TRUE(testing::waitUntil([&] { return bar->isActive(); })) << 1;
    testing::drainEvents(10);
    // Down and Up move between the names.
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return part<QWidget>("supplierMenuRow") != nullptr; }))
        << 2;
    testing::drainEvents(10);
    auto menuRows = [&] {
        QList<HoverButton*> shown;
        for (auto* r : m_window->findChildren<HoverButton*>(QStringLiteral("supplierMenuRow")))
            if (r->isVisible())
                shown << r;
        return shown;
    };
    ASSERT_EQ(menuRows().size(), 2);
    menuRows()[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menuRows()[0], Qt::Key_Down);
    EXPECT_TRUE(menuRows()[1]->hasFocus());
    snapshot(QStringLiteral("buy_supplier_menu.png"));
    QTest::keyClick(menuRows()[1], Qt::Key_Up);
    EXPECT_TRUE(menuRows()[0]->hasFocus());
    // Escape closes it without a choice.
    QTest::keyClick(menuRows()[0], Qt::Key_Escape);
    closedMenusGo();
    EXPECT_TRUE(menuRows().isEmpty());
    EXPECT_FALSE(form().state().supplierId);
    // Typing jumps to the name; Enter picks it.
    QTest::keyClick(bar, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return menuRows().size() == 2; }));
    menuRows()[0]->setFocus(Qt::TabFocusReason);
    // Both letters have to count as one search. The name starting with them belongs to s2, so the
    // choice cannot be confused with s1, whose name starts differently.
    testing::typeInto(menuRows()[0], QStringLiteral("أد"));
    QWidget* found = QApplication::focusWidget();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->accessibleName(), QStringLiteral("أدوية النهرين"));
    QTest::keyClick(found, Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] {
        return form().state().supplierId == QStringLiteral("s2");
    })) << 5;
    closedMenusGo();

    // A day the month lacks is not posted as some other day.
    auto* date = part<ModalTextField>("supplierDocDate");
    // Selecting everything first makes the typed date replace what the box already holds instead
    // of being added to it.
    date->edit()->selectAll();
    testing::typeInto(date->edit(), QStringLiteral("31/04/2025"));
    ASSERT_TRUE(testing::waitUntil([&] {
        return part<TextBlock>("supplierDocDateProblem") != nullptr;
    })) << 6;
    testing::drainEvents(10);
    EXPECT_TRUE(form().state().supplierDocDateUnread);
    // A decimal discount is not held as 0 % while the box shows 7.5.
    auto* discount = part<ModalTextField>("supplierDiscount");
    testing::typeInto(discount->edit(), QStringLiteral("7.5"));
    ASSERT_TRUE(testing::waitUntil([&] {
        return part<TextBlock>("supplierDiscountProblem") != nullptr;
    })) << 7;
    testing::drainEvents(10);
    EXPECT_EQ(part<TextBlock>("supplierDiscountProblem")->text(),
              QStringLiteral("خصم المذخر يجب أن يكون عدداً صحيحاً"));
    // The paid box shows the amount the form clamped to the total.
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil");
    form().addProduct(item, UnitCost{1000, 1}, QStringLiteral("L1"), QDate(2027, 1, 1));
    settle();
    auto* paid = part<ModalTextField>("supplierPaid");
    ASSERT_TRUE(paid);
    testing::typeInto(paid->edit(), QStringLiteral("200000"));
    settle();
    // The amount typed is far above the one small line, so the form cuts it down to the total, and
    // the box must then show that figure and not the 200,000 typed.
    EXPECT_EQ(form().state().paidIqd, form().state().totalIqd());
    EXPECT_EQ(paid->text(), Iqd::format(form().state().totalIqd()));
    // The line and the supplier are complete here, yet the date and the discount still do not
    // read, and that keeps the button off.
    EXPECT_FALSE(part<HoverButton>("summaryPost")->isActive());
    snapshot(QStringLiteral("buy_header_fields.png"));
}

}  // namespace
}  // namespace velora
