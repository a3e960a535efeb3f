// The sell page on screen: products found and put on the bill by keyboard
// alone and by a click, the search routed like a scan on Enter, the loading
// pane only on the first load, the empty texts, the view switch by width,
// and pictures of the page at the usual widths and at 125 %.

#include "core/providers/provider_container.h"
#include "core/providers/state_holder_provider.h"
#include "core/scanner/scan_capture_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "features/kits/presentation/kits_button.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/scanner/application/scan_router.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/cart_panel.h"
#include "features/sell/presentation/product_grid.h"
#include "features/sell/presentation/sell_filter_bar.h"
#include "features/sell/presentation/sell_page.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace velora {
namespace {

// The selling catalogue as the test hands it over: none is a first load.
class SellPageTestCatalogue : public StateHolder<std::optional<CatalogueList>> {
    Q_OBJECT
public:
    void set(CatalogueList list) { setState(std::move(list)); }
};

const StateHolderProvider<SellPageTestCatalogue> sellPageTestCatalogueProvider{
    QStringLiteral("sellPageTestCatalogueProvider"),
    [](Ref&) { return std::make_unique<SellPageTestCatalogue>(); }};

CatalogueItem sellScreenItem(int i, std::int64_t qty) {
    static const char* stems[] = {"Amoxil 500mg", "Augmentin 1g", "Panadol Extra",   "Brufen 400",
                                  "Zinnat 250",   "Flagyl 500",   "Ventolin Inhaler"};
    CatalogueItem it;
    it.id = QStringLiteral("p%1").arg(i);
    it.name = QStringLiteral("%1 #%2").arg(QLatin1String(stems[i % 7])).arg(i);
    it.dosageForm = i % 3 == 0   ? DosageForm::tablet
                    : i % 3 == 1 ? DosageForm::capsule
                                 : DosageForm::bottle;
    it.qtyOnHand = qty;
    it.lowStockUnits = 5;
    it.stockLevel = stock_level::of(qty, 5);
    it.unitsPerStrip = 10;
    it.unitsPerPack = 30;
    it.defaultPriceIqd = 1250 + 250 * i;
    it.requiresPrescription = i % 4 == 1;
    it.isControlled = i == 5;
    if (i % 5 == 2)
        it.storage = StorageCondition::refrigerated;
    if (i == 3)
        it.nearestExpiry = QDate(2026, 2, 1);  // expired
    if (i == 4)
        it.nearestExpiry = QDate(2026, 4, 20);  // soon
    return it;
}

CatalogueList sellScreenCatalogue(int count) {
    QList<CatalogueItem> items;
    for (int i = 0; i < count; ++i)
        items.append(sellScreenItem(i, i == 6 ? 0 : 12 + 7 * i));
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return CatalogueList(items);
}

class SellPageScreen : public testing::ScreenFixture {
protected:
    SellPageScreen() : ScreenFixture(QStringLiteral("sell")) {}

    std::vector<ProviderOverride> overrides() override {
        return {catalogueProvider.overrideWith([](Ref& ref, Emitter<CatalogueList> out) {
            const auto& list = ref.watch(sellPageTestCatalogueProvider).state();
            if (list)
                out(*list);
        })};
    }

    void SetUp() override {
        ScreenFixture::SetUp();
        setKitsBarButtonFactory([](ProviderContainer& c, QWidget* parent) -> QWidget* {
            return new KitsButton(c, KitsButtonVariant::bar, parent);
        });
    }
    void TearDown() override {
        setKitsBarButtonFactory({});
        ScreenFixture::TearDown();
    }

