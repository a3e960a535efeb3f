// The catalogue import service: a file to rows, rows to a checked plan
// against the database, a plan written into the catalogue, and the template.

#include "data/catalogue/catalogue_import_repository.h"

#include "catalogue_fixture.h"
#include "core/utils/clock.h"
#include "data/documents/xlsx_reader.h"
#include "data/documents/xlsx_writer.h"
#include "data/documents/zip_craft.h"
#include "domain/catalogue/catalogue_import/import_outcome.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// The order matters as well as the words: importList fills cells by position in this list, and the
// template test expects the same headers in the same order.
const QStringList kImportHeaders = {"الاسم التجاري",
                                    "الباركود",
                                    "الاسم العلمي",
                                    "التركيز",
                                    "الشكل الدوائي",
                                    "أشرطة في العلبة",
                                    "التصنيف",
                                    "الشركة المصنعة",
                                    "سعر البيع",
                                    "حد التنبيه للنقص",
                                    "تنبيه الصلاحية (أيام)",
                                    "ظرف الحفظ",
                                    "وصفة طبية",
                                    "مادة مراقبة",
                                    "ملاحظات",
                                    "أسماء أخرى",
                                    "سعر الشراء"};

// Cells are joined as they are, without CSV quoting, so a cell must not hold a comma, a quote or a
// line break. An empty list gives a blank line.
QByteArray importCsv(const QList<QStringList>& lines) {
    QString text;
    for (const QStringList& line : lines)
        text += line.join(u',') + QStringLiteral("\r\n");
    return text.toUtf8();
}

// A product list in the template's columns: each line gives the cells of
// (name, barcodes, strength, strips, purchase price), the rest empty.
struct ImportListRow {
    QString name{};
    QString barcodes{};
    QString strength{};
    QString strips{};
    QString purchase{};
    QString category{};
    QString price{};
};
// Each row starts as 17 empty cells, one per header, and the given values go to their column's
// index: purchase, for example, is the last, 16. An index here must move together with its header
// in kImportHeaders.
QByteArray importList(const QList<ImportListRow>& rows) {
    QList<QStringList> lines{kImportHeaders};
    for (const ImportListRow& r : rows) {
        QStringList cells(kImportHeaders.size());
        cells[0] = r.name;
        cells[1] = r.barcodes;
        cells[3] = r.strength;
        cells[5] = r.strips;
        cells[6] = r.category;
        cells[8] = r.price;
        cells[16] = r.purchase;
        lines.append(cells);
    }
    return importCsv(lines);
}

// These are line numbers in the file with the header as 1, so the first product is row 2.
QList<int> importRowsOf(const QList<ImportRowResult>& rows) {
    QList<int> numbers;
    for (const ImportRowResult& row : rows)
        numbers.append(row.rowNumber);
    return numbers;
}

// Answers the refusal's text, or "(read)" when the file parses, so a file wrongly accepted cannot
// match an expected message.
QString importFailureOf(const QByteArray& bytes) {
    try {
        CatalogueImportRepository::parseWorkbook(bytes);
    } catch (const CatalogueImportFailure& failure) {
        return failure.message();
    }
    return QStringLiteral("(read)");
}

