// The warehouses page and its form on screen: pictures at each width and at
// 125 %, the buttons without the right, the empty pharmacy, the two
// confirmations of a deactivation, and a warehouse added by keys alone.

#include "features/inventory/presentation/warehouses_page.h"

#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "warehouses_fixture.h"

#include <QLineEdit>

namespace velora {
namespace {

class WarehousesPageTest : public testing::WarehousesFixture {
protected:
    void openPage(int width, int height) {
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
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    QString confirmText() const {
        QStringList texts;
        for (auto* modal : m_window->findChildren<PosModal*>())
            texts << modal->title();
        return texts.join(QLatin1Char('|'));
    }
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
                          {1366, 768, 125, "warehouses-1366-125.png"}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.file);
        DisplayScale::setPercent(s.scale);
        openPage(s.width, s.height);
        settleUntil([&] { return m_page->holder().state().tiles.size() == 3; });
        settle();
        snapshot(QString::fromLatin1(s.file));
    }
    DisplayScale::setPercent(100);
    openPage(1366, 768);
    QTest::mouseClick(shown<PageButton>("warehouseEdit"), Qt::LeftButton);
    settle();
    snapshot(QStringLiteral("warehouse-form-edit.png"));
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
    QTest::mouseClick(shown("warehouse-w3"), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_page->holder().state().detail->id, QStringLiteral("w3"));
}

TEST_F(WarehousesPageTest, NoActiveWarehouseShowsOnlyTheHeaderAndTheEmptyState) {
    seedPerson();
    sql({warehouse("w1", "القديم", "main", std::nullopt, std::nullopt, false)});
    openPage(1366, 768);
    settle();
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
    QTest::mouseClick(shown("posConfirmOk"), Qt::LeftButton);
    settle();
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w3'"), QStringLiteral("1"));

    // The cold room holds 40 pieces: asked, then deactivated.
    QTest::mouseClick(shown("warehouse-w2"), Qt::LeftButton);
    settle();
    QTest::mouseClick(shown<PageButton>("warehouseDeactivate"), Qt::LeftButton);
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
    settleUntil([&] { return m_page->holder().state().tiles.size() == 2; });
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w2'"), QStringLiteral("0"));
    EXPECT_EQ(m_page->holder().state().detail->id, QStringLiteral("w1"));
}

TEST_F(WarehousesPageTest, ANewWarehouseAddedByKeysAlone) {
    seedPerson();
    seedThree();
    openPage(1366, 768);
    settleUntil([&] { return m_page->holder().state().tiles.size() == 3; });
    m_page->setFocus();
    QTest::keyClick(m_page, Qt::Key_N, Qt::ControlModifier);
    settle();
    auto* name = shown<ModalTextField>("warehouseName");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->edit()->hasFocus());
    testing::typeInto(name->edit(), QStringLiteral("فرع الكرادة"));
    settle();
    snapshot(QStringLiteral("warehouse-form-new.png"));
    QTest::keyClick(name->edit(), Qt::Key_Return);
    settleUntil([&] { return m_page->holder().state().tiles.size() == 4; });
    EXPECT_EQ(cell("SELECT kind FROM warehouses WHERE name = 'فرع الكرادة'"),
              QStringLiteral("branch"));
    EXPECT_FALSE(shown("warehouseName"));
}

}  // namespace
}  // namespace velora
