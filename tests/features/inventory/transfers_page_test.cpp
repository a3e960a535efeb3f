// The transfers page on screen: a transfer gathered and sent by keyboard, a
// refusal, a transfer in transit received, the dialogs' answers, a scan and
// the draft's card and footer following each change; found by object name.

#include "features/inventory/presentation/transfers_page.h"
#include "features/inventory/presentation/stocktake_parts.h"
#include "features/inventory/presentation/transfer_dialogs.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/staff/permission.h"
#include "kit/controls/button.h"
#include "kit/input/commit_line_edit.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_card.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace velora::testing {
namespace {

// Drives the transfers page over a seeded database and checks it in three places: the holder's
// view state, the visible widgets and the stored rows. SetUp() puts three batches into w1 and
// leaves w2 as the destination. A test adds what else the page should find at the start, calls
// waitForGate() if it posts, then showPage(), which has to come before the helpers that use m_page
// or its window. Changes arrive through the event loop, so the tests wait for a condition in the
// view before they look at widgets or tables.
class TransfersPageTest : public ScreenFixture {
protected:
    TransfersPageTest() : ScreenFixture(QStringLiteral("inventory")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // b1 starts with 9 pieces, b2 with 6 and b3 with 4, at 250 each; the quantities and sums in
    // the tests rest on these. The device_state rows name the profile and the terminal in use, and
    // the transfer_stock right is one of the two things waitForGate() waits for.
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
             "updated_at) VALUES ('w1', 'ph', 'الرئيسي', 'main', 1, 'a', 'x')",
             "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
             "updated_at) VALUES ('w2', 'ph', 'الفرع', 'branch', 1, 'b', 'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
             "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp1', 'ph', 'manager', 'transfer_stock', 1, 'x')",
             shift({.id = "s1",
                    .pharmacy_id = "ph",
                    .terminal_id = "t1",
                    .shift_no = "SHF-1",
                    .status = "open",
                    .opened_by = "u1",
                    .opened_at = "2026-03-10T06:00:00.000Z",
                    .business_date = "2026-03-10",
                    .more = {{"created_at", "x"}, {"updated_at", "x"}}})});
        product("p1", "Amoxil 500");
        product("p2", "Panadol");
        batch("b1", "p1", "A-100", 9);
        batch("b2", "p1", "B-200", 6);
        batch("b3", "p2", "P-300", 4);
    }

    // The arguments are read as Latin-1, so an Arabic name would come out garbled here. One unit a
    // pack and a strip makes a quantity in the tests a plain number of pieces.
    void product(const char* id, const char* name) {
        sql({QStringLiteral("INSERT INTO products (id, pharmacy_id, name, dosage_form, "
                            "units_per_pack, units_per_strip, created_at, updated_at) VALUES "
                            "('%1', 'ph', '%2', 'tablet', 1, 1, 'x', 'x')")
                 .arg(QLatin1String(id), QLatin1String(name))
                 .toStdString()});
    }
    // The stock comes from a snapshot in w1 and not from movements, so a test can count
    // stock_movements without the opening stock among them. The first arg() call fills %1 and %2
    // together and leaves %3 for the quantity.
    void batch(const char* id, const char* productId, const char* number, int onHand) {
        sql({QStringLiteral("INSERT INTO batches (id, pharmacy_id, product_id, batch_number, "
                            "expiry_date, unit_cost_iqd, received_at, is_quarantined, created_at, "
                            "updated_at) VALUES ('%1', 'ph', '%2', '%3', '2027-06-01', 250, "
                            "'2026-01-05T08:00:00.000Z', 0, 'x', 'x')")
                 .arg(QLatin1String(id), QLatin1String(productId), QLatin1String(number))
                 .toStdString(),
             QStringLiteral("INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, "
                            "product_id, as_of, qty_base_units, created_at) VALUES ('sn-%1', "
                            "'ph', 'w1', '%1', '%2', '2026-03-10T05:00:00.000Z', %3, 'x')")
                 .arg(QLatin1String(id), QLatin1String(productId))
                 .arg(onHand)
                 .toStdString()});
    }
    // A two-step transfer of an earlier version: out of w1, not yet into w2.
    void sentTransfer() {
        // The out movement of −3 has no in movement beside it, which is what leaves 3 pieces on
        // the way. It is stamped 05:30, after the snapshot of 05:00 that batch() writes.
        sql(
            {"INSERT INTO stock_transfers (id, pharmacy_id, doc_no, from_warehouse_id, "
             "to_warehouse_id, status, occurred_at, business_date, created_by, created_at) "
             "VALUES ('tr9', 'ph', 'TRF-X-000007', 'w1', 'w2', 'sent', "
             "'2026-03-09T09:00:00.000Z', '2026-03-09', 'u1', '2026-03-09T09:00:00.000Z')",
             "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
             "movement_type, qty_delta, unit_cost_iqd, transfer_id, occurred_at, business_date, "
             "created_at) VALUES ('mv9', 'ph', 'w1', 'b3', 'p2', 'transfer_out', -3, 250, 'tr9', "
             "'2026-03-10T05:30:00.000Z', '2026-03-09', 'x')"});
    }

    bool gateOpen() {
        return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider));
    }
    // Keeps both providers, then polls until the gate is open and the right is there. If the wait
    // runs out with the gate closed, the assert reports it here, but it leaves this helper and not
    // the calling test, as ASSERT macros do.
    void waitForGate() {
        keep(postingGateProvider);
        keep(canProvider(Permission::transferStock));
        settleUntil([&] {
            return gateOpen() && m_container->read(canProvider(Permission::transferStock));
        });
        ASSERT_TRUE(gateOpen());
    }

    // Returns once both seeded warehouses are in the view, so a test can read the route at once.
    // The page belongs to the widget tree and m_page merely points to it; a further call moves
    // m_page to the new page.
    TransfersPage* showPage(int width = 1366, int height = 768, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        m_page = new TransfersPage(*m_container);
        scope->setChild(m_page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        settleUntil([&] { return view().warehouses.size() == 2; });
        settle();
        return m_page;
    }

    // Skips hidden matches, since a widget can exist without being on screen. Null is a normal
    // answer: the tests wait on it, or use it to show that a dialog, band or footer is gone.
    template <class W = QWidget>
    W* shown(const char* name) const {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    template <class W = QWidget>
    QList<W*> allShown(const char* name) const {
        QList<W*> out;
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                out.append(w);
        }
        return out;
    }
    // This is a reference to the holder's state, so copy a figure that has to outlive a change, as
    // addByKeyboard() does with the line count.
    const TransfersView& view() const { return m_page->holder().state(); }

    // Real Tab presses reach the target, so this also proves that the keyboard can get there. The
    // key goes to the widget in focus, or to the window when there is none. The limit of 80 ends
    // the loop for a target outside the tab order.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0; i < 80 && !target->hasFocus(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    // Types into the search and adds the first result by keyboard.
    void addByKeyboard(const QString& query) {
        QLineEdit* search = m_page->search()->edit();
        tabTo(search);
        QTest::keyClicks(search, query);
        settleUntil([&] { return !view().results.isEmpty(); });
        settle();
        QWidget* result = shown("transferResult");
        tabTo(result);
        // Taken before Enter, because the line may arrive later and the wait below needs the old
        // count to notice it.
        const auto before = view().lines.size();
        QTest::keyClick(result, Qt::Key_Return);
        settleUntil([&] { return view().lines.size() == before + 1; });
        settle();
    }
    // Null when the batch has no visible row. Look a row up again after a change that may have
    // replaced it.
    TransferLineRow* rowOf(const QString& batch) {
        for (auto* row : m_window->findChildren<TransferLineRow*>()) {
            if (row->batchId() == batch && row->isVisible())
                return row;
        }
        return nullptr;
    }
    // A batch outside the draft gives 0, so a wrong id fails the comparison with a real quantity
    // instead of crashing.
    std::int64_t quantityOf(const QString& batch) {
        for (const TransferLineView& l : view().lines) {
            if (l.batchId == batch)
                return l.quantity;
        }
        return 0;
    }
    // The visible strips are joined so that a test can look for part of one message without
    // knowing how many strips show.
    QString stripTexts() {
        QStringList out;
        for (auto* text : allShown<TextBlock>("stocktakeStripText"))
            out.append(text->text());
        return out.join(QLatin1Char('|'));
    }
    // The open dialog's button by name, pressed by keyboard.
    void pressInDialog(const char* name) {
        // A dialog may appear some time after it was asked for, hence the wait before the lookup.
        // A button that Tab cannot reach fails in tabTo().
        settleUntil([&] { return shown(name) != nullptr; });
        QWidget* button = shown(name);
        ASSERT_TRUE(button);
        tabTo(button);
        QTest::keyClick(button, Qt::Key_Space);
        settle();
    }

    TransfersPage* m_page = nullptr;
};