// Builds the smallest workbook these tests need: the workbook names a sheet by relationship id,
// the relationships file resolves that id to a path, and the sheet lies there. sheetData is
// inserted unescaped, so callers pass finished row markup.
QByteArray importWorkbook(const QString& sheetData) {
    return XlsxWriter::zip(
        {{"xl/workbook.xml",
          R"(<workbook xmlns:r="r"><sheets><sheet name="a" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml",
          ("<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>").toUtf8()}},
        QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
}

// Files that must stop the import before anything is read from or written to
// the catalogue: (what, bytes, message).
struct ImportHostileFile {
    const char* what;
    QByteArray bytes;
    QString message;
};
// Shared by two tests: one checks the message each file gets, the other that the catalogue stays
// as it was. The row number case holds a single cell, so it must be refused for the number it
// claims and not for its bulk. The last file's bytes are not valid UTF-8.
QList<ImportHostileFile> importHostileFiles() {
    using testing::CraftedEntry;
    using testing::CraftedZip;
    const QString tooLarge =
        QStringLiteral("الملف أكبر مما يُستورد دفعة واحدة — قسّمه إلى ملفات أصغر ثم اختره من جديد");
    const QString unreadable =
        QStringLiteral("تعذّر فتح الملف — تأكد من أنه بصيغة Excel (.xlsx) أو CSV");
    CraftedEntry workbook;
    workbook.name = "xl/workbook.xml";
    workbook.content = R"(<workbook><sheets><sheet r:id="rId1"/></sheets></workbook>)";
    // Eight megabytes of zeros that say they are 2,000 bytes.
    CraftedEntry sheet;
    sheet.name = "xl/worksheets/sheet1.xml";
    // 8,388,608 bytes of one value compress to very little, and the declared size below is small
    // too. A reader that trusted either figure would unpack the whole entry before noticing.
    sheet.content = QByteArray(8 * 1024 * 1024, '\0');
    sheet.declaredSize = 2000;
    CraftedZip bomb;
    bomb.add(workbook).add(sheet);
    QByteArray brokenDirectory = importWorkbook(QStringLiteral("<row r=\"1\"/>"));
    // PK 01 02 opens each entry of a ZIP's central directory. Searching from the end finds the
    // last such entry, and changing its third byte makes the signature unrecognisable while the
    // rest of the archive stays intact.
    const qsizetype directory = brokenDirectory.lastIndexOf(QByteArray("PK\x01\x02", 4));
    brokenDirectory[directory + 2] = '\x09';
    return {
        {"zip bomb", bomb.bytes(), tooLarge},
        {"row 1,000,000,000",
         importWorkbook(QStringLiteral(R"(<row r="1000000000"><c t="str"><v>x</v></c></row>)")),
         tooLarge},
        {"broken directory", brokenDirectory, unreadable},
        {"CP-1256 CSV",
         QByteArray("\xC7\xE1\xC7\xD3\xE3,\xD3\xDA\xD1\r\n\xC8\xE4\xCF\xE6\xE1,1\r\n"),
         QStringLiteral("ترميز ملف CSV غير مدعوم — احفظه من إكسل بصيغة «CSV UTF-8» ثم اختره من "
                        "جديد")},
    };
}

TEST(CatalogueImportFile, RefusalsBeforeAnyRow) {
    const QList<ImportHostileFile> hostile = importHostileFiles();
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    // The first case is the eight-byte signature of the old format followed by five more bytes,
    // hence the length of 13. The second starts like a ZIP without being one, and gets the message
    // for a file that cannot be opened instead of the one about CSV encoding.
    QList<Case> cases = {
        {"old workbook", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest", 13),
         "هذا ملف Excel قديم (.xls) أو محمي بكلمة سر — احفظه بصيغة xlsx أو CSV ثم اختره من جديد"},
        {"no workbook", QByteArray("PK\x03\x04 this is not a workbook"),
         "تعذّر فتح الملف — تأكد من أنه بصيغة Excel (.xlsx) أو CSV"},
        {"empty CSV", QByteArray(), "الملف فارغ"},
        {"no trade name column", importCsv({{"الاسم", "سعر البيع"}, {"Zinc", "100"}}),
         "لم يتم العثور على عمود «الاسم التجاري» — نزّل القالب من جديد وتأكد من عدم تغيير أسماء "
         "الأعمدة"},
        // Shorter than the old signature: read as a CSV, which it is not.
        {"two bytes", QByteArray("\xD0\xCF", 2),
         "ترميز ملف CSV غير مدعوم — احفظه من إكسل بصيغة «CSV UTF-8» ثم اختره من جديد"},
    };
    for (const ImportHostileFile& h : hostile)
        cases.append({h.what, h.bytes, h.message});
    for (const Case& c : cases)
        EXPECT_EQ(importFailureOf(c.bytes), c.message) << c.what;
}

TEST(CatalogueImportFile, ColumnsFoundByTheirHeaders) {
    // Any column order, an unknown column, two sale price columns (the later
    // one is read), a blank line counted, a short row.
    const QByteArray csv =
        importCsv({{" سعر البيع ", "مجهول", "الباركود", "الاسم التجاري ", "سعر البيع"},
                   {"9", "x", " 111 ", " Panadol ", "1500"},
                   {},
                   {"", "", "", "Zinc"}});
    const QList<ImportRow> rows = CatalogueImportRepository::parseWorkbook(csv);
    const QList<ImportRow> expected = {
        {.rowNumber = 2, .tradeName = " Panadol ", .barcodes = " 111 ", .salePrice = "1500"},
        {.rowNumber = 4, .tradeName = "Zinc"},
    };
    EXPECT_EQ(rows, expected);
    // A header alone is a list without products.
    EXPECT_TRUE(CatalogueImportRepository::parseWorkbook(importCsv({kImportHeaders})).isEmpty());
}

TEST(CatalogueImportFile, TemplateReadsBack) {
    const QByteArray bytes = CatalogueImportRepository::buildTemplate();
    // An xlsx file is a ZIP archive, and those begin with "PK". This is asserted first because the
    // reader below needs such a file.
    ASSERT_TRUE(bytes.startsWith("PK"));
    const TextRows sheet = XlsxReader::firstSheet(bytes);
    ASSERT_EQ(sheet.size(), 2);
    TextRow headers;
    for (const QString& h : kImportHeaders)
        headers.append(h);
    EXPECT_EQ(sheet[0], headers);
    // An empty cell comes back from the reader as no value, not as an empty string.
    const TextRow example = {"باراسيتامول 500",
                             "6291041500213",
                             "Paracetamol",
                             "500 mg",
                             "Tablet",
                             "2",
                             "مسكنات",
                             std::nullopt,
                             "1500",
                             "20",
                             std::nullopt,
                             std::nullopt,
                             "لا",
                             "لا",
                             std::nullopt,
                             "PCM، بندول",
                             "1200"};
    EXPECT_EQ(sheet[1], example);

    // The same line once parsed. Designated initialisers must follow the order in which the
    // members are declared, so the strips come last here although their column is the sixth.
    // Members not named keep their defaults, matching the template's empty cells.
    const ImportRow row{.rowNumber = 2,
                        .tradeName = "باراسيتامول 500",
                        .barcodes = "6291041500213",
                        .scientificName = "Paracetamol",
                        .strength = "500 mg",
                        .dosageForm = "Tablet",
                        .category = "مسكنات",
                        .salePrice = "1500",
                        .shortageLevel = "20",
                        .prescription = "لا",
                        .controlled = "لا",
                        .otherNames = "PCM، بندول",
                        .purchasePrice = "1200",
                        .stripsPerBox = "2"};
    EXPECT_EQ(CatalogueImportRepository::parseWorkbook(bytes), QList<ImportRow>{row});
}

TEST(CatalogueImportFile, StripPriceOfANewProduct) {
    // The price in the file is for a box. The strip price is the box price divided by the strips
    // and raised to the next multiple of 250: 1000 / 3 is about 333 and gives 500, and 1001 / 4 =
    // 250.25 also gives 500. The box price is kept apart only when there is a price and more than
    // one strip.
    const struct {
        std::int64_t price;
        std::int64_t strips;
        std::int64_t strip;
        std::optional<std::int64_t> box;
    } cases[] = {
        {1500, 2, 750, 1500}, {1500, 1, 1500, std::nullopt}, {0, 3, 0, std::nullopt},
        {1000, 3, 500, 1000}, {1001, 4, 500, 1001},          {250, 2, 250, 250},
    };
    for (const auto& c : cases) {
        const ProductDraft draft = CatalogueImportRepository::draftFor(
            ImportedProduct{.name = "X", .salePrice = c.price, .stripsPerBox = c.strips},
            std::nullopt);
        EXPECT_EQ(draft.stripPriceIqd, c.strip) << c.price << "/" << c.strips;
        EXPECT_EQ(draft.boxPriceIqd, c.box) << c.price << "/" << c.strips;
        EXPECT_EQ(draft.stripsPerBox, c.strips);
        // A strip counts as a single piece for an imported product, so there is no price per
        // piece.
        EXPECT_EQ(draft.piecesPerStrip, 1);
        EXPECT_EQ(draft.piecePriceIqd, std::nullopt);
    }
}

class CatalogueImportTest : public testing::CatalogueDbTest {
protected:
    // The repository is put together from a product editor and a category repository on the same
    // pool and clock, so all three work on the database the test seeds and reads. The manager and
    // the right are needed for the commits to be allowed.
    void SetUp() override {
        CatalogueDbTest::SetUp();
        sql({person("u1", "manager"), roleRight("manager", "manage_products")});
        const Clock& clock = Clock::system();
        repository = std::make_shared<CatalogueImportRepository>(
            m_pool, std::make_shared<ProductEditorRepository>(m_pool, clock),
            std::make_shared<CategoryRepository>(m_pool, clock), clock);
        context = contextOf("u1");
    }

    // Parses the file and checks its rows against the database as it is now. Tests change rows
    // between this and commit to see what the write makes of a plan that has gone stale.
    ImportPlan plan(const QByteArray& file) {
        return await(repository->buildPlan(CatalogueImportRepository::parseWorkbook(file)));
    }
    // Progress is collected in the fixture's list, which is not cleared here; a second commit in
    // one test would append to the first one's numbers.
    ImportSummary commit(const ImportPlan& p) {
        return await(repository->commit(p, context, [this](int n) { progress.append(n); }));
    }
    // Answers no value for NULL and for numbers, so comparing the result with a text fails when
    // the column was never filled.
    std::optional<QString> text(const std::string& query) {
        const db::SqlValue v = value(query);
        if (const auto* s = std::get_if<QString>(&v))
            return *s;
        return std::nullopt;
    }

    std::shared_ptr<CatalogueImportRepository> repository;
    PostingContext context;
    QList<int> progress;
};

TEST_F(CatalogueImportTest, TemplateExampleMakesItsProduct) {
    const ImportPlan p = plan(CatalogueImportRepository::buildTemplate());
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_TRUE(p.rows[0].errors.isEmpty());
    EXPECT_TRUE(p.rows[0].warnings.isEmpty());
    const ImportSummary summary = commit(p);
    EXPECT_EQ(summary.created, 1);
    EXPECT_TRUE(summary.failures.isEmpty());
    EXPECT_EQ(progress.last(), 1);

    // The product's id is generated during the commit, so the queries below find it through its
    // name.
    const std::string product = "(SELECT id FROM products WHERE name = 'باراسيتامول 500')";
    const auto column = [&](const char* name) {
        return std::string("SELECT ") + name + " FROM products WHERE id = " + product;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
    EXPECT_EQ(text(column("dosage_form")), QStringLiteral("tablet"));
    EXPECT_EQ(text(column("generic_name")), QStringLiteral("Paracetamol"));
    EXPECT_EQ(text(column("strength")), QStringLiteral("500 mg"));
    EXPECT_EQ(text(column("storage")), QStringLiteral("room"));
    EXPECT_EQ(text(column("search_aliases")), QStringLiteral("PCM، بندول"));
    // The box price 1500 over 2 strips gives 750 per strip. The one shortage figure, 20, fills
    // both low_stock_units and reorder_point_units. The example leaves the expiry alert empty, so
    // 90 is the default, as "room" is for storage. An entry such as "manufacturer IS NULL" is
    // selected as an expression and answers 1 when true.
    const std::vector<std::pair<const char*, std::int64_t>> numbers = {
        {"units_per_pack", 2},        {"units_per_strip", 1},         {"default_price_iqd", 750},
        {"box_price_iqd", 1500},      {"low_stock_units", 20},        {"reorder_point_units", 20},
        {"expiry_alert_days", 90},    {"requires_prescription", 0},   {"is_controlled", 0},
        {"reference_cost_iqd", 1200}, {"piece_price_iqd IS NULL", 1}, {"manufacturer IS NULL", 1},
    };
    for (const auto& [name, expected] : numbers)
        EXPECT_EQ(count(column(name)), expected) << name;
    // The category did not exist before, so this also shows that the commit created it and linked
    // the product to it.
    EXPECT_EQ(text("SELECT c.name FROM categories c JOIN products p ON p.category_id = c.id"),
              QStringLiteral("مسكنات"));
    EXPECT_EQ(text("SELECT barcode FROM product_barcodes WHERE is_primary = 1 AND product_id = " +
                   product),
              QStringLiteral("6291041500213"));
}

TEST_F(CatalogueImportTest, PlanMeetsTheCatalogueAsStored) {
    // Names are folded on both sides alike: a stored no-break space and a
    // capital É meet the row's plain lower-case name.
    sql({product("p1", "\u00A0\u00C9clair Tabs"), product("p2", "Dup"), product("p3", " dup"),
         product("p4", "Old", {{"is_active", "0"}}), barcode("b4", "p4", "444"),
         product(
             "p5", "Moved",
             {{"dosage_form", "'capsule'"}, {"units_per_pack", "20"}, {"units_per_strip", "10"}}),
         batch("l5", "p5", "2027-01-01"),
         movement("m5", "w1", "l5", "p5", 10, "2026-01-01T00:00:00.000Z")});
    // The rows are numbered 2 to 5 in the file and meet, in turn, one product by name, two
    // products sharing a folded name, a barcode of an inactive product, and a product with stock
    // history.
    QList<QStringList> lines{{"الاسم التجاري", "الباركود", "الشكل الدوائي", "أشرطة في العلبة"},
                             {"\u00E9clair tabs", "", "Syrup", ""},
                             {"DUP", "", "", ""},
                             {"Anything", "444", "", ""},
                             {"moved", "", "Syrup", "3"}};
    const ImportPlan p = plan(importCsv(lines));
    ASSERT_EQ(p.rows.size(), 4);
    ASSERT_TRUE(p.rows[0].addition);
    EXPECT_EQ(p.rows[0].addition->productId, "p1");
    // "Syrup" is read as a bottle and may replace the stored form, since p1 is still the fixture's
    // default tablet. No strength is offered, so that half stays empty.
    EXPECT_EQ(p.rows[0].fill, (LabelFill{std::nullopt, DosageForm::bottle}));
    // Both "Dup" and " dup" fold to this row's name, so no single product can be meant and the row
    // is an error instead of an addition.
    EXPECT_EQ(p.rows[1].errors, QStringList{"توجد مادة بهذا الاسم مسبقاً في الكتالوج"});
    EXPECT_EQ(p.rows[2].errors,
              QStringList{"الباركود مسجّل على «Old» وهي موقوفة — فعّلها من الكتالوج أولاً"});
    ASSERT_TRUE(p.rows[3].addition);
    // 20 units in strips of 10 make 2 strips now, 3 are asked for, and the movement on the
    // product's batch marks the change as locked.
    EXPECT_EQ(p.rows[3].packUpdate, (PackUpdate{2, 3, true}));
    EXPECT_EQ(p.rows[3].fill, std::nullopt);  // stored as a capsule
    EXPECT_EQ(importRowsOf(p.packLocked()), QList<int>{5});
}

TEST_F(CatalogueImportTest, CategoriesResolvedOnceAndOnlyActiveOnesReused) {
    sql(
        {"INSERT INTO categories (id, pharmacy_id, name, sort_order, is_active, created_at, "
         "updated_at) VALUES ('old', 'ph', 'مسكنات', 0, 0, 'x', 'x')",
         "INSERT INTO categories (id, pharmacy_id, name, sort_order, is_active, created_at, "
         "updated_at) VALUES ('vit', 'ph', 'فيتامينات', 0, 1, 'x', 'x')"});
    // A and B name the same category, one with spaces around it, so it must be resolved once for
    // both. The stored category of that name is inactive and must not be picked up.
    const ImportSummary summary = commit(plan(importList({{.name = "A", .category = " مسكنات "},
                                                          {.name = "B", .category = "مسكنات"},
                                                          {.name = "C", .category = "فيتامينات"},
                                                          {.name = "D"}})));
    EXPECT_EQ(summary.created, 4);
    // The two seeded ones plus a single new one shared by A and B.
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = 'مسكنات' AND is_active = 1"), 1);
    // COUNT(DISTINCT) skips NULL, so a result of 1 also rules out both products being left without
    // a category.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT category_id) FROM products WHERE name IN ('A', 'B')"),
              1);
    EXPECT_NE(text("SELECT category_id FROM products WHERE name = 'A'"), QStringLiteral("old"));
    EXPECT_EQ(text("SELECT category_id FROM products WHERE name = 'C'"), QStringLiteral("vit"));
    EXPECT_EQ(count("SELECT category_id IS NULL FROM products WHERE name = 'D'"), 1);
}

TEST_F(CatalogueImportTest, ARowWhoseBarcodesAreRefusedWritesNothingElse) {
    sql({product("p1", "Alpha", {{"units_per_pack", "20"}, {"units_per_strip", "10"}}),
         barcode("b1", "p1", "111"), product("p2", "Beta")});
    // Barcode 111 is already Alpha's own and 555 is new, while the strength, strips and cost each
    // ask for a change of their own. The row is therefore ready when the plan is made.
    const ImportPlan p = plan(importList({{.name = "Alpha",
                                           .barcodes = "111 555",
                                           .strength = "5 mg",
                                           .strips = "3",
                                           .purchase = "900"}}));
    ASSERT_EQ(importRowsOf(p.ready()), QList<int>{2});
    // Someone registers the new barcode on another product meanwhile.
    sql({barcode("b2", "p2", "555")});
    // Barcodes are checked again while writing, so a code taken since the plan was made is caught
    // here and reported under its file row.
    const ImportSummary summary = commit(p);
    EXPECT_EQ(summary.failures,
              (QList<ImportFailure>{{2, QStringLiteral("هذا الباركود مسجّل على «Beta»")}}));
    // A refused barcode holds back everything else the row asked for. Cost, pack and strength are
    // checked both in the summary and in the table, so the import neither writes them nor claims
    // it did.
    EXPECT_EQ(summary.costsRecorded, 0);
    EXPECT_TRUE(summary.costRows.isEmpty());
    EXPECT_EQ(summary.packsChanged, 0);
    EXPECT_TRUE(summary.strengthFilledRows.isEmpty());
    EXPECT_EQ(count("SELECT reference_cost_iqd IS NULL FROM products WHERE id = 'p1'"), 1);
    EXPECT_EQ(count("SELECT units_per_pack FROM products WHERE id = 'p1'"), 20);
    EXPECT_EQ(count("SELECT strength IS NULL FROM products WHERE id = 'p1'"), 1);
    // value(0) answers a default outcome if the list is empty, so the test fails on the comparison
    // instead of reading past the end.
    EXPECT_EQ(importOutcomes(p, summary).value(0).kind, ImportOutcomeKind::failed);
}

TEST_F(CatalogueImportTest, ProductsGoneBeforeTheWrite) {
    sql({product("p1", "Alpha"), product("p2", "Beta"), product("p3", "Gamma"),
         product("p4", "Delta")});
    // Each of the first three rows asks for a different kind of change, a cost, a pack size and a
    // strength, so each kind has to notice for itself that its product is gone. Delta stays, to
    // show that one missing product does not stop the others.
    const ImportPlan p = plan(importList({{.name = "Alpha", .purchase = "900"},
                                          {.name = "Beta", .strips = "3"},
                                          {.name = "Gamma", .strength = "5 mg"},
                                          {.name = "Delta", .purchase = "700"}}));
    ASSERT_EQ(importRowsOf(p.ready()), (QList<int>{2, 3, 4, 5}));
    sql({"DELETE FROM products WHERE id IN ('p1', 'p2', 'p3')"});
    const ImportSummary summary = commit(p);
    const QString gone = QStringLiteral("لم تعد هذه المادة موجودة");
    EXPECT_EQ(summary.failures, (QList<ImportFailure>{{2, gone}, {3, gone}, {4, gone}}));
    // Only the cost that was written counts, and only its row says so.
    EXPECT_EQ(summary.costsRecorded, 1);
    EXPECT_EQ(summary.costRows, QSet<int>{5});
    EXPECT_EQ(count("SELECT reference_cost_iqd FROM products WHERE id = 'p4'"), 700);
    // Outcomes line up with the plan's rows, counted from 0, while the summary uses file rows:
    // outcomes[3] is Delta on row 5.
    const QList<ImportOutcome> outcomes = importOutcomes(p, summary);
    EXPECT_EQ(outcomes[0].kind, ImportOutcomeKind::failed);
    EXPECT_EQ(outcomes[0].notes, QStringList{gone});
    EXPECT_EQ(outcomes[3].notes, QStringList{"سُجّل سعر الشراء 700"});
}

TEST_F(CatalogueImportTest, PackChangesKeptBackByStockHistory) {
    sql({product("p1", "Alpha", {{"units_per_pack", "20"}, {"units_per_strip", "10"}}),
         product("p2", "Beta", {{"units_per_pack", "20"}, {"units_per_strip", "10"}}),
         batch("l2", "p2", "2027-01-01"),
         snapshot("s2", "w1", "l2", "p2", 5, "2026-01-01T00:00:00.000Z"),
         product("p3", "Gamma", {{"units_per_pack", "20"}, {"units_per_strip", "10"}})});
    // All three products have 20 / 10 = 2 strips and ask for more. Beta's stock snapshot locks its
    // change already in the plan, so Beta is not among the updates.
    const ImportPlan p = plan(importList({{.name = "Alpha", .strips = "3"},
                                          {.name = "Beta", .strips = "3"},
                                          {.name = "Gamma", .strips = "4"}}));
    EXPECT_EQ(importRowsOf(p.packUpdates()), (QList<int>{2, 4}));
    EXPECT_EQ(importRowsOf(p.packLocked()), QList<int>{3});
    // Alpha gets stock history after the plan was made.
    sql({batch("l1", "p1", "2027-01-01"),
         movement("m1", "w1", "l1", "p1", 10, "2026-01-01T00:00:00.000Z")});
    const ImportSummary summary = commit(p);
    EXPECT_TRUE(summary.failures.isEmpty());
    // Lists both kinds of kept pack: Alpha, refused while writing because its movement came after
    // the plan, and Beta, locked from the start. A kept pack is not a failure, so the failures
    // stay empty.
    EXPECT_EQ(summary.packsKept, (QList<std::pair<QString, int>>{{"Alpha", 2}, {"Beta", 3}}));
    EXPECT_EQ(summary.packsChanged, 1);
    EXPECT_EQ(count("SELECT units_per_pack FROM products WHERE id = 'p1'"), 20);
    // Four strips of 10 units each.
    EXPECT_EQ(count("SELECT units_per_pack FROM products WHERE id = 'p3'"), 40);
    const QList<ImportOutcome> outcomes = importOutcomes(p, summary);
    for (int i : {0, 1}) {
        EXPECT_EQ(outcomes[i].kind, ImportOutcomeKind::packKept) << i;
        EXPECT_EQ(outcomes[i].notes,
                  QStringList{"لها مبيعات أو مشتريات، فبقيت أشرطة العلبة 2 ولم تصبح 3 — تُغيَّر من "
                              "«تصحيح التعبئة»"});
    }
    EXPECT_EQ(outcomes[2].kind, ImportOutcomeKind::updated);
}

TEST_F(CatalogueImportTest, APlanWithNothingToWrite) {
    sql({product("p1", "Alpha"), barcode("b1", "p1", "111")});
    // Alpha's one barcode is already its own, so its row has no change to make. The other row has
    // a price but a name of blanks, so it cannot be written either.
    const ImportPlan p =
        plan(importList({{.name = "Alpha", .barcodes = "111"}, {.name = "  ", .price = "5"}}));
    ASSERT_TRUE(p.ready().isEmpty());
    // Taken before the commit and compared afterwards, so any change queued by an empty plan would
    // show.
    const auto before = count("SELECT COUNT(*) FROM outbox");
    const ImportSummary summary = commit(p);
    EXPECT_EQ(summary, ImportSummary{});
    // Progress is still reported once, with 0.
    EXPECT_EQ(progress, QList<int>{0});
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), before);
}

