// The catalogue import page by object name, opened through the screen
// registry as the settings open it: the template saved, a file picked,
// previewed, imported and a refused row's product opened, all by keyboard;
// the pictures of its steps.

#include "features/settings/presentation/catalogue_import_page.h"
#include "core/utils/async.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "features/navigation/presentation/screen_registry.h"
#include "import_fixture.h"
#include "kit/layout/display_scaler.h"
#include "kit/page/page_empty.h"
#include "kit/page/stat_card.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"

#include <QApplication>
#include <QTest>

namespace velora {
namespace {

// Drives the import page inside a scaled window from the choice of a file to its results, partly
// by Tab and Return and partly through its holder. SetUp puts a file chooser, a page factory and a
// product editor into global seams, and open() builds the page through that factory. Each test
// calls seed() and start() before open(), because the page is given m_container. The chooser's
// answer must be set, by pickBytes() or m_savePath, before a button asks for it. Progress is
// awaited through v(), the state of the page's holder.
class CatalogueImportPageTest : public testing::ImportFixture {
protected:
    // The base runs first because chooser() belongs to it. The editor installed last shows no
    // window: it notes the product id and calls done() before it returns.
    void SetUp() override {
        ImportFixture::SetUp();
        setCatalogueFileChooser(chooser());
        setCatalogueImportPageFactory(
            [](ProviderContainer& c, std::function<void()> onBack) -> QWidget* {
                return new CatalogueImportPage(c, std::move(onBack));
            });
        product_form_seam::install(
            [this](QWidget*, ProviderContainer&, std::optional<CatalogueItem> existing,
                   std::function<void(std::optional<ProductFormResult>)> done) {
                m_opened << (existing ? existing->id : QString());
                std::optional<ProductFormResult> result;
                if (m_editorSaves)
                    result = ProductFormResult{0, false, existing ? existing->id : QString(), {}};
                done(result);
            });
    }
    // The editor callback captures this fixture, so the seams are emptied here; otherwise a later
    // call could reach a destroyed object.
    void TearDown() override {
        product_form_seam::install({});
        setCatalogueImportPageFactory({});
        setCatalogueFileChooser({});
        ImportFixture::TearDown();
    }