TEST_F(TransfersPageTest, ThreeBatchesGatheredAndSentByKeyboard) {
    waitForGate();
    showPage();
    // The search takes the focus on entry; the route is the terminal's
    // warehouse to the other one.
    EXPECT_TRUE(m_page->search()->edit()->hasFocus());
    EXPECT_EQ(view().fromId, QStringLiteral("w1"));
    EXPECT_EQ(view().toId, QStringLiteral("w2"));

    addByKeyboard(QStringLiteral("A-100"));
    addByKeyboard(QStringLiteral("B-200"));
    addByKeyboard(QStringLiteral("P-300"));
    ASSERT_EQ(view().lines.size(), 3);
    EXPECT_TRUE(m_page->search()->edit()->text().isEmpty());

    // b1: typed 7 (Arabic-Indic digits) and Enter; b2: "+" twice; b3: "نقل الكل".
    CommitLineEdit* field = rowOf(QStringLiteral("b1"))->field();
    tabTo(field);
    // A new line starts at 1, and selecting it makes the typed digit replace it instead of
    // standing beside it. The digit is Arabic-Indic, so this also tests that the field reads those
    // as numbers.
    field->selectAll();
    typeInto(field, QStringLiteral("٧"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(quantityOf(QStringLiteral("b1")), 7);
    EXPECT_TRUE(field->hasFocus());
    QWidget* plus = rowOf(QStringLiteral("b2"))->plus();
    tabTo(plus);
    QTest::keyClick(plus, Qt::Key_Space);
    settle();
    // Looked up anew, since the first press may have replaced the row. One press uses Space and
    // the other Return, so both keys are tested: 1 + 1 + 1 = 3.
    plus = rowOf(QStringLiteral("b2"))->plus();
    tabTo(plus);
    QTest::keyClick(plus, Qt::Key_Return);
    settle();
    EXPECT_EQ(quantityOf(QStringLiteral("b2")), 3);
    QWidget* takeAll = nullptr;
    for (auto* b :
         rowOf(QStringLiteral("b3"))->findChildren<Button*>(QStringLiteral("transferTakeAll")))
        takeAll = b;
    tabTo(takeAll);
    QTest::keyClick(takeAll, Qt::Key_Space);
    settle();
    EXPECT_EQ(quantityOf(QStringLiteral("b3")), 4);
    // 7 of b1, 3 of b2 and 4 of b3 make 14, and 14 x 250 is 3,500.
    ASSERT_TRUE(view().footer);
    EXPECT_EQ(view().footer->unitsLine, QStringLiteral("14 وحدة · 3,500"));

    QTest::keyClick(m_window.get(), Qt::Key_Return, Qt::ControlModifier);
    settleUntil([&] { return shown("transferSendDialog") != nullptr; });
    auto* note = shown<ModalTextArea>("transferSendNote");
    ASSERT_TRUE(note);
    tabTo(note->edit());
    // The blanks are there on purpose: the query on stock_transfers below matches the trimmed note
    // exactly.
    typeInto(note->edit(), QStringLiteral("  مع أحمد "));
    pressInDialog("transferSendConfirm");
    settleUntil([&] { return view().lines.isEmpty() && view().notice; });

    EXPECT_EQ(*view().notice, QStringLiteral("نُقلت 14 وحدة من الرئيسي إلى الفرع"));
    EXPECT_TRUE(stripTexts().contains(QStringLiteral("نُقلت 14 وحدة")));
    // Three batches with an out and an in movement each make 6. The transfer is thus complete in
    // one step, which the 14 pieces in w2 and a history entry that is not in transit confirm.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE transfer_id IS NOT NULL"), 6);
    EXPECT_EQ(count("SELECT count(*) FROM stock_transfers WHERE note = 'مع أحمد'"), 1);
    EXPECT_EQ(count("SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements WHERE "
                    "warehouse_id = 'w2'"),
              14);
    settleUntil([&] { return view().history.size() == 1; });
    EXPECT_FALSE(view().history[0].inTransit);
}

TEST_F(TransfersPageTest, ARefusalKeepsTheDraftAndShowsTheMessage) {
    waitForGate();
    showPage();
    // The draft now holds 1 of the 4 pieces in stock. The insert that follows takes those 4 out of
    // w1 behind the page's back, so the send is asked for while the source has nothing left.
    addByKeyboard(QStringLiteral("P-300"));
    // Stock leaves the source after the batch was added: the repository refuses.
    sql(
        {"INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
         "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES ('mv1', 'ph', "
         "'w1', 'b3', 'p2', 'sale_out', -4, '2026-03-10T08:00:00.000Z', '2026-03-10', 'x')"});
    m_page->holder().requestSend();
    pressInDialog("transferSendConfirm");
    settleUntil([&] { return view().error.has_value(); });
    // A refusal must leave things as they were: the line stays in the draft for another try, and
    // the attempt leaves no transfer row behind.
    EXPECT_EQ(view().lines.size(), 1);
    EXPECT_TRUE(stripTexts().contains(*view().error));
    EXPECT_EQ(count("SELECT count(*) FROM stock_transfers"), 0);
}

TEST_F(TransfersPageTest, ASentTransferIsReceivedFromTheBand) {
    sentTransfer();
    waitForGate();
    showPage();
    settleUntil([&] { return !view().transit.isEmpty(); });
    ASSERT_NE(shown("transfersTransit"), nullptr);
    ASSERT_NE(shown("transfersInTransitPill"), nullptr);

    QWidget* receive = shown("transfersReceive");
    tabTo(receive);
    QTest::keyClick(receive, Qt::Key_Return);
    settleUntil([&] { return shown("transferReceiveDialog") != nullptr; });
    // The button names the units "الكميات المرسلة" shows; every out line is listed.
    ASSERT_NE(shown<ModalKeyValue>("transferReceiveUnits"), nullptr);
    auto* confirm = shown<PosModalButton>("transferReceiveConfirm");
    ASSERT_TRUE(confirm);
    // The label, the view's document and the listed lines have to agree on the one seeded movement
    // of −3: 3 units in 1 line.
    EXPECT_EQ(confirm->label(), QStringLiteral("استلام 3 وحدة"));
    EXPECT_EQ(view().receiveConfirm->doc.units, 3);
    EXPECT_EQ(allShown("transferReceiveLine").size(), 1);
    pressInDialog("transferReceiveConfirm");
    settleUntil([&] { return view().transit.isEmpty() && view().notice; });
    EXPECT_EQ(*view().notice, QStringLiteral("دخلت 3 وحدة إلى الفرع"));
    EXPECT_EQ(shown("transfersTransit"), nullptr);
    EXPECT_EQ(count("SELECT count(*) FROM stock_transfers WHERE status = 'received'"), 1);
}

TEST_F(TransfersPageTest, TheSendDialogReturnsTheTrimmedNoteOrNothing) {
    showPage();
    const TransferSendConfirm send{QStringLiteral("الرئيسي"), QStringLiteral("الفرع"), 2, 5, 900};
    struct Case {
        const char* typed;
        const char* press;  // none: the dialog's close button
        std::optional<QString> want;
    };
    // Confirming returns the note trimmed, and an empty note still counts as an answer, unlike
    // going back, which returns no result. A null press sends Escape to the dialog.
    const Case cases[] = {{" x ", "transferSendConfirm", QStringLiteral("x")},
                          {"", "transferSendConfirm", QString()},
                          {"x", "transferSendBack", std::nullopt},
                          {"x", nullptr, std::nullopt}};
    for (const Case& c : cases) {
        // The outer optional says whether the callback has run, the inner one what it brought.
        // With one level, a dismissed dialog would look like one that has not answered yet.
        std::optional<std::optional<TransferSendResult>> got;
        showSendTransferDialog(m_page, send,
                               [&](std::optional<TransferSendResult> r) { got = std::move(r); });
        settleUntil([&] { return shown<ModalTextArea>("transferSendNote") != nullptr; });
        shown<ModalTextArea>("transferSendNote")->setText(QString::fromUtf8(c.typed));
        if (c.press) {
            pressInDialog(c.press);
        } else {
            QTest::keyClick(
                QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                Qt::Key_Escape);
        }
        settleUntil([&] { return got.has_value(); });
        ASSERT_TRUE(got) << c.typed;
        EXPECT_EQ(got->has_value() ? std::optional<QString>((*got)->note) : std::nullopt, c.want)
            << c.typed;
        // The next case looks its widgets up by the same names, so this dialog has to be gone
        // first or its note field could be found instead.
        settleUntil([&] { return shown("transferSendDialog") == nullptr; });
    }
}

TEST_F(TransfersPageTest, AScanOfOneBatchAddsItAndAnUnknownCodeLeavesTheSearch) {
    waitForGate();
    showPage();
    // The name alone fits b1 and b2. The batch code settles on b2, which goes into the draft with
    // a quantity of 1, and the search stays empty.
    m_container->read(inventoryScanProvider)
        .set(QStringLiteral("Amoxil"), QStringLiteral("B-200"), QStringList{});
    settleUntil([&] { return view().lines.size() == 1; });
    EXPECT_EQ(view().lines[0].batchId, QStringLiteral("b2"));
    EXPECT_EQ(view().lines[0].quantity, 1);
    EXPECT_TRUE(view().search.isEmpty());

    // Two batches match the name and no batch code picks one.
    m_container->read(inventoryScanProvider)
        .set(QStringLiteral("Amoxil"), std::nullopt, QStringList{});
    // With nothing to choose by, the name stays in the search with both results on offer, and the
    // draft keeps its one line.
    settleUntil([&] { return view().results.size() == 2; });
    settle();
    EXPECT_EQ(view().search, QStringLiteral("Amoxil"));
    EXPECT_EQ(view().lines.size(), 1);
    EXPECT_NE(shown("transfersResults"), nullptr);
}

// The rows, the card's count and the footer are updated in place rather
// than built again: after each change they must show the draft as it is.
TEST_F(TransfersPageTest, TheDraftCardAndFooterFollowEachChange) {
    waitForGate();
    showPage();
    // Goes through the holder, as this test is about what the card shows and not about the keys.
    // The batch number narrows the results to one before the add.
    auto add = [&](const char* query, const char* batch) {
        m_page->holder().setSearch(QString::fromLatin1(query));
        settleUntil([&] { return view().results.size() == 1; });
        m_page->holder().add(QString::fromLatin1(batch));
        settle();
    };
    // The rows top to bottom, checked to stand one rule apart from the first.
    auto rows = [&] {
        QList<TransferLineRow*> shownRows = allShown<TransferLineRow>("transferLineRow");
        // findChildren() follows the widget tree, which need not match the order on screen, so the
        // rows are sorted by position first.
        std::sort(shownRows.begin(), shownRows.end(),
                  [](TransferLineRow* a, TransferLineRow* b) { return a->y() < b->y(); });
        QStringList ids;
        for (int i = 0; i < shownRows.size(); ++i) {
            // In Qt bottom() is the top plus the height minus 1. A row 40 high at 0 has its bottom
            // at 39, so the next one has to start at 41, which leaves pixel 40 for the rule.
            const int top = i == 0 ? 0 : shownRows[i - 1]->geometry().bottom() + 2;
            EXPECT_EQ(shownRows[i]->y(), top) << i;
            ids << shownRows[i]->batchId();
        }
        return ids.join(QLatin1Char(','));
    };
    auto title = [&] {
        auto* card = shown("transfersLines");
        auto* bar = card ? card->findChild<PageCardTitleBar*>() : nullptr;
        return bar ? bar->shownTitle() : QString();
    };
    // This lambda returns nothing because ASSERT needs a void function; rows() returns text and so
    // uses EXPECT. The expected texts come from the view, which ties the widgets to the state,
    // while the fixed figures in the test tie the state to the right sums.
    auto footerShowsTheDraft = [&] {
        ASSERT_TRUE(view().footer);
        auto* count = shown<TextBlock>("transfersFooterCount");
        auto* units = shown<TextBlock>("transfersFooterUnits");
        ASSERT_TRUE(count && units);
        EXPECT_EQ(count->text(), view().footer->countLine);
        EXPECT_EQ(units->text(), stocktakeBidi(view().footer->unitsLine));
        for (const TransferLineView& line : view().lines) {
            auto* value = rowOf(line.batchId)->findChild<TextBlock*>("transferLineValue");
            EXPECT_EQ(value->text(), isolate(line.value, {.leftToRight = true}));
            EXPECT_EQ(rowOf(line.batchId)->field()->text(), QString::number(line.quantity));
        }
    };

    EXPECT_EQ(title(), QStringLiteral("أسطر النقل"));
    EXPECT_TRUE(shown("transfersEmptyDraft"));
    add("A-100", "b1");
    add("B-200", "b2");
    add("P-300", "b3");
    EXPECT_EQ(rows(), QStringLiteral("b1,b2,b3"));
    EXPECT_EQ(title(), QStringLiteral("أسطر النقل  3"));
    EXPECT_FALSE(shown("transfersEmptyDraft"));
    footerShowsTheDraft();

    // A typed quantity: the line's value and the footer follow.
    CommitLineEdit* field = rowOf(QStringLiteral("b2"))->field();
    // The text goes in first and commit() hands it to the draft. Lines of 1, 5 and 1 then make 7
    // pieces, worth 7 x 250 = 1,750.
    field->setText(QStringLiteral("5"));
    field->commit();
    settle();
    EXPECT_EQ(quantityOf(QStringLiteral("b2")), 5);
    EXPECT_EQ(view().footer->unitsLine, QStringLiteral("7 وحدة · 1,750"));
    footerShowsTheDraft();

    // The first line removed, then the last: no rule is left above the rows.
    m_page->holder().drop(QStringLiteral("b1"));
    settle();
    EXPECT_EQ(rows(), QStringLiteral("b2,b3"));
    EXPECT_EQ(title(), QStringLiteral("أسطر النقل  2"));
    footerShowsTheDraft();
    m_page->holder().drop(QStringLiteral("b3"));
    settle();
    EXPECT_EQ(rows(), QStringLiteral("b2"));
    footerShowsTheDraft();

    // Emptied, then a line again.
    m_page->holder().clear();
    settle();
    EXPECT_EQ(rows(), QString());
    EXPECT_EQ(title(), QStringLiteral("أسطر النقل"));
    EXPECT_TRUE(shown("transfersEmptyDraft"));
    EXPECT_FALSE(shown("transfersFooter"));
    add("P-300", "b3");
    add("A-100", "b1");
    // Rows stand in the order of adding, not of batch id, so b3 comes first this time.
    EXPECT_EQ(rows(), QStringLiteral("b3,b1"));
    EXPECT_EQ(title(), QStringLiteral("أسطر النقل  2"));
    EXPECT_FALSE(shown("transfersEmptyDraft"));
    footerShowsTheDraft();
}

TEST_F(TransfersPageTest, LooksRightAtEachSize) {
    sentTransfer();
    waitForGate();
    const QList<std::tuple<int, int, int, const char*>> sizes{{1366, 768, 100, "1366"},
                                                              {1280, 800, 100, "1280"},
                                                              {900, 800, 100, "900"},
                                                              {1366, 768, 125, "1366-125"},
                                                              {390, 844, 100, "390"}};
    for (const auto& [w, h, percent, tag] : sizes) {
        showPage(w, h, percent);
        settleUntil([&] { return !view().transit.isEmpty(); });
        m_page->holder().setSearch(QStringLiteral("Amoxil"));
        settleUntil([&] { return view().results.size() == 2; });
        m_page->holder().add(QStringLiteral("b1"));
        // Adding a line empties the search, so it is set again to have the results and the draft
        // in the picture together.
        m_page->holder().setSearch(QStringLiteral("Amoxil"));
        settleUntil([&] { return view().results.size() == 2; });
        // 12 is more than the 9 in stock. The draft keeps it instead of cutting it down, which
        // brings up the danger tone; the 3 further down is within the stock and brings back the
        // plain one.
        m_page->holder().commitQuantity(QStringLiteral("b1"), QStringLiteral("12"));
        settle();
        snapshot(QStringLiteral("transfers-%1.png").arg(QLatin1String(tag)));
        // The quantity stands whole inside its box, clear of the box's border,
        // in the danger tone while the line asks for more than the source has.
        auto* field = qobject_cast<QLineEdit*>(shown("transferQuantity"));
        ASSERT_TRUE(field) << tag;
        // A widget's geometry is in its parent's coordinates, so it can be compared with the
        // parent's rect. Taking 1 pixel off each side leaves the border out.
        const QRect box = field->parentWidget()->rect().adjusted(1, 1, -1, -1);
        EXPECT_TRUE(box.contains(field->geometry())) << tag;
        EXPECT_EQ(field->palette().color(QPalette::Text), Roles::danger.base) << tag;
        m_page->holder().commitQuantity(QStringLiteral("b1"), QStringLiteral("3"));
        settle();
        // The field pointer from before the second commit is used again, which relies on the row
        // being updated in place. A row built anew would leave it dangling.
        EXPECT_EQ(field->palette().color(QPalette::Text), Roles::ink.strong) << tag;
        m_page->holder().requestSend();
        settleUntil([&] { return shown("transferSendDialog") != nullptr; });
        settle();
        snapshot(QStringLiteral("transfers-send-%1.png").arg(QLatin1String(tag)));
        // Going back closes the dialog without sending, so b1 still has its 9 pieces when the next
        // size asks for 12 and then 3.
        pressInDialog("transferSendBack");
    }
}

}  // namespace
}  // namespace velora::testing
