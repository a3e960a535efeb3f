/*
 * Turns a spreadsheet or CSV file into catalogue changes. The bytes are parsed into rows bound by
 * header text, the rows are checked off the UI thread against lookups read from the database, and
 * the resulting plan is committed in steps: categories, new products, barcodes, reference costs,
 * pack counts, label fills. The plan can be out of date by the time it is committed, so the
 * writers look again and their answers, not the plan alone, decide what the summary reports. A
 * template builder produces a sheet with the headers that the parser looks for.
 */
#include "data/catalogue/catalogue_import_repository.h"

#include "core/database/row.h"
#include "core/utils/off_thread.h"
#include "data/documents/csv_reader.h"
#include "data/documents/xlsx_reader.h"
#include "domain/catalogue/catalogue_import/import_validation.h"
#include "domain/catalogue/catalogue_import/update_plan.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <array>

namespace velora {

namespace {

// The header of each ImportRow field, in the field order.
struct ImportColumn {
    // Matched against the trimmed header cell by exact text, so it has to stay equal to the header
    // in buildTemplate.
    const char16_t* header;
    // A pointer to member lets the parser fill any field in one loop, with no branch per column.
    std::optional<QString> ImportRow::*field;
};

// The order here does not bind the file, since columns are found by header. The template, for one,
// puts the strips per box sixth, while this table has them last.
const std::array<ImportColumn, 17>& importColumns() {
    static const std::array<ImportColumn, 17> columns{{
        {u"الاسم التجاري", &ImportRow::tradeName},
        {u"الباركود", &ImportRow::barcodes},
        {u"الاسم العلمي", &ImportRow::scientificName},
        {u"التركيز", &ImportRow::strength},
        {u"الشكل الدوائي", &ImportRow::dosageForm},
        {u"التصنيف", &ImportRow::category},
        {u"الشركة المصنعة", &ImportRow::manufacturer},
        {u"سعر البيع", &ImportRow::salePrice},
        {u"حد التنبيه للنقص", &ImportRow::shortageLevel},
        {u"تنبيه الصلاحية (أيام)", &ImportRow::expiryAlertDays},
        {u"ظرف الحفظ", &ImportRow::storage},
        {u"وصفة طبية", &ImportRow::prescription},
        {u"مادة مراقبة", &ImportRow::controlled},
        {u"ملاحظات", &ImportRow::notes},
        {u"أسماء أخرى", &ImportRow::otherNames},
        {u"سعر الشراء", &ImportRow::purchasePrice},
        {u"أشرطة في العلبة", &ImportRow::stripsPerBox},
    }};
    return columns;
}

QString importTooLargeText() {
    return QStringLiteral(
        "الملف أكبر مما يُستورد دفعة واحدة — قسّمه إلى ملفات أصغر ثم اختره من جديد");
}

// False for input shorter than the signature, which also keeps the loop inside the bytes.
bool importStartsWith(const QByteArray& bytes, std::initializer_list<unsigned char> signature) {
    if (bytes.size() < static_cast<qsizetype>(signature.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char b : signature) {
        // Plain char may be signed: the byte 0xD0 would then read as -48 and never equal 208,
        // hence the cast.
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    }
    return true;
}

// Chooses the reader by the first bytes, not by a file name. D0 CF 11 E0 opens the old Office
// container and is refused with advice, PK opens a ZIP and so an xlsx, and everything else, empty
// input included, is tried as CSV. Failures with a known cause leave as CatalogueImportFailure
// with a text for the user.
TextRows importReadRows(const QByteArray& bytes) {
    if (importStartsWith(bytes, {0xD0, 0xCF, 0x11, 0xE0}))
        throw CatalogueImportFailure(
            QStringLiteral("هذا ملف Excel قديم (.xls) أو محمي بكلمة سر — احفظه بصيغة xlsx أو "
                           "CSV ثم اختره من جديد"));
    if (importStartsWith(bytes, {'P', 'K'})) {
        try {
            return XlsxReader::firstSheet(bytes);
        } catch (const XlsxReadFailure& failure) {
            // A throw from one handler is not caught by the handler beside it, so the size message
            // gets out. Other read failures drop through to the general message below.
            if (failure.tooLarge())
                throw CatalogueImportFailure(importTooLargeText());
        } catch (const std::exception&) {
            // A damaged container fails in other ways too (a broken deflate
            // stream, a read past the end): the same message for all.
        }
        throw CatalogueImportFailure(
            QStringLiteral("تعذّر فتح الملف — تأكد من أنه بصيغة Excel (.xlsx) أو CSV"));
    }
    try {
        return CsvReader::rows(bytes);
    } catch (const CsvReadFailure& failure) {
        if (failure.tooLarge())
            throw CatalogueImportFailure(importTooLargeText());
        // Depends on the exact message text of the CSV reader. A failure with any other message is
        // passed on unchanged.
        if (failure.message() == QStringLiteral("not utf-8"))
            throw CatalogueImportFailure(
                QStringLiteral("ترميز ملف CSV غير مدعوم — احفظه من إكسل بصيغة «CSV UTF-8» ثم "
                               "اختره من جديد"));
        throw;
    }
}

// A stored dosage form: tablet when the column is empty, device when the code
// is none of the 22.
DosageForm importStoredForm(const std::optional<QString>& code) {
    if (!code || code->isEmpty())
        return DosageForm::tablet;
    return dosage_form::fromWire(code);
}

// The catalogue as the checks meet it, read on one reader.
struct ImportLookups {
    // Barcode to the product that holds it, inactive products included.
    ImportBarcodeOwners owners;
    // The folded name of each active product, shared names included.
    ImportActiveNames activeNames;
    // Folded name to product, only for names that a single active product carries.
    ImportNameIndex nameIndex;
    // Product id to its pack, labels, cost and stock flag, for active and inactive products alike.
    ImportPackRecords packs;
};

// The query does not filter on is_active: a barcode held by an inactive product has to be seen
// too, and the owner carries the flag. A NULL flag reads as inactive.
ImportBarcodeOwners importReadOwners(db::Connection& c) {
    std::vector<std::pair<QString, ImportOwner>> read;
    db::Statement statement = c.prepare(
        "SELECT b.barcode, p.id, p.name, p.is_active   FROM product_barcodes b JOIN products p ON "
        "p.id = b.product_id");
    while (statement.step()) {
        const db::Row row(statement);
        read.emplace_back(row.get<QString>("barcode"),
                          ImportOwner{row.get<std::optional<std::int64_t>>("is_active") == 1,
                                      row.get<std::optional<QString>>("name").value_or(QString()),
                                      row.get<QString>("id")});
    }
    // Sized once: a table of tens of thousands grown entry by entry is
    // rehashed again and again.
    ImportBarcodeOwners owners;
    owners.reserve(static_cast<qsizetype>(read.size()));
    for (auto& [barcode, owner] : read)
        owners.insert(std::move(barcode), std::move(owner));  // the row read last wins
    return owners;
}

// The names are folded here with the import's own fold, as the rows are:
// SQL's lower() and trim() know only ASCII letters and blanks.
void importReadNames(db::Connection& c, ImportLookups& lookups) {
    QSet<QString> shared;
    db::Statement statement = c.prepare("SELECT id, name FROM products  WHERE is_active = 1");
    while (statement.step()) {
        const db::Row row(statement);
        const QString name = row.get<std::optional<QString>>("name").value_or(QString());
        const QString folded = foldImportName(name);
        // QSet::insert does not tell whether the value was new, so the size before and after does.
        // If two products fold to the same name, the second insert leaves the size as it was and
        // the name goes to shared.
        const auto before = lookups.activeNames.size();
        lookups.activeNames.insert(folded);
        if (lookups.activeNames.size() == before)
            shared.insert(folded);
        else
            lookups.nameIndex.insert(folded, ImportOwner{true, name, row.get<QString>("id")});
    }
    for (const QString& folded : shared)
        lookups.nameIndex.remove(folded);
}

// Counts a product as moved by the same two tables that hasStockHistory asks, and reads NULL pack
// units as 1 just as setPackCounts does. The plan and the write would otherwise judge one product
// differently.
ImportPackRecords importReadPacks(db::Connection& c) {
    ImportPackRecords packs;
    db::Statement statement = c.prepare(
        "SELECT id, units_per_pack, units_per_strip, strength, dosage_form,        "
        "reference_cost_iqd,        (id IN (SELECT product_id FROM stock_movements)         OR id "
        "IN (SELECT product_id FROM stock_snapshots)) AS moved   FROM products");
    while (statement.step()) {
        const db::Row row(statement);
        packs.insert(
            row.get<QString>("id"),
            ImportPackRecord{
                .dosageForm = importStoredForm(row.get<std::optional<QString>>("dosage_form")),
                .moved = row.get<std::optional<std::int64_t>>("moved") == 1,
                .referenceCostIqd = row.get<std::optional<std::int64_t>>("reference_cost_iqd"),
                .strength = row.get<std::optional<QString>>("strength"),
                .unitsPerPack = row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
                .unitsPerStrip =
                    row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1)});
    }
    return packs;
}

bool importHasNewBarcodes(const ImportRowResult& row) {
    return row.addition && !row.addition->newBarcodes.isEmpty();
}

// A locked pack change is only reported, never written, so it must not pass for a write when
// commit counts its progress.
bool importHasUnlockedPack(const ImportRowResult& row) {
    return row.packUpdate && !row.packUpdate->locked;
}

// The rows of `rows` not in `skipped`, with those that `first` picks ahead of
// the others, each group in row order; `leading` gets the size of the first.
QList<ImportRowResult> importOrdered(const QList<ImportRowResult>& rows, const QSet<int>& skipped,
                                     const std::function<bool(const ImportRowResult&)>& first,
                                     int& leading) {
    // Two lists filled in one pass keep the row order within each group. The writers report
    // progress in item order, so with the chosen rows in front commit can tell from the handled
    // count how many of them are done.
    QList<ImportRowResult> ahead;
    QList<ImportRowResult> behind;
    for (const ImportRowResult& row : rows) {
        if (skipped.contains(row.rowNumber))
            continue;
        (first(row) ? ahead : behind).append(row);
    }
    leading = static_cast<int>(ahead.size());
    return ahead + behind;
}

QString importGoneText() {
    return QStringLiteral("لم تعد هذه المادة موجودة");
}

}  // namespace

// The pool is copied into m_database and then moved into the writer. Members are initialised in
// the order of their declaration, so m_database has to stay declared ahead of m_writer, or it
// would copy an emptied pointer.
CatalogueImportRepository::CatalogueImportRepository(
    std::shared_ptr<db::ConnectionPool> database, std::shared_ptr<ProductEditorRepository> editor,
    std::shared_ptr<CategoryRepository> categories, const Clock& clock)
    : m_database(database),
      m_editor(std::move(editor)),
      m_categories(std::move(categories)),
      m_writer(std::move(database), clock) {}

// The first row must hold the headers. Each known header is tied to its position once, and the
// data rows are then filled by position. Unknown headers are ignored, and a known column that the
// file lacks leaves its field unset; only the trade name is required.
QList<ImportRow> CatalogueImportRepository::parseWorkbook(const QByteArray& bytes) {
    const TextRows rows = importReadRows(bytes);
    if (rows.isEmpty())
        throw CatalogueImportFailure(QStringLiteral("الملف فارغ"));

    QHash<QString, qsizetype> positions;
    const TextRow& header = rows.front();
    for (qsizetype column = 0; column < header.size(); ++column) {
        const QString text = header[column].value_or(QString()).trimmed();
        if (!text.isEmpty())
            positions.insert(text, column);  // a later column of the same header wins
    }
    for (const QString& required : {QStringLiteral("الاسم التجاري")}) {
        if (!positions.contains(required))
            throw CatalogueImportFailure(
                QStringLiteral("لم يتم العثور على عمود «") + required +
                QStringLiteral("» — نزّل القالب من جديد وتأكد من عدم تغيير أسماء الأعمدة"));
    }

    struct Bound {
        std::optional<QString> ImportRow::*field;
        qsizetype position;
    };
    std::vector<Bound> bound;
    for (const ImportColumn& column : importColumns()) {
        const auto it = positions.constFind(QString::fromUtf16(column.header));
        if (it != positions.constEnd())
            bound.push_back({column.field, *it});
    }

    QList<ImportRow> result;
    result.reserve(rows.size() - 1);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const TextRow& cells = rows[i];
        // An empty row is skipped but counted: the numbers stay the sheet's.
        if (cells.isEmpty())
            continue;
        ImportRow row;
        // Index 0 is the header, which a sheet shows as row 1, so the first data row, index 1,
        // becomes row 2. Commit uses this number to name the row in its summary.
        row.rowNumber = static_cast<int>(i + 1);
        for (const Bound& b : bound) {
            // A row may be shorter than the header; its missing cells leave the fields unset.
            if (b.position < cells.size())
                row.*(b.field) = cells[b.position];
        }
        result.append(std::move(row));
    }
    return result;
}

