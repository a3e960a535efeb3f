// The import page's view: its texts from plans, summaries and outcomes, the
// product lookup, and the holder's steps against a real catalogue with the
// file chooser answering from the test.

#include "features/settings/application/catalogue_import_view.h"
#include "core/utils/async.h"
#include "data/documents/xlsx_writer.h"
#include "data/documents/zip_craft.h"
#include "domain/common/bidi_text.h"
#include "import_fixture.h"

#include <QDir>

#include <QFile>

namespace velora {
namespace {

namespace civ = catalogue_import_view;

// Checks the logic behind the import page without building a widget. The first group feeds
// hand-built plans, results and summaries to the text functions and the product lookup; created()
// and matched() make their rows. The second group runs a holder against the fixture's database:
// seed(), start() and make() come first, then the chooser's answer is set, pick() plans the file
// and importAll() writes the plan. Both wait for the holder's task, and v() shows the state it
// left. The last test reads files from disk directly.
ImportRowResult created(int row, const QString& name) {
    ImportRowResult r;
    r.rowNumber = row;
    r.product = ImportedProduct{.name = name};
    return r;
}

// Makes a row that belongs to an existing product, with an id built from the name, as id-b for b.
// Without fresh barcodes it changes nothing until a test adds a pack, fill or cost.
ImportRowResult matched(int row, const QString& name, QStringList fresh = {}) {
    ImportRowResult r;
    r.rowNumber = row;
    r.addition = BarcodeAddition{
        .productId = QStringLiteral("id-") + name, .name = name, .newBarcodes = std::move(fresh)};
    return r;
}

// The noun depends on the plan: two new products are counted as products, but one new and one
// matched row are counted as rows. While busy, the label shows the progress out of the number of
// rows.
TEST(CatalogueImportTexts, TheImportButtonSaysWhatItWrites) {
    ImportPlan creates{{created(2, QStringLiteral("a")), created(3, QStringLiteral("b"))}};
    ImportPlan mixed{
        {created(2, QStringLiteral("a")), matched(3, QStringLiteral("b"), {QStringLiteral("9")})}};
    ImportPlan forty;
    // Row numbers start at 2, as in a file whose first line is the header.
    for (int i = 0; i < 40; ++i)
        forty.rows << created(i + 2, QString::number(i));
    struct Case {
        const ImportPlan* plan;
        bool busy;
        int progress;
        const char* label;
    } cases[] = {{&creates, false, 0, "استيراد 2 مادة"},
                 {&mixed, false, 0, "استيراد 2 صف"},
                 {&forty, true, 0, "جارٍ الاستيراد… 0 من 40"},
                 {&forty, true, 17, "جارٍ الاستيراد… 17 من 40"}};
    for (const Case& c : cases)
        EXPECT_EQ(civ::importLabel(*c.plan, c.busy, c.progress), QString::fromUtf8(c.label));
}

// Most inputs meet one rule; some combine two to show which one wins. In these cases a dot goes
// with the change and good tones and with none of the others.
TEST(CatalogueImportTexts, PreviewPillsTakeTheFirstMatchingRule) {
    ImportRowResult refused;
    // Two errors, of which the pill shows the first.
    refused.errors = {QStringLiteral("الاسم التجاري مطلوب"), QStringLiteral("ثانٍ")};
    ImportRowResult locked = matched(3, QStringLiteral("a"));
    // The third value marks the pack as locked, so the pill keeps the old count 2. The same
    // numbers with false announce 3 after 2. The warning added next must not show, because the
    // lock comes first.
    locked.packUpdate = PackUpdate{2, 3, true};
    locked.warnings = {QStringLiteral("تنبيه")};
    ImportRowResult warned = created(4, QStringLiteral("b"));
    warned.warnings = {QStringLiteral("الشكل الدوائي «xyz» غير معروف")};
    ImportRowResult pack = matched(5, QStringLiteral("c"));
    pack.packUpdate = PackUpdate{2, 3, false};
    ImportRowResult fill = matched(6, QStringLiteral("d"));
    // DosageForm::bottle appears in the pill as Syrup.
    fill.fill = LabelFill{QStringLiteral("5 mg"), DosageForm::bottle};
    ImportRowResult cost = matched(7, QStringLiteral("e"));
    cost.cost = 1200;
    // With a barcode and a cost both present, the pill speaks of the barcode alone and leaves the
    // cost out.
    ImportRowResult costAndBarcode = matched(8, QStringLiteral("f"), {QStringLiteral("1")});
    costAndBarcode.cost = 1200;
    struct Case {
        ImportRowResult row;
        const char* text;
        ImportPillTone tone;
        bool dot;
    } cases[] = {
        {refused, "الاسم التجاري مطلوب", ImportPillTone::refusal, false},
        {locked, "موجودة — لها مبيعات أو مشتريات، تبقى أشرطة العلبة 2", ImportPillTone::caution,
         false},
        {warned, "الشكل الدوائي «xyz» غير معروف", ImportPillTone::caution, false},
        {pack, "موجودة — تصبح أشرطة العلبة 3 بعد 2", ImportPillTone::change, true},
        {fill, "موجودة — يُضاف التركيز «5 mg» والشكل «Syrup»", ImportPillTone::change, true},
        {cost, "موجودة — يُسجَّل سعر الشراء 1,200", ImportPillTone::change, true},
        {created(9, QStringLiteral("g")), "جاهزة", ImportPillTone::good, true},
        {matched(10, QStringLiteral("h")), "موجودة — لا باركود جديد", ImportPillTone::quiet, false},
        {costAndBarcode, "موجودة — يُضاف 1 باركود فقط", ImportPillTone::change, true},
    };
    for (const Case& c : cases) {
        const ImportPill pill = civ::previewPill(c.row);
        EXPECT_EQ(pill.text, QString::fromUtf8(c.text));
        EXPECT_EQ(pill.tone, c.tone) << c.text;
        EXPECT_EQ(pill.dot, c.dot) << c.text;
    }
}

TEST(CatalogueImportTexts, PreviewCellsAndTheNoteOnExistingProducts) {
    // Neither a product nor an addition is set, so the four cells have nothing to show and fall
    // back to a dash.
    ImportRowResult blank;
    blank.rowNumber = 4;
    blank.errors = {QStringLiteral("الاسم التجاري مطلوب")};
    const ImportPreviewRowView empty = civ::previewRow(blank);
    EXPECT_EQ(empty.name, QStringLiteral("—"));
    EXPECT_EQ(empty.barcodes, QStringLiteral("—"));
    EXPECT_EQ(empty.price, QStringLiteral("—"));
    EXPECT_EQ(empty.category, QStringLiteral("—"));

    ImportRowResult fresh = created(2, QStringLiteral("باراسيتامول"));
    // Barcodes are joined by two spaces, and the price gets a thousands separator: 1500 becomes
    // 1,500.
    fresh.product->barcodes = {QStringLiteral("1"), QStringLiteral("2")};
    fresh.product->salePrice = 1500;
    fresh.product->category = QStringLiteral("مسكنات");
    const ImportPreviewRowView row = civ::previewRow(fresh);
    EXPECT_EQ(row.barcodes, QStringLiteral("1  2"));
    EXPECT_EQ(row.price, QStringLiteral("1,500"));
    EXPECT_EQ(row.category, QStringLiteral("مسكنات"));

    // Seven kept packs: five names, then the rest counted.
    ImportPlan plan;
    for (int i = 0; i < 7; ++i) {
        ImportRowResult kept = matched(i + 2, QStringLiteral("P%1").arg(i));
        kept.packUpdate = PackUpdate{2, 3, true};
        plan.rows << kept;
    }
    // An absent note turns into an empty string, so the checks below fail instead of reading an
    // empty optional.
    const QString note = civ::packNote(plan).value_or(QString());
    EXPECT_TRUE(note.startsWith(QStringLiteral("وتبقى أشرطة العلبة كما هي لـ 7 مادة")));
    // Names count from P0, so P4 is the fifth and last one shown; P5 and P6 are the 2 others.
    EXPECT_TRUE(note.contains(QStringLiteral("«P4»")));
    EXPECT_FALSE(note.contains(QStringLiteral("«P5»")));
    EXPECT_TRUE(note.contains(QStringLiteral(" و2 غيرها — ")));
    // A single name stands in quotes inside a bidi isolate, which keeps the text around it from
    // being reordered.
    EXPECT_EQ(civ::someNames({QStringLiteral("a")}), isolate(QStringLiteral("«a»")));
    EXPECT_FALSE(civ::packNote(ImportPlan{{created(2, QStringLiteral("a"))}}).has_value());
}

TEST(CatalogueImportTexts, TheSummaryEndsWithWhatIsLeftToReview) {
    ImportSummary summary;
    summary.barcodesAdded = 3;
    summary.productsExtended = 2;
    // The kept pack belongs to neither the opening nor the ending; the checks pin those two and
    // leave open what stands between them.
    summary.packsKept = {{QStringLiteral("Alpha"), 4}};
    struct Case {
        int problems;
        const char* ending;
    } cases[] = {{0, "أصبحت جاهزة في الكتالوج بأسعارها وباركوداتها"},
                 {1, "1 صف يحتاج مراجعة — في أعلى الجدول تحت"},
                 {2, "2 صفوف تحتاج مراجعة — في أعلى الجدول تحت"}};
    // Zero, one and two problems choose three different endings, the singular worded apart from
    // the plural. The full stop and space before the ending show that it is a sentence of its own.
    for (const Case& c : cases) {
        const QString text = civ::summaryText(summary, c.problems);
        EXPECT_TRUE(text.startsWith(
            QStringLiteral("وأُضيف 3 باركود إلى 2 مادة موجودة، دون تغيير اسمها أو سعرها. ")));
        EXPECT_TRUE(text.endsWith(QStringLiteral(". ") + QString::fromUtf8(c.ending))) << c.ending;
    }
    // With nothing added or kept the text is the ending alone, without a leading separator.
    EXPECT_EQ(civ::summaryText(ImportSummary{}, 0),
              QStringLiteral("أصبحت جاهزة في الكتالوج بأسعارها وباركوداتها"));
}

TEST(CatalogueImportTexts, ProductsAreFoundByIdAloneOrByFoldedName) {
    CatalogueItem alpha;
    alpha.id = QStringLiteral("p1");
    alpha.name = QStringLiteral("Alpha");
    CatalogueItem older;
    older.id = QStringLiteral("p2");
    older.name = QStringLiteral("beta");
    CatalogueItem later;
    later.id = QStringLiteral("p3");
    later.name = QStringLiteral(" BETA ");
    // Two of these names are equal once trimmed and compared without case, so their order in the
    // list decides which one a lookup by name returns.
    const civ::ProductIndex index(CatalogueList{alpha, older, later});
    // Turns the result of a lookup into an id, with an empty string for nothing found.
    const auto found = [&index](std::optional<QString> id, const QString& name) {
        ImportOutcome o;
        o.productId = std::move(id);
        o.name = name;
        const auto item = index.productOf(o);
        return item ? item->id : QString();
    };
    EXPECT_EQ(found(QStringLiteral("p1"), QStringLiteral("whatever")), QStringLiteral("p1"));
    // An id that is gone finds nothing, even when the name would.
    EXPECT_EQ(found(QStringLiteral("p9"), QStringLiteral("Alpha")), QString());
    // Matches both beta and BETA and gives p3, the later of the two in the list.
    EXPECT_EQ(found(std::nullopt, QStringLiteral("  Beta")), QStringLiteral("p3"));
    EXPECT_EQ(found(std::nullopt, QString()), QString());
}

// ---------------------------------------------------------------------------

class CatalogueImportHolderTest : public testing::ImportFixture {
protected:
    // Needs start() first, as the holder takes m_container. The chooser is handed over directly,
    // so no global seam is set here.
    CatalogueImportViewHolder& make() {
        m_holder = std::make_unique<CatalogueImportViewHolder>(*m_container, chooser());
        return *m_holder;
    }
    // Reads from the holder, so it must not be called once m_holder is reset.
    const CatalogueImportView& v() const { return m_holder->state(); }
    void pick() { runAndWait(m_holder->pickFile()); }
    void importAll() { runAndWait(m_holder->commit()); }
    // Runs a holder task to its end while events keep being processed. The wrapper coroutine
    // awaits the task and then raises a flag, because a test body cannot await by itself.
    template <class Task>
    void runAndWait(Task task) {
        bool done = false;
        // The task and the flag come in as parameters, not captures: a coroutine keeps its
        // parameters in its own frame, while captures live in the lambda object.
        auto wrapped = [](Task t, bool& flag) -> QCoro::Task<> {
            co_await std::move(t);
            flag = true;
        };
        auto running = wrapped(std::move(task), done);
        settleUntil([&done] { return done; }, 60000);
        ASSERT_TRUE(done);
    }
    std::unique_ptr<CatalogueImportViewHolder> m_holder;
};

TEST_F(CatalogueImportHolderTest, ACancelledDialogChangesNothing) {
    seed();
    start();
    make();
    // An empty path is how the chooser answers for a cancelled dialog.
    m_openPath.reset();
    pick();
    EXPECT_EQ(v().step, ImportStep::pick);
    EXPECT_FALSE(v().busy);
    EXPECT_FALSE(v().error.has_value());
    // The fixture logs each question as the dialog's title, a bar and the allowed extensions.
    EXPECT_EQ(m_asked, QStringList{QStringLiteral("اختر ملف الكتالوج|xlsx,csv")});

    // The template dialog cancelled writes and shows nothing either.
    m_savePath.reset();
    runAndWait(m_holder->downloadTemplate());
    EXPECT_FALSE(v().error.has_value());
    EXPECT_EQ(m_asked.last(), QStringLiteral("حفظ قالب الاستيراد|قالب استيراد الكتالوج.xlsx"));
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

TEST_F(CatalogueImportHolderTest, APlanWithoutReadyRowsCannotBeImported) {
    seed();
    start();
    make();
    // One row has no name and the other is just the name Beta. Both appear in the preview but
    // neither counts as ready, and with zero ready rows the import stays off.
    pickBytes(csv({{QString(), QStringLiteral("5")}, {QStringLiteral("Beta")}}));
    pick();
    ASSERT_EQ(v().step, ImportStep::preview);
    EXPECT_EQ(v().rows.size(), 2);
    EXPECT_EQ(v().stats[1].value, QStringLiteral("0"));
    EXPECT_FALSE(v().importEnabled);
}

TEST_F(CatalogueImportHolderTest, AClosedDayShowsItsReasonAndPreviewStillWorks) {
    seed();
    start(DayClosed{QStringLiteral("2026-03-09")});
    make();
    EXPECT_EQ(v().gateReason, QStringLiteral("تم إغلاق يوم العمل (") +
                                  isolate(QStringLiteral("2026-03-09")) +
                                  QStringLiteral(") — لا يمكن حفظ المواد فيه."));
    pickBytes(mixedFile());
    pick();
    ASSERT_EQ(v().step, ImportStep::preview);
    EXPECT_TRUE(v().gateReason.has_value());
    EXPECT_FALSE(v().importEnabled);
    // Calls commit() although the import is off: the holder itself must refuse, and the two seeded
    // products remain the only ones.
    importAll();
    EXPECT_EQ(rowsIn("products"), 2);
}

// Without the right to write products nothing could be saved: the import is
// not offered, the reason says why, and the file can still be previewed.
TEST_F(CatalogueImportHolderTest, WithoutTheRightToWriteProductsTheImportIsNotOffered) {
    seed(false);
    start();
    make();
    pickBytes(mixedFile());
    pick();
    ASSERT_EQ(v().step, ImportStep::preview);
    // Three rows still count as ready, so the import is off because of the right and not because
    // of the plan.
    EXPECT_EQ(v().stats[1].value, QStringLiteral("3"));
    EXPECT_FALSE(v().importEnabled);
    EXPECT_EQ(v().rightReason, QStringLiteral("حسابك لا يملك صلاحية «") +
                                   permissions::label(Permission::manageProducts) +
                                   QStringLiteral("». اطلب من صاحب الصيدلية تفعيلها من شاشة "
                                                  "الصلاحيات."));
    importAll();
    EXPECT_EQ(v().step, ImportStep::preview);
    EXPECT_EQ(rowsIn("products"), 2);
}

TEST_F(CatalogueImportHolderTest, FortyRowsCountUpWhileTheyAreWritten) {
    seed();
    start();
    make();
    QList<QStringList> rows;
    for (int i = 0; i < 40; ++i)
        rows << QStringList{QStringLiteral("مادة %1").arg(i)};
    pickBytes(csv(rows));
    pick();
    ASSERT_EQ(v().importLabel, QStringLiteral("استيراد 40 مادة"));
    QStringList labels;
    // Labels are recorded only while busy, so the list ends with the last progress text and not
    // with the label that follows the import.
    QObject::connect(m_holder.get(), &StateHolderBase::changed, [&] {
        if (v().busy)
            labels << v().importLabel;
    });
    // commit() runs up to its first suspension before it returns, so the busy state and the label
    // 0 of 40 can be checked before further events are processed.
    auto running = m_holder->commit();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front(), QStringLiteral("جارٍ الاستيراد… 0 من 40"));
    EXPECT_TRUE(v().busy);
    EXPECT_FALSE(v().pickEnabled);
    settleUntil([this] { return v().step == ImportStep::done; }, 60000);
    EXPECT_EQ(labels.last(), QStringLiteral("جارٍ الاستيراد… 40 من 40"));
    EXPECT_EQ(v().doneTitle, QStringLiteral("تم استيراد 40 مادة"));
    EXPECT_EQ(v().doneText, QStringLiteral("أصبحت جاهزة في الكتالوج بأسعارها وباركوداتها"));
    // The filter hides all forty rows, yet both labels keep counting the whole result: 0 problems
    // and 40 rows.
    m_holder->setProblemsOnly(true);
    EXPECT_TRUE(v().doneRows.isEmpty());
    EXPECT_EQ(v().problemsLabel, QStringLiteral("المشاكل فقط (0)"));
    EXPECT_EQ(v().allLabel, QStringLiteral("كل الصفوف (40)"));
}

// Closing the page while it imports lets the writing run to its end and
// touches nothing of the page afterwards.
TEST_F(CatalogueImportHolderTest, ClosingDuringAnImportLetsTheWritingFinish) {
    seed();
    start();
    make();
    pickBytes(mixedFile());
    pick();
    ASSERT_TRUE(v().importEnabled);
    // Nobody keeps the task, so it has to go on by itself after the holder is destroyed.
    runUnawaited(m_holder->commit());
    // Proves that the holder is destroyed during the import and not after it.
    ASSERT_TRUE(v().busy);
    m_holder.reset();
    // No holder is left to ask, so the end is read from the tables: two new products join the two
    // seeded ones, and the barcodes reach four.
    settleUntil([this] { return rowsIn("products") == 4 && rowsIn("product_barcodes") == 4; });
    EXPECT_EQ(rowsIn("products"), 4);
    EXPECT_EQ(rowsIn("product_barcodes"), 4);
}

TEST_F(CatalogueImportHolderTest, AnImportThatStopsKeepsThePreviewAndItsPlan) {
    seed();
    start();
    make();
    pickBytes(mixedFile());
    pick();
    ASSERT_TRUE(v().importEnabled);
    // A copy taken before the failure, to compare with what the holder keeps.
    const ImportPlan plan = *m_holder->plan();
    // Makes the database refuse each insert into products, so the import fails while it writes.
    sql({"CREATE TRIGGER refuse BEFORE INSERT ON products BEGIN SELECT RAISE(ABORT, 'no'); END"});
    importAll();
    EXPECT_EQ(v().step, ImportStep::preview);
    EXPECT_EQ(v().error, civ::stoppedText());
    EXPECT_FALSE(v().busy);
    EXPECT_EQ(*m_holder->plan(), plan);
    EXPECT_TRUE(v().importEnabled);
    // The error stays until the next pick begins.
    m_openPath.reset();
    pick();
    EXPECT_FALSE(v().error.has_value());
}

TEST_F(CatalogueImportHolderTest, CorrectingARowMarksItAndSinksIt) {
    seed();
    start();
    make();
    pickBytes(mixedFile());
    pick();
    importAll();
    ASSERT_EQ(v().step, ImportStep::done);
    // The rows may become openable later than the done step is reached, so the flag is awaited
    // too. The size is tested first to keep the index in range.
    settleUntil([this] { return v().doneRows.size() == 4 && v().doneRows[0].openable; });
    // Problems first: the refused " alpha" (row 4), then the warned Gamma (row 5).
    ASSERT_EQ(v().doneRows[0].rowNumber, 4);
    EXPECT_EQ(v().doneRows[0].pill.text, QStringLiteral("مرفوضة — لم تُحفظ"));
    EXPECT_FALSE(v().doneRows[0].notes.isEmpty());
    EXPECT_TRUE(v().doneText.endsWith(QStringLiteral("2 صفوف تحتاج مراجعة — في أعلى الجدول تحت")));

    // The refused row has no product id: its name finds Alpha.
    std::optional<CatalogueItem> opened;
    // The opener stores the callback instead of calling it, which lets the test end the editing
    // when it chooses, with or without a save.
    std::function<void(bool)> finish;
    const auto opener = [&](CatalogueItem item, std::function<void(bool)> done) {
        opened = item;
        finish = std::move(done);
    };
    m_holder->open(0, opener);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id, QStringLiteral("p1"));
    // Closed without a save, the row stays first and still counts as a problem.
    finish(false);
    EXPECT_EQ(v().doneRows[0].rowNumber, 4);
    EXPECT_EQ(v().problemsLabel, QStringLiteral("المشاكل فقط (2)"));