TEST_F(CatalogueImportTest, ProgressCountsEveryReadyRowOnce) {
    // 300 new products, 260 rows adding barcodes, and per kind of matched row
    // without new barcodes: 10 costs, 10 pack changes, 10 fills, and 5 fills
    // of products whose pack change is kept back.
    std::vector<std::string> seed;
    QList<ImportListRow> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({.name = QStringLiteral("New %1").arg(i)});
    // Each product is seeded with the code that starts with 9, and its row lists that one and
    // another starting with 8. One code per row is new, hence 260 barcodes on 260 products.
    for (int i = 0; i < 260; ++i) {
        const std::string id = "e" + std::to_string(i);
        seed.push_back(product(id, "Extend " + std::to_string(i)));
        seed.push_back(barcode("b" + id, id, "9" + std::to_string(100000 + i)));
        rows.append({.name = QStringLiteral("Extend %1").arg(i),
                     .barcodes = QStringLiteral("9%1 8%1").arg(100000 + i)});
    }
    // Seeds n products of one kind and adds a file row for each. The row is taken by value, so
    // changing its name in the loop leaves the caller's pattern alone.
    const auto matched = [&](const char* prefix, int n, ImportListRow row) {
        for (int i = 0; i < n; ++i) {
            const std::string name = std::string(prefix) + " " + std::to_string(i);
            const std::string id = std::string(prefix) + std::to_string(i);
            seed.push_back(
                product(id, name, {{"units_per_pack", "10"}, {"units_per_strip", "10"}}));
            // The prefix is turned into a string because comparing two char pointers would compare
            // addresses. The movement makes the pack change locked, while the strength keeps the
            // row ready.
            if (std::string(prefix) == "Kept") {
                seed.push_back(batch("l" + id, id, "2027-01-01"));
                seed.push_back(
                    movement("m" + id, "w1", "l" + id, id, 1, "2026-01-01T00:00:00.000Z"));
            }
            row.name = QString::fromStdString(name);
            rows.append(row);
        }
    };
    matched("Cost", 10, {.purchase = "900"});
    matched("Pack", 10, {.strips = "3"});
    matched("Fill", 10, {.strength = "5 mg"});
    matched("Kept", 5, {.strength = "5 mg", .strips = "3"});
    sql(seed);

    const ImportPlan p = plan(importList(rows));
    ASSERT_EQ(p.blocked().size(), 0);
    // 300 + 260 + 10 + 10 + 10 + 5.
    ASSERT_EQ(p.ready().size(), 595);
    const ImportSummary summary = commit(p);
    EXPECT_EQ(summary.created, 300);
    EXPECT_EQ(summary.barcodesAdded, 260);
    EXPECT_EQ(summary.productsExtended, 260);
    EXPECT_EQ(summary.costsRecorded, 10);
    EXPECT_EQ(summary.packsChanged, 10);
    EXPECT_EQ(summary.packsKept.size(), 5);
    // The 10 plain fills and the 5 products whose pack was kept: a locked pack does not hold back
    // the strength.
    EXPECT_EQ(summary.strengthFilledRows.size(), 15);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 595);
    int previous = 0;
    // The total may pause but never falls, and no step exceeds one chunk of 250. Ending at 595
    // shows that a row with two requests, a strength and a kept pack, is counted once.
    for (const int n : progress) {
        EXPECT_GE(n, previous);
        EXPECT_LE(n - previous, 250);
        previous = n;
    }
}

