// The expiry page on screen: the pictures at each width and at 125 %, a scan
// that clears the band and fills the search, the return button without a
// posting context, and the return's note with its close button.

#include "features/inventory/presentation/expiry_page.h"

#include "data/inventory/expiry_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "features/inventory/application/supplier_return_seam.h"
#include "kit/controls/note.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_button.h"
#include "kit/page/page_icon_button.h"
#include "kit/theme/display_scale.h"

#include "support/screen_fixture.h"

#include <QLineEdit>

namespace velora {
namespace {

// Counts expiryDate from 10 March 2026 and stores daysLeft beside it, so the two agree whatever
// day the test runs: -12 gives 26 February. The name and supplier are read as UTF-8 because they
// hold Arabic, while the id and barcodes must stay Latin-1.
ExpiringBatch pageBatch(const char* id, const char* name, std::int64_t daysLeft,
                        std::int64_t onHand, std::int64_t cost, const char* supplier,
                        const char* barcodes) {
    ExpiringBatch b;
    b.batchId = QString::fromLatin1(id);
    b.productName = QString::fromUtf8(name);
    b.batchNumber = QStringLiteral("LOT-") + b.batchId;
    b.expiryDate = QDate(2026, 3, 10).addDays(daysLeft);
    b.daysLeft = daysLeft;
    b.onHand = onHand;
    b.unitCostIqd = cost;
    b.pack = PackConfig::splitOrNull(DosageForm::tablet, 20, 10);
    b.warehouseName = QStringLiteral("المخزن الرئيسي");
    // A null supplier leaves supplierName at its default, as for batch 3; an empty string would
    // set a name instead.
    if (supplier)
        b.supplierName = QString::fromUtf8(supplier);
    b.barcodes = QString::fromLatin1(barcodes);
    return b;
}

// Shows the page over a fixed list of batches. A test calls start() first, then openPage(), since
// the page is built on the container that start() makes.
class ExpiryPageTest : public testing::ScreenFixture {
protected:
    ExpiryPageTest() : ScreenFixture(QStringLiteral("inventory")) {}

    // The overrides depend on whether the test posts, so the container has to wait for start().
    bool makesContainerAtSetUp() override { return false; }

    // Chooses what the posting gate answers: a context for warehouse w1, or NoOpenShift.
    void start(bool posting) {
        PostingContext context;
        context.warehouseId = QStringLiteral("w1");
        const PostingGate gate = posting ? PostingGate(context) : PostingGate(NoOpenShift{});
        // The gate is captured by value because the override can be called after start() has
        // returned. Among the batches, 2 and 4 share the code 6221002, which the scan test relies
        // on, and their days left, 9 and 75, are far apart.
        makeContainer({noCloudIdentity(),
                       postingGateProvider.overrideWith([gate](Ref&) { return gate; }),
                       expiringBatchesProvider.overrideWithValue(
                           {pageBatch("1", "Amoxil 500 كبسول", -12, 40, 250, "الرافدين", "6221001"),
                            pageBatch("2", "بنادول إكسترا", 9, 120, 150, "الرافدين", "6221002"),
                            pageBatch("3", "Augmentin 1g", 64, 30, 900, nullptr, "6221003"),
                            pageBatch("4", "شراب السعال للأطفال", 75, 15, 1200, "دجلة", "6221002"),
                            pageBatch("5", "Vitamin D3 50000", 400, 60, 120, "دجلة", "6221005")})});
    }

    // Can be called again within one test: the window is kept and resized, but the scope and page
    // are new, so the page is built under the display scale in force at that moment.
    void openPage(int width, int height) {
        if (!m_window)
            window(width, height);
        else
            m_window->resize(width, height);
        // No parent is given here because setCentralWidget() takes ownership. It also discards the
        // widget it replaces, so no pointer into an earlier page may be used after a second
        // openPage().
        auto* scope = new PosLayoutScope;
        m_page = new ExpiryPage(*m_container);
        scope->setChild(m_page);
        m_window->setCentralWidget(scope);
        settle();
    }

    // The runner is installed through a free function, not through the container, so it has to be
    // removed by hand. One of them refers to a local of its test, which is already gone here.
    void TearDown() override {
        supplier_return_seam::install({});
        ScreenFixture::TearDown();
    }

    // Takes the first visible button of that name, passing over hidden ones, and gives null when
    // none is shown.
    PageButton* heroButton(const char* name) const {
        for (auto* b : m_window->findChildren<PageButton*>(QString::fromLatin1(name))) {
            if (b->isVisible())
                return b;
        }
        return nullptr;
    }