// The bytes move into the closure, so the work does not depend on the caller's buffer.
QCoro::Task<QList<ImportRow>> CatalogueImportRepository::parseWorkbookOffThread(QByteArray bytes) {
    auto parsing = offThread([bytes = std::move(bytes)] { return parseWorkbook(bytes); });
    co_return co_await std::move(parsing);
}

// The second pass builds on the first: validateImportRows judges the rows by barcode and name,
// then planExistingUpdates compares its results with the pack records. The lookups are moved in
// because they can hold the whole catalogue.
QCoro::Task<QList<ImportRowResult>> CatalogueImportRepository::_validateOffThread(
    QList<ImportRow> rows, ImportBarcodeOwners barcodeOwners, ImportActiveNames activeNames,
    ImportNameIndex nameIndex, ImportPackRecords packRecords) {
    auto checking =
        offThread([rows = std::move(rows), barcodeOwners = std::move(barcodeOwners),
                   activeNames = std::move(activeNames), nameIndex = std::move(nameIndex),
                   packRecords = std::move(packRecords)] {
            return planExistingUpdates(
                validateImportRows(rows, barcodeOwners, nameIndex, activeNames), packRecords);
        });
    co_return co_await std::move(checking);
}

// Only reads. What it finds may have changed by the time commit runs, which is why the bulk writes
// check each product again.
QCoro::Task<ImportPlan> CatalogueImportRepository::buildPlan(QList<ImportRow> rows) const {
    // One reader, three statements in turn; the maps are built there too, off
    // the UI thread.
    auto reading = m_database->read([](db::Connection& c) {
        ImportLookups lookups;
        lookups.owners = importReadOwners(c);
        importReadNames(c, lookups);
        lookups.packs = importReadPacks(c);
        return lookups;
    });
    ImportLookups lookups = co_await std::move(reading);
    auto checking = _validateOffThread(std::move(rows), std::move(lookups.owners),
                                       std::move(lookups.activeNames), std::move(lookups.nameIndex),
                                       std::move(lookups.packs));
    ImportPlan plan;
    plan.rows = co_await std::move(checking);
    co_return plan;
}