    m_holder->open(0, opener);
    // After a save the row goes to the end, loses its notes and leaves the problem count, 2
    // becoming 1. The closing text turns to its singular form with it.
    finish(true);
    EXPECT_EQ(v().doneRows.last().rowNumber, 4);
    EXPECT_EQ(v().doneRows.last().pill.text, QStringLiteral("عُدّلت بعد الاستيراد"));
    EXPECT_TRUE(v().doneRows.last().notes.isEmpty());
    EXPECT_EQ(v().problemsLabel, QStringLiteral("المشاكل فقط (1)"));
    EXPECT_TRUE(v().doneText.endsWith(QStringLiteral("1 صف يحتاج مراجعة — في أعلى الجدول تحت")));

    // Alpha leaves the live catalogue: its row (found by its id) shows no
    // chevron and ignores taps.
    sql({"UPDATE products SET is_active = 0 WHERE id = 'p1'"});
    // Finds Alpha's row by its number in the file, because positions shift as rows are corrected.
    // -1 means that it is not in the list.
    const auto alphaRow = [this] {
        for (int i = 0; i < v().doneRows.size(); ++i)
            if (v().doneRows[i].rowNumber == 3)
                return i;
        return -1;
    };
    // The index is tested before use, as -1 would read outside the list.
    settleUntil([&] { return alphaRow() >= 0 && !v().doneRows[alphaRow()].openable; });
    ASSERT_GE(alphaRow(), 0);
    EXPECT_FALSE(v().doneRows[alphaRow()].openable);
    // Cleared so that a call of the opener would be noticed.
    opened.reset();
    m_holder->open(alphaRow(), opener);
    EXPECT_FALSE(opened);
}

// Files that must end on the pick step with their refusal, nothing planned
// and nothing written.
TEST_F(CatalogueImportHolderTest, HostileFilesEndOnThePickStep) {
    seed();
    start();
    make();
    const QString tooLarge = civ::tooLargeText();
    testing::CraftedEntry workbook;
    workbook.name = "xl/workbook.xml";
    workbook.content = R"(<workbook><sheets><sheet r:id="rId1"/></sheets></workbook>)";
    testing::CraftedEntry sheet;
    sheet.name = "xl/worksheets/sheet1.xml";
    sheet.content = QByteArray(8 * 1024 * 1024, '\0');
    // The entry declares 2000 bytes while its content is 8 MiB, so a limit checked against the
    // declared size alone would let it through.
    sheet.declaredSize = 2000;
    testing::CraftedZip bomb;
    bomb.add(workbook).add(sheet);
    // Wraps the given rows in a small workbook of three parts: the sheet list, the relation that
    // leads from rId1 to the sheet's file, and the sheet itself.
    const auto book = [](const QByteArray& sheetData) {
        return XlsxWriter::zip(
            {{"xl/workbook.xml",
              R"(<workbook xmlns:r="r"><sheets><sheet name="a" r:id="rId1"/></sheets></workbook>)"},
             {"xl/_rels/workbook.xml.rels",
              R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
             {"xl/worksheets/sheet1.xml",
              "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}},
            QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    };
    QByteArray broken = book("<row r=\"1\"/>");
    // Finds the last central directory header by its signature, PK followed by 01 02, and changes
    // the 01 to 09, so that the header is no longer recognised.
    broken[broken.lastIndexOf(QByteArray("PK\x01\x02", 4)) + 2] = '\x09';
    QByteArray huge = QByteArray("\xD7\xA7,") + QByteArray(65LL * 1024 * 1024, 'x');
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    // A file can be too large in several ways: by its bytes on disk, by its unpacked bytes, by a
    // row number of 1,000,000,000 with a single cell, or by 5,000,000 commas that make 5,000,001
    // cells on one line. These share one message, while a damaged archive and an unreadable file
    // have their own.
    const QList<Case> cases = {
        {"65 MiB", huge, tooLarge},
        {"zip bomb", bomb.bytes(), tooLarge},
        {"row 1,000,000,000", book(R"(<row r="1000000000"><c t="str"><v>x</v></c></row>)"),
         tooLarge},
        {"millions of commas",
         "\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85 \xD8\xA7\xD9\x84\xD8\xAA\xD8\xAC\xD8\xA7\xD8\xB1"
         "\xD9\x8A\r\n" +
             QByteArray(5'000'000, ','),
         tooLarge},
        {"broken directory", broken,
         QStringLiteral("تعذّر فتح الملف — تأكد من أنه بصيغة Excel (.xlsx) أو CSV")},
        {"gone", QByteArray(), civ::unreadableText()},
    };
    // The outbox is counted too, so a change queued there would show even if the catalogue tables
    // stayed the same.
    const auto counts = [this] {
        return QList<std::int64_t>{rowsIn("products"), rowsIn("product_barcodes"),
                                   rowsIn("categories"), rowsIn("outbox")};
    };
    const QList<std::int64_t> before = counts();
    for (const Case& c : cases) {
        const QString path = pickBytes(c.bytes, QStringLiteral("hostile.xlsx"));
        // Empty bytes mark the case of a file that disappears after it was chosen: the chooser
        // keeps the path, but the file is removed.
        if (c.bytes.isEmpty())
            QFile::remove(path);
        pick();
        EXPECT_EQ(v().step, ImportStep::pick) << c.what;
        EXPECT_EQ(v().error, c.message) << c.what;
        EXPECT_FALSE(v().busy) << c.what;
        // No plan may remain that a later commit() could write.
        EXPECT_FALSE(m_holder->plan().has_value()) << c.what;
        EXPECT_EQ(counts(), before) << c.what;
    }
}

// The read is bounded: a file above the limit is refused by its size.
TEST(CatalogueImportFile, ReadingIsBoundedByTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(16, 'a'));
    file.close();
    EXPECT_EQ(civ::readFile(path).size(), 16);
    EXPECT_THROW(civ::readFile(dir.filePath(QStringLiteral("none.csv"))), std::runtime_error);
    // WriteOnly empties the file; resize() then stretches it to one byte above the limit without
    // the test writing that much data.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(civ::kMaxFileBytes + 1));
    file.close();
    // The exception is caught here instead of by EXPECT_THROW because its message is checked too.
    // ADD_FAILURE covers the case that nothing is thrown.
    try {
        civ::readFile(path);
        ADD_FAILURE() << "read a file above the limit";
    } catch (const CatalogueImportFailure& failure) {
        EXPECT_EQ(failure.message(), civ::tooLargeText());
    }
}

}  // namespace
}  // namespace velora