TEST_F(CatalogueImportTest, HostileFilesLeaveTheCatalogueUntouched) {
    sql({product("p1", "Alpha"), barcode("b1", "p1", "111"),
         "INSERT INTO categories (id, pharmacy_id, name, sort_order, is_active, created_at, "
         "updated_at) VALUES ('c1', 'ph', 'مسكنات', 0, 1, 'x', 'x')"});
    // The outbox is counted along with the tables, so a change queued for sync would be seen even
    // if the row counts stayed the same.
    const auto counts = [this] {
        return QList<std::int64_t>{
            count("SELECT COUNT(*) FROM products"), count("SELECT COUNT(*) FROM product_barcodes"),
            count("SELECT COUNT(*) FROM categories"), count("SELECT COUNT(*) FROM outbox")};
    };
    const QList<std::int64_t> before = counts();
    for (const ImportHostileFile& file : importHostileFiles()) {
        // As the page runs it: read off the UI thread, then plan, then write.
        bool planned = false;
        // Declared inside the loop so that it is empty for each file. If nothing is thrown it
        // stays empty and fails the comparison with the expected refusal.
        QString message;
        try {
            const QList<ImportRow> rows =
                await(CatalogueImportRepository::parseWorkbookOffThread(file.bytes));
            // Reached only after parsing has succeeded. While it stays false the refusal came from
            // reading the file, before a plan was attempted.
            planned = true;
            commit(await(repository->buildPlan(rows)));
        } catch (const CatalogueImportFailure& failure) {
            message = failure.message();
        }
        EXPECT_EQ(message, file.message) << file.what;
        EXPECT_FALSE(planned) << file.what;
        EXPECT_EQ(counts(), before) << file.what;
    }
    // The commit's callback never ran for any of the files.
    EXPECT_TRUE(progress.isEmpty());
}

}  // namespace
}  // namespace velora