    SellPage* open(int width, int height = 800, bool loaded = true) {
        if (loaded)
            catalogue().set(sellScreenCatalogue(7));
        auto* win = window(width, height);
        auto* scope = new PosLayoutScope;
        m_page = new SellPage(*m_container);
        scope->setChild(m_page);
        win->setCentralWidget(scope);
        settle();
        return m_page;
    }
    SellPageTestCatalogue& catalogue() { return m_container->read(sellPageTestCatalogueProvider); }
    Cart& cart() { return m_container->read(cartProvider); }
    FormattedLineEdit* search() { return m_page->filterBar()->searchField()->edit(); }
    QWidget* shownArea() {
        return m_page->findChild<QStackedWidget*>("sellProducts")->currentWidget();
    }
    QString text(const char* name) { return m_page->findChild<TextBlock*>(name)->text(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        settle();
    }
    void typeText(const QString& s) {
        testing::typeInto(QApplication::focusWidget(), s);
        settle();
    }
    std::vector<std::pair<QString, std::int64_t>> lines() {
        std::vector<std::pair<QString, std::int64_t>> out;
        for (const auto& l : cart().state().lines)
            out.emplace_back(l.productId, l.qty);
        return out;
    }

    // The code the scanner test recorded last, if any.
    std::optional<QString> lastObserved() {
        const auto& last = m_container->read(lastScanProvider).state();
        if (!last)
            return std::nullopt;
        if (const auto* observed = std::get_if<ScanObserved>(&*last))
            return observed->code;
        return std::nullopt;
    }

    SellPage* m_page = nullptr;
};

TEST_F(SellPageScreen, ProductsGoOnTheBillByKeyboardAloneAndByAClick) {
    open(1366);
    m_page->setFocus();
    settle();
    ASSERT_TRUE(search()->hasFocus());
    auto* grid = m_page->grid();
    ASSERT_EQ(shownArea(), grid);
    // Without a search only what is in stock shows (one of seven is out).
    EXPECT_EQ(grid->productModel()->rowCount(), 6);
    EXPECT_EQ(grid->columns(), 6);  // (1326 + 14) / (180 + 14)

    // Search, then Tab to the grid and Enter on the first product.
    typeText(QStringLiteral("zinnat"));
    EXPECT_EQ(m_container->read(productSearchProvider).state(), QStringLiteral("zinnat"));
    ASSERT_EQ(grid->productModel()->rowCount(), 1);
    for (int i = 0; i < 6 && !grid->hasFocus(); ++i)
        press(Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    // The grid names its current tile once the search's rows have settled.
    settleUntil([&] { return grid->currentIndex().isValid(); });
    press(Qt::Key_Return);
    EXPECT_EQ(lines(), (std::vector<std::pair<QString, std::int64_t>>{{"p4", 1}}));
    // The product shows as in the bill from the next rebuild on.
    EXPECT_TRUE(grid->productModel()->inBill(0));

    // Back to the search: clearing it shows everything again; the arrows
    // walk the grid right to left and Enter adds the next product.
    for (int i = 0; i < 6 && !search()->hasFocus(); ++i)
        press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(search()->hasFocus());
    search()->selectAll();
    press(Qt::Key_Backspace);
    EXPECT_EQ(grid->productModel()->rowCount(), 6);
    for (int i = 0; i < 6 && !grid->hasFocus(); ++i)
        press(Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    // The current tile kept its product while the list changed around it.
    ASSERT_TRUE(grid->currentIndex().isValid());
    EXPECT_EQ(grid->productModel()->itemAt(grid->currentIndex().row()).id, QStringLiteral("p4"));
    press(Qt::Key_Home);
    press(Qt::Key_Left);  // the next tile, to the left in Arabic
    EXPECT_EQ(grid->currentIndex().row(), 1);
    const QString second = grid->productModel()->itemAt(1).id;
    press(Qt::Key_Enter);
    // A product on the bill gives the focus back to the search, so that a
    // stray Enter presses nothing; from the grid again the same line grows.
    EXPECT_TRUE(search()->hasFocus());
    for (int i = 0; i < 6 && !grid->hasFocus(); ++i)
        press(Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex().row(), 1);
    press(Qt::Key_Space);
    testing::saveScreen(m_window.get(), m_folder, QStringLiteral("page-keyboard-1366.png"));

    // A click on a tile adds it too.
    const QString third = grid->productModel()->itemAt(0).id;
    const QRect tile = grid->visualRect(grid->productModel()->index(0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile.center());
    settle();
    EXPECT_EQ(lines(),
              (std::vector<std::pair<QString, std::int64_t>>{{"p4", 1}, {second, 2}, {third, 1}}));
}

// A product put on the bill before the stored bills came back would keep
// them from coming back: the page takes no tap until then.
TEST_F(SellPageScreen, TapsWaitForTheOpenBillsToComeBack) {
    catalogue().set(sellScreenCatalogue(7));
    auto* page = new SellPage(*m_container);
    page->view()->tap(sellScreenItem(1, 19));
    EXPECT_TRUE(cart().state().lines.isEmpty());
    settleUntil([&] { return page->view()->state().acceptsTaps; });
    page->view()->tap(sellScreenItem(1, 19));
    EXPECT_EQ(lines(), (std::vector<std::pair<QString, std::int64_t>>{{"p1", 1}}));
    delete page;
}

TEST_F(SellPageScreen, EnterRoutesTheTrimmedTextLikeAScanAndKeepsTheFocus) {
    auto& capture = m_container->read(scanCaptureProvider);
    capture.set(true);
    open(1280);
    m_page->setFocus();
    settle();
    // Blanks only: nothing is routed and the blanks stay.
    typeText(QStringLiteral("   "));
    press(Qt::Key_Return);
    EXPECT_FALSE(lastObserved());
    EXPECT_EQ(search()->text(), QStringLiteral("   "));

    search()->clear();
    typeText(QStringLiteral("  6291100012345 "));
    press(Qt::Key_Return);
    EXPECT_EQ(lastObserved(), QStringLiteral("6291100012345"));
    EXPECT_EQ(search()->text(), QString());
    EXPECT_EQ(m_container->read(productSearchProvider).state(), QString());
    EXPECT_TRUE(search()->hasFocus());

    // Arabic-Indic three and four arrive as the Western 34.
    typeText(QStringLiteral("٣٤"));
    EXPECT_EQ(search()->text(), QStringLiteral("34"));
    EXPECT_EQ(m_container->read(productSearchProvider).state(), QStringLiteral("34"));
    // A search cleared elsewhere empties the field.
    m_container->read(productSearchProvider).set(QString());
    settle();
    EXPECT_EQ(search()->text(), QString());
}

TEST_F(SellPageScreen, TheLoadingPaneShowsOnlyOnTheFirstLoad) {
    open(1280, 800, /*loaded=*/false);
    EXPECT_EQ(shownArea()->objectName(), QStringLiteral("sellLoading"));
    testing::saveScreen(m_window.get(), m_folder, QStringLiteral("page-loading-1280.png"));
    catalogue().set(sellScreenCatalogue(7));
    settle();
    EXPECT_EQ(shownArea(), m_page->grid());
    // A reload keeps the list on screen.
    catalogue().set(sellScreenCatalogue(5));
    settle();
    EXPECT_EQ(shownArea(), m_page->grid());
    EXPECT_EQ(m_page->grid()->productModel()->rowCount(), 5);
}

TEST_F(SellPageScreen, EmptyListsSayWhatToDo) {
    QList<CatalogueItem> out{sellScreenItem(0, 0), sellScreenItem(1, -4)};
    catalogue().set(CatalogueList(out));
    open(1280, 800, /*loaded=*/false);
    ASSERT_EQ(shownArea()->objectName(), QStringLiteral("sellNoResults"));
    EXPECT_EQ(text("sellNoResultsTitle"), QStringLiteral("لا يوجد مخزون"));
    EXPECT_EQ(text("sellNoResultsSubtitle"), QStringLiteral("ابحث بالاسم لإيجاد مادة غير متوفرة"));
    testing::saveScreen(m_window.get(), m_folder, QStringLiteral("page-no-stock-1280.png"));
    // A search finds a product that is out of stock.
    m_page->setFocus();
    typeText(QStringLiteral("amox"));
    EXPECT_EQ(shownArea(), m_page->grid());
    search()->clear();
    typeText(QStringLiteral("zzz"));
    EXPECT_EQ(text("sellNoResultsTitle"), QStringLiteral("لا توجد نتائج"));
    EXPECT_EQ(text("sellNoResultsSubtitle"), QStringLiteral("جرّب تعديل البحث أو إزالة المرشّحات"));
    testing::saveScreen(m_window.get(), m_folder, QStringLiteral("page-no-results-1280.png"));
}

TEST_F(SellPageScreen, TheViewSwitchNeedsAWideWindowAndRowsTakeThePhoneFormAt900) {
    open(1366);
    auto* bar = m_page->filterBar();
    auto* toList = m_page->findChild<HoverButton*>("sellViewList");
    ASSERT_TRUE(toList && toList->isVisible());
    toList->activate();
    settle();
    EXPECT_EQ(m_container->read(productViewModeProvider).state(), ProductView::list);
    EXPECT_EQ(m_page->grid()->form(), ProductCardForm::row);
    EXPECT_EQ(m_page->grid()->columns(), 1);
    testing::saveScreen(m_window.get(), m_folder, QStringLiteral("page-list-1366.png"));
    m_window->resize(900, 800);
    settle();
    EXPECT_FALSE(bar->showsViewSwitch());
    EXPECT_FALSE(toList->isVisible());
    EXPECT_EQ(m_page->grid()->form(), ProductCardForm::phoneRow);
    EXPECT_EQ(m_container->read(productViewModeProvider).state(), ProductView::list);
    testing::saveScreen(m_window.get(), m_folder, QStringLiteral("page-list-900.png"));
}

TEST_F(SellPageScreen, BadgesExplainThemselvesOnHover) {
    open(1366);
    auto* grid = m_page->grid();
    const int expired = grid->productModel()->rowOf(QStringLiteral("p3"));
    ASSERT_GE(expired, 0);
    const QRect tile = grid->visualRect(grid->productModel()->index(expired));
    // The expiry badge sits in the top corner at the end (left in Arabic).
    EXPECT_EQ(grid->tipAt(tile.topLeft() + QPoint(22, 20)), QStringLiteral("منتهي الصلاحية"));
    EXPECT_EQ(grid->tipAt(tile.center()), QString());
}

struct PictureCase {
    int width;
    int height;
    int scale;
};

class SellPagePictures : public SellPageScreen,
                         public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SellPagePictures, ProductsSearchedAndEmpty) {
    const auto c = GetParam();
    catalogue().set(sellScreenCatalogue(7));
    cart().addItem(sellScreenItem(2, 26));
    cart().addItem(sellScreenItem(4, 40));  // in the bill and expiring soon
    auto* win = window(c.width, c.height);
    auto* scaler = new DisplayScaler(c.scale);
    auto* scope = new PosLayoutScope;
    m_page = new SellPage(*m_container);
    scope->setChild(m_page);
    scaler->setChild(scope);
    win->setCentralWidget(scaler);
    settle();
    const QString tag = QStringLiteral("%1-%2").arg(c.width).arg(c.scale);
    ASSERT_EQ(shownArea(), m_page->grid());
    testing::saveScreen(win, m_folder, QStringLiteral("page-products-") + tag + ".png");
    m_page->setFocus();
    typeText(QStringLiteral("a"));
    testing::saveScreen(win, m_folder, QStringLiteral("page-searched-") + tag + ".png");
    search()->clear();
    typeText(QStringLiteral("qqq"));
    ASSERT_EQ(shownArea()->objectName(), QStringLiteral("sellNoResults"));
    testing::saveScreen(win, m_folder, QStringLiteral("page-empty-") + tag + ".png");
    DisplayScale::setPercent(100);
}

INSTANTIATE_TEST_SUITE_P(Widths, SellPagePictures,
                         ::testing::Values(PictureCase{1366, 768, 100}, PictureCase{1280, 800, 100},
                                           PictureCase{900, 800, 100}, PictureCase{390, 844, 100},
                                           PictureCase{1366, 768, 125}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "at" +
                                    std::to_string(info.param.scale);
                         });

// With the cart panel beside the page as the shell places it: the
// prescription reminder rests below the filter bar, and a snack bar (the
// posted sale's) stands beside the panel's total and create button rather
// than over them.
TEST_F(SellPageScreen, ToastsRestBelowTheBarAndSnackBarsBesideTheBill) {
    catalogue().set(sellScreenCatalogue(3));
    for (const int width : {1366, 1100, 900}) {
        SCOPED_TRACE(width);
        auto* win = window(width, 768);
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* scope = new PosLayoutScope;
        m_page = new SellPage(*m_container);
        scope->setChild(m_page);
        h->addWidget(scope, 1);
        auto* panel = new CartPanel(*m_container);
        panel->setFixedWidth(404);
        h->addWidget(panel);
        win->setCentralWidget(row);
        settleUntil([&] { return m_page->view()->state().acceptsTaps; });
        cart().reset();
        m_page->view()->tap(sellScreenItem(1, 19));
        settle();
        const auto inWindow = [&](QWidget* w) {
            return QRect(w->mapTo(win, QPoint(0, 0)), w->size());
        };
        auto* toast = m_page->findChild<QWidget*>(QStringLiteral("dispenseToast"));
        ASSERT_TRUE(toast && toast->isVisible());
        EXPECT_GE(toast->mapTo(win, QPoint(0, dpi(14))).y(), inWindow(m_page->filterBar()).bottom())
            << "the toast covers the search field";

        FloatingMessageOptions options;
        options.text = QStringLiteral("تم البيع · INV-T1-000001 · 2,000 د.ع");
        options.width = 340;
        FloatingMessage* bar = FloatingMessenger::of(m_page)->show(options);
        settle();
        for (const char* name : {"cartPanelCreate", "cartPanelTotal"}) {
            auto* kept = panel->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(kept) << name;
            EXPECT_FALSE(inWindow(bar).intersects(inWindow(kept)))
                << "the snack bar covers " << name;
        }
        testing::saveScreen(win, QStringLiteral("sell"),
                            QStringLiteral("sell-page-toasts-%1.png").arg(width));
        FloatingMessenger::of(m_page)->clear();
        m_container->read(lastDispenseNoticeProvider).clear();
        settle();
    }
}

}  // namespace
}  // namespace velora

#include "sell_page_screen_test.moc"

namespace velora {
namespace {

// The cart panel stands beside the page as the shell places it: Tab from the
// search goes on into the panel and reaches its create button.
TEST_F(SellPageScreen, TabFromTheSearchReachesTheCreateButton) {
    catalogue().set(sellScreenCatalogue(3));
    auto* win = window(1366, 768);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    auto* scope = new PosLayoutScope;
    m_page = new SellPage(*m_container);
    scope->setChild(m_page);
    h->addWidget(scope, 1);
    auto* panel = new CartPanel(*m_container);
    panel->setFixedWidth(404);
    h->addWidget(panel);
    win->setCentralWidget(row);
    settleUntil([&] { return m_page->view()->state().acceptsTaps; });
    m_page->view()->tap(sellScreenItem(1, 19));
    settle();
    search()->setFocus();
    settle();
    bool reached = false;
    for (int i = 0; i < 80 && !reached; ++i) {
        press(Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        reached = at && at->objectName() == QStringLiteral("cartPanelCreate");
    }
    EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace velora