// Translates a checked row into what the product editor stores. With more than one strip per box,
// the sale price of the sheet is taken as the price of the box and the strip price is worked out
// from it.
ProductDraft CatalogueImportRepository::draftFor(const ImportedProduct& product,
                                                 std::optional<QString> categoryId) {
    const std::int64_t strips = product.stripsPerBox;
    const std::int64_t price = product.salePrice;
    ProductDraft draft;
    draft.name = product.name;
    draft.dosageForm = product.dosageForm;
    // With a single strip, or a price of 0, the sale price becomes the strip price as it stands
    // and no box price is set.
    if (strips > 1 && price > 0) {
        // Divides rounding up, then rounds up to the next multiple of 250. A box of 1000 with 3
        // strips gives (1000 + 2) / 3 = 334, then (334 + 249) / 250 = 2, so 500 a strip. A box of
        // 1500 with 2 strips gives 750, already a multiple, and stays 750. The strips together
        // thus never cost less than the box, whose own price is kept exact.
        const std::int64_t share = (price + strips - 1) / strips;
        draft.stripPriceIqd = (share + 249) / 250 * 250;
        draft.boxPriceIqd = price;
    } else {
        draft.stripPriceIqd = price;
    }
    draft.genericName = product.scientificName;
    draft.manufacturer = product.manufacturer;
    draft.strength = product.strength;
    draft.categoryId = std::move(categoryId);
    draft.barcodes = product.barcodes;
    draft.lowStockUnits = product.shortageLevel;
    draft.expiryAlertDays = static_cast<int>(product.expiryAlertDays);
    draft.requiresPrescription = product.prescription;
    draft.isControlled = product.controlled;
    draft.storage = product.storage;
    draft.notes = product.notes;
    draft.stripsPerBox = strips;
    // The sheet has no column for pieces, so a strip counts as one piece and gets no piece price.
    draft.piecesPerStrip = 1;
    draft.piecePriceIqd = std::nullopt;
    draft.searchAliases = product.otherNames;
    draft.referenceCostIqd = product.cost;
    return draft;
}