    CatalogueImportPage* open(int width = 1366, int height = 768, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        QWidget* page = catalogueImportPageFactory()(*m_container, [this] { ++m_backs; });
        m_page = qobject_cast<CatalogueImportPage*>(page);
        scaler->setChild(page);
        w->setCentralWidget(scaler);
        settle();
        return m_page;
    }
    const CatalogueImportView& v() const { return m_page->holder().state(); }
    // Focus is tested before each key, so nothing is pressed when it is already there. The walk up
    // the parents is needed because focus can sit on an inner child of the named widget. The
    // search gives up after 80 keys.
    void tabTo(const QString& name) {
        for (int i = 0; i < 80; ++i) {
            QWidget* f = QApplication::focusWidget();
            for (QWidget* w = f; w; w = w->parentWidget()) {
                if (w->objectName() == name)
                    return;
            }
            QTest::keyClick(f ? f : m_window.get(), Qt::Key_Tab);
        }
        FAIL() << "Tab never reached " << name.toStdString();
    }
    void press(const char* name) {
        tabTo(QString::fromLatin1(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QStringList texts() const {
        QStringList out;
        for (TextBlock* t : m_window->findChildren<TextBlock*>())
            if (t->isVisible())
                out << t->text();
        return out;
    }
    // A table of six columns has its status in column 5; any other column count is taken as the
    // form with the status in column 2. The text is read from the tooltip role.
    QString pillAt(int row) const {
        auto* model = m_page->table()->view()->model();
        return model
            ->data(model->index(row, m_page->table()->view()->model()->columnCount() == 6 ? 5 : 2),
                   Qt::ToolTipRole)
            .toString();
    }
    // Calls the holder and leaves the keyboard out. commit() needs the plan that pickFile() makes,
    // so the preview step is awaited in between.
    void reachDone(bool problems) {
        pickBytes(problems ? mixedFile() : csv({{QStringLiteral("Delta"), QStringLiteral("444")}}));
        runAwait(m_page->holder().pickFile());
        settleUntil([this] { return v().step == ImportStep::preview; });
        runAwait(m_page->holder().commit());
        settleUntil([this] { return v().step == ImportStep::done; }, 60000);
        settle();
    }
    // The task runs on by itself; callers learn of its end from the holder's state.
    static void runAwait(QCoro::Task<> task) { runUnawaited(std::move(task)); }

    CatalogueImportPage* m_page = nullptr;
    int m_backs = 0;
    QStringList m_opened;
    bool m_editorSaves = true;
};

TEST_F(CatalogueImportPageTest, FromTemplateToACorrectedRowByKeyboard) {
    seed();
    start();
    open();
    EXPECT_TRUE(part("catalogueImportHow"));

    m_savePath = m_dir.filePath(QStringLiteral("template.xlsx"));
    press("catalogueImportTemplate");
    // The file can exist before the holder has finished, so both are awaited.
    settleUntil([this] { return QFile::exists(*m_savePath) && !v().busy; });
    QFile saved(*m_savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("PK"));

    pickBytes(mixedFile());
    press("catalogueImportPick");
    settleUntil([this] { return v().step == ImportStep::preview; });
    settle();
    // A card that is not found gives (none), which fails the comparison without touching a null
    // pointer.
    const auto stat = [this](int i) {
        auto* card = part<StatCard>(QStringLiteral("catalogueImportStat%1").arg(i).toLatin1());
        return card ? card->options().value : QStringLiteral("(none)");
    };
    EXPECT_EQ(stat(0), QStringLiteral("list.csv"));
    // Three of the four rows count: the new one, the existing one that gains a barcode, and the
    // one with an unknown form. The refused name is left out.
    EXPECT_EQ(stat(1), QStringLiteral("3"));
    EXPECT_EQ(stat(2), QStringLiteral("1"));
    EXPECT_EQ(stat(3), QStringLiteral("1"));
    ASSERT_TRUE(m_page->table());
    EXPECT_EQ(m_page->table()->view()->model()->rowCount(), 4);
    EXPECT_EQ(pillAt(0), QStringLiteral("جاهزة"));
    EXPECT_EQ(pillAt(1), QStringLiteral("موجودة — يُضاف 1 باركود فقط"));
    EXPECT_EQ(pillAt(2), QStringLiteral("توجد مادة بهذا الاسم مسبقاً في الكتالوج"));
    EXPECT_TRUE(pillAt(3).startsWith(QStringLiteral("الشكل الدوائي «xyz» غير معروف")));
    const int height = m_page->table()->height();
    EXPECT_GE(height, 320);
    EXPECT_LE(height, 640);

    press("catalogueImportRun");
    settleUntil([this] { return v().step == ImportStep::done; }, 60000);
    settle();
    ASSERT_EQ(v().step, ImportStep::done);
    // Two, not three: the row of an existing product adds a barcode but creates no product.
    EXPECT_TRUE(texts().contains(QStringLiteral("تم استيراد 2 مادة")));
    EXPECT_TRUE(texts().contains(
        QStringLiteral("وأُضيف 1 باركود إلى 1 مادة موجودة، دون تغيير اسمها أو سعرها. 2 صفوف "
                       "تحتاج مراجعة — في أعلى الجدول تحت")));
    EXPECT_TRUE(part("catalogueImportClosing"));

    // The refused row comes first; Enter opens the product of its name.
    tabTo(QStringLiteral("catalogueImportOutcomes"));
    PageTableView* view = m_page->table()->view();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("p1")});
    // The editor answered with a result, so the row has moved from the top to the end and carries
    // the mark of a corrected one.
    EXPECT_EQ(v().doneRows.last().rowNumber, 4);
    EXPECT_EQ(v().doneRows.last().pill.text, QStringLiteral("عُدّلت بعد الاستيراد"));

    EXPECT_EQ(rowsIn("products"), 4);
    // Sorting in the inner query gives the joined text a known order, so the four barcodes compare
    // as one string.
    EXPECT_EQ(value("SELECT group_concat(barcode, ' ') FROM (SELECT barcode FROM "
                    "product_barcodes ORDER BY barcode)"),
              db::SqlValue(QStringLiteral("111 222 333 6291041500213")));
    EXPECT_EQ(value("SELECT name FROM categories"), db::SqlValue(QStringLiteral("مسكنات")));
    EXPECT_EQ(value("SELECT default_price_iqd FROM products WHERE name = 'باراسيتامول 500'"),
              db::SqlValue(std::int64_t{750}));

    press("catalogueImportBack");
    EXPECT_EQ(m_backs, 1);
}

TEST_F(CatalogueImportPageTest, ATooLargeFileShowsUnderTheHeader) {
    seed();
    start();
    open();
    pickBytes(QByteArray(65LL * 1024 * 1024, 'x'));
    press("catalogueImportPick");
    // busy is also false before the pick begins, so waiting for it alone could end too early; the
    // error shows that the attempt is over.
    settleUntil([this] { return !v().busy && v().error.has_value(); });
    settle();
    auto* note = part<SettingNote>("catalogueImportError");
    ASSERT_TRUE(note);
    EXPECT_EQ(v().step, ImportStep::pick);
    EXPECT_EQ(*v().error, catalogue_import_view::tooLargeText());
    EXPECT_TRUE(part("catalogueImportPick"));
}

TEST_F(CatalogueImportPageTest, PicturesOfTheThreeSteps) {
    seed();
    start(NoOpenShift{});
    struct Size {
        int width;
        int height;
        int percent;
        const char* name;
    } sizes[] = {{1366, 768, 100, "1366"},
                 {1280, 800, 100, "1280"},
                 {900, 800, 100, "900"},
                 {1366, 768, 125, "1366-125"}};
    for (const Size& s : sizes) {
        open(s.width, s.height, s.percent);
        snapshot(QStringLiteral("import-pick-%1.png").arg(QLatin1String(s.name)));
        pickBytes(mixedFile());
        runAwait(m_page->holder().pickFile());
        settleUntil([this] { return v().step == ImportStep::preview; });
        settle();
        ASSERT_TRUE(m_page->table());
        // The limit grows with the scale: at 125 percent it is 640 * 125 / 100 = 800.
        EXPECT_LE(m_page->table()->height(), 640 * s.percent / 100);
        snapshot(QStringLiteral("import-preview-%1.png").arg(QLatin1String(s.name)));
    }
    // The done step needs an open shift.
    *m_gate = openContext();
    start(openContext());
    for (const Size& s : sizes) {
        // Each size imports the same file again. If the rows of the previous round stayed, its new
        // products would already exist and be planned differently. The seeded b1, p1 and p2 are
        // kept.
        sql({"DELETE FROM product_barcodes WHERE id <> 'b1'",
             "DELETE FROM products WHERE id NOT IN ('p1', 'p2')"});
        open(s.width, s.height, s.percent);
        reachDone(true);
        snapshot(QStringLiteral("import-done-%1.png").arg(QLatin1String(s.name)));
        open(s.width, s.height, s.percent);
        reachDone(false);
        // A clean import has no problem rows, so the filter empties the table and a message takes
        // its place. The filter is cleared again so that the picture shows the imported row.
        m_page->holder().setProblemsOnly(true);
        settle();
        EXPECT_TRUE(part<PageEmpty>("catalogueImportNoProblems"));
        m_page->holder().setProblemsOnly(false);
        settle();
        snapshot(QStringLiteral("import-done-clean-%1.png").arg(QLatin1String(s.name)));
    }
}

}  // namespace
}  // namespace velora
