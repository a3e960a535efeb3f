// The warehouses page and its form on screen: pictures at each width and at
// 125 %, the cards following the selection, the buttons without the right,
// the empty pharmacy, the two confirmations of a deactivation, and a
// warehouse added by keys alone.

#include "features/inventory/presentation/warehouses_page.h"

#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "warehouses_fixture.h"

#include <QAbstractItemModel>
#include <QLineEdit>

namespace velora {
namespace {

// Drives the warehouses page in a window over a seeded database and checks it from three sides:
// the widgets found by object name, the state of the page's holder, and the rows left in the
// tables. A test seeds the person and the warehouses first, then opens the page, and where tiles
// are expected it waits until the holder lists the right number before it clicks or takes a
// picture. Selections, edits and deactivations reach the screen through that holder, so a check
// after each of them needs the event loop to settle first.
class WarehousesPageTest : public testing::WarehousesFixture {
protected:
    void openPage(int width, int height) {
        // The window is made once and only resized later, while the scope and the page are new on
        // each call. The window owns its central widget and drops the former one, so a page
        // pointer kept from before this call must not be used again.
        if (!m_window)
            window(width, height);
        else
            m_window->resize(width, height);
        auto* scope = new PosLayoutScope;
        m_page = new WarehousesPage(*m_container);
        scope->setChild(m_page);
        m_window->setCentralWidget(scope);
        settle();
    }
    void seedThree() {
        // The three differ in shape on purpose of the checks below: w1 holds two batches, 120 + 50
        // = 170 units, w2 a single batch of 40, and w3 none at all. The deactivation test relies
        // on the 40 in its message.
        sqlAll({{warehouse("w1", "المخزن الرئيسي", "main", "200"),
                 warehouse("w2", "غرفة التبريد", "cold", "50"),
                 warehouse("w3", "فرع المنصور", "branch")},
                stock("w1", "b1", 120),
                stock("w1", "b2", 50),
                stock("w2", "b3", 40)});
        sql({"UPDATE warehouses SET location = 'الطابق الأرضي — خلف الكاونتر' WHERE id = 'w1'"});
    }
    template <class W = QWidget>
    W* shown(const char* name) const {
        // findChildren also returns hidden widgets, such as those a card keeps for another
        // selection, so the first visible match is taken. Null means that nothing of that name and
        // type is on screen, which the tests use to check absence.
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    QString confirmText() const {
        QStringList texts;
        // The titles of all modals in the window are joined, visible or not, so callers look for a
        // part of the text rather than for equality.
        for (auto* modal : m_window->findChildren<PosModal*>())
            texts << modal->title();
        return texts.join(QLatin1Char('|'));
    }
    // Owned by the window through the scope; valid from openPage until the next call of it or the
    // end of the window.
    WarehousesPage* m_page = nullptr;
};

TEST_F(WarehousesPageTest, PicturesOfThePageAndItsForm) {
    seedPerson();
    seedThree();
    struct Size {
        int width;
        int height;
        int scale;
        const char* file;
    };
    const Size sizes[] = {{1366, 768, 100, "warehouses-1366.png"},
                          {1280, 800, 100, "warehouses-1280.png"},
                          {900, 800, 100, "warehouses-900.png"},
                          {1366, 768, 125, "warehouses-1366-125.png"},
                          {390, 844, 100, "warehouses-390.png"}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.file);
        // The scale is set before the page is built, so that the new page takes its sizes from it
        // from the start.
        DisplayScale::setPercent(s.scale);
        openPage(s.width, s.height);
        // The tiles come from the database after the page is built. The first wait is for the
        // data, the settle after it for the widgets made from that data.
        settleUntil([&] { return m_page->holder().state().tiles.size() == 3; });
        settle();
        snapshot(QString::fromLatin1(s.file));
    }
    // The scale outlives a page, so it is put back here whatever the last row of the table used;
    // otherwise the form's picture would depend on the order of the sizes.
    DisplayScale::setPercent(100);
    openPage(1366, 768);
    QTest::mouseClick(shown<PageButton>("warehouseEdit"), Qt::LeftButton);
    settle();
    snapshot(QStringLiteral("warehouse-form-edit.png"));
}

// The cards keep their widgets from one selection to the next: what they
// show must still be the selected warehouse's, whichever shape it has.
TEST_F(WarehousesPageTest, TheCardsFollowTheSelectionAndLookAsWhenFirstShown) {
    seedPerson();
    seedThree();
    // Two movements in the cold room as in the main one, the latest of another type.
    sql({testing::insertRow("stock_movements", {{"warehouse_id", "w2"},
                                                {"batch_id", "b3"},
                                                {"product_id", "pr-b3"},
                                                {"movement_type", "sale_out"},
                                                {"qty_delta", "-5"},
                                                {"occurred_at", "2026-03-09T10:00:00.000Z"}})});
    openPage(1366, 768);
    settleUntil([&] { return m_page->holder().state().tiles.size() == 3; });
    settle();
    // Kept for the pixel comparison at the end, so it must be taken before any selection or
    // resize.
    const QImage first = m_window->grab().toImage();
    snapshot(QStringLiteral("warehouses-select-first.png"));

    // Compares what is visible with the detail in the holder's state, not with fixed texts, so it
    // serves any of the three warehouses. A failed ASSERT in it leaves only the lambda; the test
    // itself goes on.
    auto showsDetail = [&](const char* id) {
        SCOPED_TRACE(id);
        const WarehouseDetailView& d = *m_page->holder().state().detail;
        ASSERT_EQ(d.id, QString::fromLatin1(id));
        auto* batches = shown<PageCard>("warehouseBatches");
        ASSERT_TRUE(batches);
        // Only the start of the title is compared, so text that the card adds after it does not
        // fail the check.
        EXPECT_TRUE(batches->titleBar()->shownTitle().startsWith(d.batchesTitle));
        EXPECT_EQ(shown<TextBlock>("warehouseBatchesTotal")->text(), d.batchesTotal);
        if (d.batches.isEmpty()) {
            EXPECT_TRUE(shown("warehouseBatchesEmpty"));
            EXPECT_FALSE(shown("warehouseBatchesTable"));
        } else {
            auto* table = shown<PageTable>("warehouseBatchesTable");
            ASSERT_TRUE(table);
            const QAbstractItemModel* model = table->view()->model();
            ASSERT_EQ(model->rowCount(), d.batches.size());
            // The rows must come in the order of the view's batches; column 0 is compared with the
            // name and column 3 with the quantity.
            for (int r = 0; r < d.batches.size(); ++r) {
                EXPECT_EQ(model->index(r, 0).data().toString(), d.batches[r].name);
                EXPECT_EQ(model->index(r, 3).data().toString(), d.batches[r].qty);
            }
        }
        for (const WarehouseDetailLine& line : d.lines) {
            bool found = false;
            // All the values share one object name, so each is told apart by its label property.
            // The flag makes a line without any visible value fail, which the loop alone would
            // pass over.
            for (auto* value : m_window->findChildren<TextBlock*>("warehouseDetailValue")) {
                if (value->isVisible() && value->property("detailLabel") == line.label) {
                    EXPECT_EQ(value->text(), line.value) << line.label.toStdString();
                    found = true;
                }
            }
            EXPECT_TRUE(found) << line.label.toStdString();
        }
        // Only visible pills and quantities are collected, in the order of the window's children.
        // One left over from a warehouse with more movements makes the list too long, and one not
        // refreshed makes it differ.
        QStringList pills;
        QStringList quantities;
        for (auto* pill : m_window->findChildren<PagePill*>("warehouseMoveType")) {
            if (pill->isVisible())
                pills << pill->options().label;
        }
        for (auto* qty : m_window->findChildren<TextBlock*>("warehouseMoveQty")) {
            if (qty->isVisible())
                quantities << qty->text();
        }
        QStringList wantPills;
        QStringList wantQuantities;
        for (const WarehouseMoveView& m : d.moves) {
            wantPills << m.label;
            wantQuantities << m.qty;
        }
        EXPECT_EQ(pills, wantPills);
        EXPECT_EQ(quantities, wantQuantities);
        EXPECT_EQ(shown("warehouseMovesEmpty") != nullptr, d.moves.isEmpty());
    };

    // The cold room: one batch where the main one has two, a sale beside an
    // opening; the branch: no batch and no movement; the main one again on a
    // phone, then back across both breakpoints.
    m_page->holder().select(QStringLiteral("w2"));
    settle();
    showsDetail("w2");
    m_page->holder().select(QStringLiteral("w3"));
    settle();
    showsDetail("w3");
    // Below 1180 the details stand under the batches, not beside them.
    m_window->resize(1100, 768);
    settle();
    auto* batches = shown("warehouseBatches");
    auto* details = shown("warehouseDetails");
    ASSERT_TRUE(batches && details);
    // Both points are mapped to the window because the two cards may have different parents. The
    // top of the details must be at or below the first row under the batches.
    EXPECT_GE(details->mapTo(m_window.get(), QPoint()).y(),
              batches->mapTo(m_window.get(), QPoint(0, batches->height())).y());
    // On a phone the tiles' smaller minimum puts all three on one row.
    m_window->resize(700, 768);
    settle();
    ASSERT_TRUE(shown("warehouse-w1") && shown("warehouse-w3"));
    EXPECT_EQ(shown("warehouse-w3")->y(), shown("warehouse-w1")->y());
    m_page->holder().select(QStringLiteral("w1"));
    settle();
    showsDetail("w1");
    // Back at the first size with the first warehouse selected, the window must look as it did at
    // the start, so anything that a selection or a breakpoint leaves behind shows up.
    m_window->resize(1366, 768);
    settle();
    snapshot(QStringLiteral("warehouses-select-back.png"));
    // QImage compares the pixels. A failure here reports only a false value; the two pictures
    // saved by this test show where they differ.
    EXPECT_TRUE(m_window->grab().toImage() == first);
}

TEST_F(WarehousesPageTest, WithoutTheRightTheButtonsAreOffAndTilesStillSelect) {
    seedPerson(false);
    seedThree();
    openPage(1366, 768);
    settleUntil([&] { return m_page->holder().state().tiles.size() == 3; });
    for (const char* name : {"warehousesAdd", "warehouseEdit", "warehouseDeactivate"}) {
        SCOPED_TRACE(name);
        auto* button = shown<PageButton>(name);
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabledButton());
    }
    // The first warehouse is selected when the page opens, so w3 in the detail can only come from
    // this click.
    QTest::mouseClick(shown("warehouse-w3"), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_page->holder().state().detail->id, QStringLiteral("w3"));
}

TEST_F(WarehousesPageTest, NoActiveWarehouseShowsOnlyTheHeaderAndTheEmptyState) {
    seedPerson();
    // The last argument makes the only warehouse inactive: the table has a row, but the page has
    // no tile to wait for, hence the plain settle below.
    sql({warehouse("w1", "القديم", "main", std::nullopt, std::nullopt, false)});
    openPage(1366, 768);
    settle();
    // Asserted first, because the three absences after it would also hold on a page that has drawn
    // nothing yet.
    ASSERT_TRUE(shown("warehousesEmpty"));
    EXPECT_FALSE(shown("warehousesStats"));
    EXPECT_FALSE(shown("warehouseTiles"));
    EXPECT_FALSE(shown("warehouseDetails"));
}

TEST_F(WarehousesPageTest, TheTwoConfirmationsOfADeactivation) {
    seedPerson();
    seedThree();
    sql({terminal("t9", "T9", "w3", false)});
    openPage(1366, 768);
    settleUntil([&] { return m_page->holder().state().tiles.size() == 3; });

    // A terminal (inactive) still defaults to the branch: refused.
    QTest::mouseClick(shown("warehouse-w3"), Qt::LeftButton);
    settle();
    QTest::mouseClick(shown<PageButton>("warehouseDeactivate"), Qt::LeftButton);
    settleUntil([&] { return confirmText().contains(QStringLiteral("لا يمكن إيقاف هذا المخزن")); });
    settle();
    snapshot(QStringLiteral("warehouse-refused.png"));
    // On a refusal this button only closes the message; the row is read from the database to prove
    // that nothing was written.
    QTest::mouseClick(shown("posConfirmOk"), Qt::LeftButton);
    settle();
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w3'"), QStringLiteral("1"));

    // The cold room holds 40 pieces: asked, then deactivated.
    QTest::mouseClick(shown("warehouse-w2"), Qt::LeftButton);
    settle();
    QTest::mouseClick(shown<PageButton>("warehouseDeactivate"), Qt::LeftButton);
    // The refusal used a button of the same name, so it must be gone by now, or this wait would
    // end at once on the old one.
    settleUntil([&] { return shown("posConfirmOk") != nullptr; });
    settle();
    bool found = false;
    for (auto* text : m_window->findChildren<TextBlock*>()) {
        if (text->text().contains(QStringLiteral("يحتوي على 40 وحدة")))
            found = true;
    }
    EXPECT_TRUE(found);
    snapshot(QStringLiteral("warehouse-confirm.png"));
    QTest::mouseClick(shown("posConfirmOk"), Qt::LeftButton);
    // The list shrinks from 3 to 2 only after the write has come back to the page, so the database
    // is read after this wait.
    settleUntil([&] { return m_page->holder().state().tiles.size() == 2; });
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w2'"), QStringLiteral("0"));
    EXPECT_EQ(m_page->holder().state().detail->id, QStringLiteral("w1"));
}

TEST_F(WarehousesPageTest, ANewWarehouseAddedByKeysAlone) {
    seedPerson();
    seedThree();
    openPage(1366, 768);
    settleUntil([&] { return m_page->holder().state().tiles.size() == 3; });
    // The shortcut is handled from the page, so the page gets the focus before the keys are sent.
    m_page->setFocus();
    QTest::keyClick(m_page, Qt::Key_N, Qt::ControlModifier);
    settle();
    auto* name = shown<ModalTextField>("warehouseName");
    ASSERT_TRUE(name);
    // The form must put the focus in the name field by itself, or typing without the mouse would
    // not be possible.
    EXPECT_TRUE(name->edit()->hasFocus());
    testing::typeInto(name->edit(), QStringLiteral("فرع الكرادة"));
    settle();
    snapshot(QStringLiteral("warehouse-form-new.png"));
    QTest::keyClick(name->edit(), Qt::Key_Return);
    settleUntil([&] { return m_page->holder().state().tiles.size() == 4; });
    // No kind was chosen in the form, so this is the one it saves when left untouched.
    EXPECT_EQ(cell("SELECT kind FROM warehouses WHERE name = 'فرع الكرادة'"),
              QStringLiteral("branch"));
    EXPECT_FALSE(shown("warehouseName"));
}

}  // namespace
}  // namespace velora