// Answers the id of the pharmacy's active category with the trimmed name, and saves a new one when
// there is none.
QCoro::Task<QString> CatalogueImportRepository::_resolveCategory(QString name, QString pharmacyId,
                                                                 QString actorId) const {
    const QString trimmed = name.trimmed();
    auto finding = m_database->read([trimmed, pharmacyId](db::Connection& c) {
        return c.queryOne<QString>(
            "SELECT id FROM categories  WHERE pharmacy_id = ? AND name = ? AND is_active = 1",
            {pharmacyId, trimmed});
    });
    if (std::optional<QString> id = co_await std::move(finding))
        co_return *id;
    // Only an active category of the name stands in the way; the category
    // form's own rule counts the inactive ones too.
    CategorySaveOptions options;
    options.activeOnly = true;
    auto saving = m_categories->save(trimmed, pharmacyId, actorId, options);
    co_return co_await std::move(saving);
}

// Runs the steps one after the other, each with its own transactions. An error that leaves one
// step therefore does not undo the steps before it. A row can take part in several steps, but
// progress counts it once, in the first step that handles it. Failures are gathered per row and
// sorted at the end.
QCoro::Task<ImportSummary> CatalogueImportRepository::commit(ImportPlan plan,
                                                             PostingContext context,
                                                             Progress onProgress) const {
    // Tolerates an empty callback, so the steps below can report without asking.
    const auto report = [&onProgress](int done) {
        if (onProgress)
            onProgress(done);
    };
    const QList<ImportRowResult> creates = plan.creates();
    const QList<ImportRowResult> additions = plan.additions();
    ImportSummary summary;
    // Row numbers whose product was gone when a step came to it. As a set it yields one failure
    // per row, even if costs, pack and labels all miss the product.
    QSet<int> missing;

    // Categories, once per name.
    QHash<QString, QString> categories;
    // Has to come before the drafts, which carry the category id. Saved categories stay even if
    // their products are refused afterwards.
    for (const ImportRowResult& row : creates) {
        const std::optional<QString>& name = row.product->category;
        if (!name || categories.contains(*name))
            continue;
        auto resolving = _resolveCategory(*name, context.pharmacyId, context.actorId);
        categories.insert(*name, co_await std::move(resolving));
    }

    // New products.
    QList<ProductDraft> drafts;
    drafts.reserve(creates.size());
    // One draft per row in the same order, so that refusals[i] below answers creates[i].
    for (const ImportRowResult& row : creates) {
        const std::optional<QString>& category = row.product->category;
        drafts.append(draftFor(
            *row.product, category ? std::optional(categories.value(*category)) : std::nullopt));
    }
    if (!drafts.isEmpty()) {
        auto creating = m_editor->createMany(context, std::move(drafts), report);
        const auto refusals = co_await std::move(creating);
        for (qsizetype i = 0; i < refusals.size(); ++i) {
            if (refusals[i])
                summary.failures.append({creates[i].rowNumber, refusals[i]->message()});
            else
                ++summary.created;
        }
    }

    // Barcodes for existing products.
    const int createCount = static_cast<int>(creates.size());
    QSet<int> barcodeFailed;
    if (!additions.isEmpty()) {
        QList<BarcodeItem> items;
        items.reserve(additions.size());
        for (const ImportRowResult& row : additions)
            items.append({row.addition->newBarcodes, row.addition->productId});
        // The writer counts from 0 for its own items, so the rows already created are added: after
        // 100 creates, 40 handled additions report 140.
        auto adding =
            m_writer.addBarcodes(std::move(items), context,
                                 [&report, createCount](int done) { report(createCount + done); });
        const auto refusals = co_await std::move(adding);
        // Several rows may extend the same product; the set counts it once.
        QSet<QString> extended;
        for (qsizetype i = 0; i < refusals.size(); ++i) {
            const ImportRowResult& row = additions[i];
            if (refusals[i]) {
                summary.failures.append({row.rowNumber, refusals[i]->message()});
                // The later steps look here and leave the row out, so a refused row gets no cost,
                // pack or label either.
                barcodeFailed.insert(row.rowNumber);
            } else {
                summary.barcodesAdded += static_cast<int>(row.addition->newBarcodes.size());
                extended.insert(row.addition->productId);
            }
        }
        summary.productsExtended = static_cast<int>(extended.size());
    }
    // A row whose barcodes were refused takes no further part.
    std::stable_sort(summary.failures.begin(), summary.failures.end(),
                     [](const auto& a, const auto& b) { return a.rowNumber < b.rowNumber; });

    // Reference costs. The writer answers which products it wrote: a product
    // gone since the plan was made is no recorded cost.
    QList<ImportRowResult> costRows;
    // Keyed by product, so for two rows of one product the later cost replaces the earlier. With
    // 1000 in row 5 and 1200 in row 9, 1200 is written, costsRecorded counts 1 and both rows are
    // listed in costRows.
    QHash<QString, std::int64_t> costs;
    int costsWithoutBarcodes = 0;
    for (const ImportRowResult& row : plan.costs()) {
        if (barcodeFailed.contains(row.rowNumber))
            continue;
        costRows.append(row);
        costs.insert(row.addition->productId, *row.cost);
        // Adds 1 only for a row without new barcodes, because the others were already counted
        // among the additions.
        costsWithoutBarcodes += !importHasNewBarcodes(row);
    }
    // With no costs the writer answers an empty set at once, so no test is needed here.
    auto costing = m_writer.setReferenceCosts(context, costs);
    const QSet<QString> costed = co_await std::move(costing);
    summary.costsRecorded = static_cast<int>(costed.size());
    for (const ImportRowResult& row : costRows) {
        if (costed.contains(row.addition->productId))
            summary.costRows.insert(row.rowNumber);
        else
            missing.insert(row.rowNumber);
    }
    // Rows handled up to here, each counted once. 10 creates, 4 additions and 3 costs, one of them
    // on a row that also added barcodes, make 10 + 4 + 2 = 16.
    const int base = createCount + static_cast<int>(additions.size()) + costsWithoutBarcodes;
    // The cost write has no progress callback, so its rows are reported together here.
    report(base);

    // Pack counts: first the rows no earlier step counted.
    for (const ImportRowResult& row : plan.packLocked()) {
        // These were locked when the plan was made; they are listed as kept and not sent to the
        // writer.
        if (!barcodeFailed.contains(row.rowNumber))
            summary.packsKept.append({row.addition->name, row.rowNumber});
    }
    int packLeading = 0;
    const QList<ImportRowResult> packRows = importOrdered(
        plan.packUpdates(), barcodeFailed,
        [](const ImportRowResult& row) { return !importHasNewBarcodes(row) && !row.cost; },
        packLeading);
    if (!packRows.isEmpty()) {
        QList<PackCountInput> items;
        items.reserve(packRows.size());
        for (const ImportRowResult& row : packRows)
            items.append({row.addition->productId, row.packUpdate->to});
        // The uncounted rows come first in packRows, so min stops the count once they are through.
        // With base 16, 300 rows and 120 of them leading, the report after 250 is 16 + 120 = 136,
        // and after 300 it is still 136.
        auto packing = m_writer.setPackCounts(
            context,
            [&report, base, packLeading](int done) { report(base + std::min(done, packLeading)); },
            std::move(items));
        const auto results = co_await std::move(packing);
        for (qsizetype i = 0; i < results.size(); ++i) {
            const ImportRowResult& row = packRows[i];
            switch (results[i]) {
                case PackCountResult::updated:
                    ++summary.packsChanged;
                    break;
                case PackCountResult::unchanged:
                    break;
                // The plan held this pack to be changeable, but the product has stock history by
                // now, so it joins the kept ones.
                case PackCountResult::locked:
                    summary.packsKept.append({row.addition->name, row.rowNumber});
                    break;
                case PackCountResult::missing:
                    missing.insert(row.rowNumber);
                    break;
                // Only the pack change fails. The row is not added to barcodeFailed, so its label
                // fill still runs below.
                case PackCountResult::invalid:
                    summary.failures.append(
                        {row.rowNumber,
                         QStringLiteral("لم تُغيَّر أشرطة العلبة — تعبئة هذه المادة المسجّلة لا "
                                        "تنقسم إلى أشرطة كاملة؛ صحّحها من «تصحيح التعبئة»")});
                    break;
            }
        }
    }

    // Label fills: first the rows whose only write is the fill (a pack change
    // kept back writes nothing, so it does not count as an earlier step).
    int fillLeading = 0;
    const QList<ImportRowResult> fillRows = importOrdered(
        plan.fills(), barcodeFailed,
        [](const ImportRowResult& row) {
            return !importHasNewBarcodes(row) && !row.cost && !importHasUnlockedPack(row);
        },
        fillLeading);
    if (!fillRows.isEmpty()) {
        QList<LabelFillItem> items;
        items.reserve(fillRows.size());
        for (const ImportRowResult& row : fillRows)
            items.append({row.fill->form, row.addition->productId, row.fill->strength});
        // Stays 0 when there were no pack rows, so the sum below holds in either case.
        const int packCount = packLeading;
        // Continues from the pack step in the same way: with base 16, 120 leading pack rows and 20
        // leading fills, the last report is 156.
        auto filling = m_writer.fillLabels(
            context, std::move(items), [&report, base, packCount, fillLeading](int done) {
                report(base + packCount + std::min(done, fillLeading));
            });
        const auto results = co_await std::move(filling);
        for (qsizetype i = 0; i < results.size(); ++i) {
            const int rowNumber = fillRows[i].rowNumber;
            // No result means that the product is gone, which is not the same as a result with
            // both flags false, where the product exists and nothing had to be filled.
            if (!results[i]) {
                missing.insert(rowNumber);
                continue;
            }
            // Taken from the writer's answer and not from the plan: a strength entered in the
            // meantime is kept, and the row is then not listed as filled.
            if (results[i]->strength)
                summary.strengthFilledRows.insert(rowNumber);
            if (results[i]->form)
                summary.formFilledRows.insert(rowNumber);
        }
    }

    // A QSet has no fixed order, so the numbers are sorted before they become failures.
    QList<int> gone(missing.cbegin(), missing.cend());
    std::sort(gone.begin(), gone.end());
    for (const int rowNumber : gone)
        summary.failures.append({rowNumber, importGoneText()});
    // The steps appended in their own order, so the list is brought back to the sheet's order. The
    // stable sort keeps several messages of one row in the order of the steps.
    std::stable_sort(summary.failures.begin(), summary.failures.end(),
                     [](const auto& a, const auto& b) { return a.rowNumber < b.rowNumber; });
    // Brings together the packs locked in the plan and those that the writer found locked; second
    // is the row number.
    std::stable_sort(summary.packsKept.begin(), summary.packsKept.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    co_return summary;
}

// Builds the workbook through a temporary file and returns its bytes: headers in the first row,
// one example product in the second. Every failure along the way ends in the same
// CatalogueImportFailure.
QByteArray CatalogueImportRepository::buildTemplate() {
    // Each text must equal a header in importColumns letter for letter, or parseWorkbook would
    // pass over that column in a filled template.
    static const std::array<const char*, 17> headers{"الاسم التجاري",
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
    // Runs parallel to headers by index; a column inserted in one array needs its cell at the same
    // place in the other. The 1500 with 2 strips reads back as a box price, which draftFor turns
    // into 750 a strip.
    static const std::array<const char*, 17> example{"باراسيتامول 500",
                                                     "6291041500213",
                                                     "Paracetamol",
                                                     "500 mg",
                                                     "Tablet",
                                                     "2",
                                                     "مسكنات",
                                                     "",
                                                     "1500",
                                                     "20",
                                                     "",
                                                     "",
                                                     "لا",
                                                     "لا",
                                                     "",
                                                     "PCM، بندول",
                                                     "1200"};
    const auto failed = [] {
        return CatalogueImportFailure(QStringLiteral("تعذّر إنشاء ملف القالب"));
    };

    // The writer of this version writes only to a named file.
    QTemporaryFile file;
    // Opening is what creates the file and gives it its unique name. The object stays in scope
    // until the bytes are read, because its destructor removes the file.
    if (!file.open())
        throw failed();
    const QByteArray path = QFile::encodeName(file.fileName());
    // Closed before the library opens the same path itself; closing does not remove the file.
    file.close();

    lxw_workbook* workbook = workbook_new(path.constData());
    if (!workbook)
        throw failed();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "المواد");
    // Carries the first failure along instead of throwing, since a throw at this point would skip
    // workbook_close and leak the workbook. A sheet that could not be added stops the loop before
    // its first cell.
    bool written = sheet != nullptr;
    for (lxw_col_t column = 0; written && column < headers.size(); ++column) {
        written =
            worksheet_write_string(sheet, 0, column, headers[column], nullptr) == LXW_NO_ERROR &&
            worksheet_write_string(sheet, 1, column, example[column], nullptr) == LXW_NO_ERROR;
    }
    // Closing writes the file and frees the workbook, also after a failure.
    const lxw_error closed = workbook_close(workbook);
    // Both are checked only now, after the workbook has been freed. The close can fail by itself,
    // because that is when the file is written.
    if (!written || closed != LXW_NO_ERROR)
        throw failed();
    QFile out(file.fileName());
    if (!out.open(QIODevice::ReadOnly))
        throw failed();
    const QByteArray bytes = out.readAll();
    out.close();
    // QFile::readAll has no error result of its own and returns an empty array on failure, so
    // empty bytes count as a failed template.
    if (bytes.isEmpty())
        throw failed();
    return bytes;
}

}  // namespace velora