    // Owned by the window through its scope; points to the page of the latest openPage().
    ExpiryPage* m_page = nullptr;
};

TEST_F(ExpiryPageTest, PicturesAtEachWidth) {
    start(true);
    struct Size {
        int width;
        int height;
        int scale;
        const char* file;
    };
    const Size sizes[] = {{1366, 768, 100, "expiry-1366.png"},
                          {1280, 800, 100, "expiry-1280.png"},
                          {900, 800, 100, "expiry-900.png"},
                          {1366, 768, 125, "expiry-1366-125.png"}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.file);
        // Set before openPage(), so that the new page is laid out at this scale from the start.
        DisplayScale::setPercent(s.scale);
        openPage(s.width, s.height);
        snapshot(QString::fromLatin1(s.file));
    }
    // The scale is static and would otherwise carry over into later tests.
    DisplayScale::setPercent(100);
    // The search takes the focus on entry.
    auto* search = m_page->findChild<PageSearchField*>(QStringLiteral("expirySearch"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->edit()->hasFocus());
}

TEST_F(ExpiryPageTest, AScanClearsTheBandAndFillsTheSearch) {
    start(true);
    openPage(1280, 800);
    // The focus leaves the search, where the key 3 would be typed as text and not choose a band.
    m_page->setFocus();
    QTest::keyClick(m_page, Qt::Key_3);  // the third band: watch
    settle();
    EXPECT_EQ(m_page->holder().input().band, ExpiryBand::watch);
    EXPECT_TRUE(part("expiryClearFilter")->isVisible());

    // pageBatch() sets no product id, so p2 has no batch to match here; the rows come from the
    // code put in the search.
    m_container->read(inventoryScanProvider)
        .set(QStringLiteral("6221002"), std::nullopt, QStringList{QStringLiteral("p2")});
    settle();
    EXPECT_FALSE(m_page->holder().input().band);
    EXPECT_FALSE(part("expiryClearFilter")->isVisible());
    auto* search = part<PageSearchField>("expirySearch");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->edit()->text(), QStringLiteral("6221002"));
    // Batches 2 and 4 carry the code.
    EXPECT_EQ(m_page->holder().state().rows.size(), 2);
    snapshot(QStringLiteral("expiry-scan.png"));
}

TEST_F(ExpiryPageTest, WithoutAPostingContextTheReturnIsDisabled) {
    // A runner is in place, so the missing posting context is what turns the button off.
    supplier_return_seam::install(
        [](QObject*, ProviderContainer&,
           supplier_return_seam::Request) -> QCoro::Task<supplier_return_seam::Outcome> {
            co_return supplier_return_seam::Outcome{};
        });
    start(false);
    openPage(1366, 768);
    PageButton* back = heroButton("expiryReturn");
    PageButton* exportButton = heroButton("expiryExport");
    // heroButton() passes over hidden buttons, so these asserts already require that the return is
    // shown, though disabled.
    ASSERT_TRUE(back);
    ASSERT_TRUE(exportButton);
    EXPECT_FALSE(back->isEnabledButton());
    EXPECT_TRUE(exportButton->isVisible());
}

TEST_F(ExpiryPageTest, TheReturnsNoteShowsItsOutcomeUntilHidden) {
    // Captured by reference, so the test can change the outcome between clicks without installing
    // the runner again.
    std::optional<supplier_return_seam::Outcome> next;
    supplier_return_seam::install(
        [&next](QObject*, ProviderContainer&,
                supplier_return_seam::Request) -> QCoro::Task<supplier_return_seam::Outcome> {
            co_return next.value_or(supplier_return_seam::Outcome{});
        });
    start(true);
    openPage(1366, 768);

    // The first field of an outcome carries a refusal, the second the message of a return that
    // went through.
    next = supplier_return_seam::Outcome{std::nullopt, QStringLiteral("أُرجعت 3 مواد إلى المذخر")};
    PageButton* back = heroButton("expiryReturn");
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->isEnabledButton());
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    auto* success = part<Note>("expiryNoteSuccess");
    ASSERT_TRUE(success);
    EXPECT_EQ(success->text(), QStringLiteral("أُرجعت 3 مواد إلى المذخر"));
    snapshot(QStringLiteral("expiry-return-note.png"));

    next = supplier_return_seam::Outcome{QStringLiteral("الكمية أكبر من المتاح"), std::nullopt};
    QTest::mouseClick(heroButton("expiryReturn"), Qt::LeftButton);
    settle();
    // The second run's note replaces the first. A note that is gone is no longer found at all,
    // unlike the clear-filter button, which stays findable while hidden.
    EXPECT_FALSE(part("expiryNoteSuccess"));
    auto* failure = part<Note>("expiryNoteFailure");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), QStringLiteral("الكمية أكبر من المتاح"));

    auto* close = part<PageIconButton>("expiryNoteClose");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->tip(), QStringLiteral("إخفاء"));
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_FALSE(part("expiryNoteFailure"));
}

}  // namespace
}  // namespace velora
