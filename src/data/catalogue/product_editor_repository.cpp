/*
 * Creates, changes and deletes products together with their barcodes, and answers the questions a
 * product form asks. Checks that need only the draft run first; those that need stored data run
 * inside the guarded write, next to the statements they protect. A broken rule is thrown as
 * ProductEditorFailure with a text for the user, except in barcode adoption and bulk creation,
 * which hand refusals back as values. Single creation and bulk creation share one insert, so a
 * product is stored the same way by both. Each write takes the time once and stamps all its rows
 * with it.
 */
#include "data/catalogue/product_editor_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/catalogue_bulk_writer.h"
#include "data/catalogue/price_change_log.h"
#include "data/gate/guarded_write.h"
#include "domain/catalogue/gs1.h"
#include "domain/common/bidi_text.h"
#include "domain/common/blank_to_null.h"
#include "domain/common/new_id.h"

#include <array>
#include <string>
#include <utility>

namespace velora {

namespace {

// In order: the first table that names the product gives the reason.
constexpr std::array<std::pair<const char*, const char16_t*>, 10> kBlockers{{
    {"stock_movements", u"للمادة حركة مخزون"},
    {"stock_snapshots", u"للمادة حركة مخزون"},
    {"batches", u"للمادة دفعات مستلمة"},
    {"invoice_items", u"المادة واردة في فاتورة"},
    {"waste_records", u"للمادة سجل تالف"},
    {"stock_count_lines", u"المادة واردة في جرد"},
    {"price_changes", u"للمادة سجل تغيير سعر"},
    {"pack_corrections", u"للمادة تصحيح تعبئة"},
    {"kit_items", u"المادة ضمن مجموعة"},
    {"rep_bonus_commitments", u"المادة ضمن بونص مندوب"},
}};

// The parked bills are JSON texts: the product blocks only where its id
// stands as a whole JSON string, never as a piece of another text.
const QString& blockerSql() {
    // Built once and kept. The table names and reasons are constants from the list above, so they
    // are joined into the text, while the product id is bound as ?1. CASE stops at the first true
    // WHEN and gives null when none is, which means that nothing blocks.
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT CASE");
        for (const auto& [table, reason] : kBlockers) {
            s += QStringLiteral(" WHEN EXISTS (SELECT 1 FROM ") + QString::fromLatin1(table) +
                 QStringLiteral(" WHERE product_id = ?1) THEN '") + QString::fromUtf16(reason) +
                 QStringLiteral("'");
        }
        // Asked last, so a reason from one of the tables above wins over an open bill. For the id
        // p1 the search text is "p1" with its quotes, which does not match inside "p10".
        s += QStringLiteral(
            " WHEN EXISTS (SELECT 1 FROM parked_bills WHERE instr(payload, '\"' || ?1 || '\"') > "
            "0) THEN 'المادة في فاتورة مفتوحة على هذا الجهاز' END AS blocker");
        return s;
    }();
    return sql;
}

std::optional<QString> blockerOf(const db::Row& row) {
    return row.get<std::optional<QString>>("blocker");
}

// Two ways of having no answer fold into one: no row at all, and a row whose blocker is null.
std::optional<QString> blockerOrNone(std::optional<std::optional<QString>> found) {
    return found ? *found : std::nullopt;
}

// Names are compared trimmed and in lower case, among active products only, so the name of an
// inactive product can be used again. The stored name is fetched too, for the clash reported to
// the caller.
constexpr const char* kSameNameSql =
    "SELECT id, name FROM products WHERE lower(trim(name)) = lower(trim(?)) AND is_active = 1 "
    "LIMIT 1";
// Leaves out the product being saved, which would otherwise clash with its own unchanged name.
constexpr const char* kOtherSameNameSql =
    "SELECT id FROM products WHERE lower(trim(name)) = lower(trim(?)) AND is_active = 1 "
    "AND id <> ? LIMIT 1";
// Either table is proof enough: a product may have a snapshot without a movement, or the reverse.
constexpr const char* kHistorySql =
    "SELECT EXISTS (SELECT 1 FROM stock_movements WHERE product_id = ?1) "
    "OR EXISTS (SELECT 1 FROM stock_snapshots WHERE product_id = ?1) AS moved";

QString nowText(const Clock& clock) {
    return canonicalInstantText(clock.now());
}

// A cost of 0 or less is stored as none, a cost of 1 is kept.
std::optional<std::int64_t> referenceCostOf(const ProductDraft& draft) {
    if (draft.referenceCostIqd && *draft.referenceCostIqd >= 1)
        return draft.referenceCostIqd;
    return std::nullopt;
}

// A code that could never be scanned back is not stored.
void refuseIfInvalid(const QString& barcode) {
    // The code is isolated so that its digits keep their order inside the right-to-left sentence.
    if (auto problem = barcodeLinkProblem(barcode))
        throw ProductEditorFailure(QStringLiteral("الباركود ") + isolate(barcode) +
                                   QStringLiteral(": ") + *problem);
}

// A product may have no category. One that is named must still exist at the time of writing, as it
// may have been deleted while the form was open.
void requireCategory(db::Connection& c, const std::optional<QString>& categoryId) {
    if (categoryId && !c.queryOne<QString>("SELECT id FROM categories WHERE id = ?", {categoryId}))
        throw ProductEditorFailure(QStringLiteral("لم يعد هذا التصنيف موجوداً"));
}

bool hasHistory(db::Connection& c, const QString& productId) {
    return c.queryOne<bool>(kHistorySql, {productId}).value_or(false);
}

// One scan counts as one unit for each code added here. The caller says whether the code is the
// primary one and makes sure the product has no second one.
void insertBarcode(db::Connection& c, const QString& pharmacyId, const QString& productId,
                   const QString& barcode, bool primary, const QString& now) {
    c.exec(
        "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
        "is_primary, created_at) VALUES (?, ?, ?, ?, 1, ?, ?)",
        {newId(), pharmacyId, productId, barcode, primary, now});
}

// Makes the stored codes equal to the wanted list, whose first entry becomes the primary. Codes
// are compared as exact text, so the list must be cleaned beforehand. With A (primary) and B
// stored and B, C wanted: C is checked, A is deleted, C is inserted, and B is marked primary. It
// has to run in the caller's transaction, because a refused code must also undo the product update
// made before it.
void syncBarcodes(db::Connection& c, const QString& productId, const QStringList& wanted,
                  const QString& pharmacyId, const QString& now) {
    struct Stored {
        QString id;
        QString barcode;
        bool primary;
    };
    // Used twice: for the state before the changes, and again afterwards so that the new rows are
    // there with their ids.
    auto read = [&c, &productId] {
        return c.queryAll(
            "SELECT id, barcode, is_primary FROM product_barcodes WHERE product_id = ?",
            {productId}, [](const db::Row& row) {
                return Stored{row.get<QString>("id"), row.get<QString>("barcode"),
                              row.get<std::optional<std::int64_t>>("is_primary").value_or(0) == 1};
            });
    };
    const auto stored = read();
    QStringList have;
    for (const auto& row : stored)
        have.append(row.barcode);
    // Only codes new to the product are checked, and all of them before the first delete. A code
    // it already has never stops a save, even if it would not pass the check today.
    for (const QString& code : wanted) {
        if (!have.contains(code)) {
            refuseIfInvalid(code);
            product_writes::refuseIfTaken(c, code, productId);
        }
    }
    for (const auto& row : stored) {
        if (!wanted.contains(row.barcode))
            c.exec("DELETE FROM product_barcodes WHERE id = ?", {row.id});
    }
    // Inserted as not primary, since the loop at the end settles that flag for old and new rows
    // alike.
    for (const QString& code : wanted) {
        if (!have.contains(code))
            insertBarcode(c, pharmacyId, productId, code, false, now);
    }
    // An empty list has no primary code; by then every stored row has been deleted.
    const std::optional<QString> first =
        wanted.isEmpty() ? std::nullopt : std::optional<QString>(wanted.first());
    for (const auto& row : read()) {
        const bool primary = first && row.barcode == *first;
        // Rows whose flag is already right are left untouched, so an unchanged list causes no
        // write.
        if (primary != row.primary)
            c.exec("UPDATE product_barcodes SET is_primary = ? WHERE id = ?", {primary, row.id});
    }
}

// The checks of an update that look only at the draft.
QString checkUpdateDraft(const ProductDraft& draft) {
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        throw ProductEditorFailure(QStringLiteral("الاسم التجاري مطلوب"));
    // Unlike bulk creation, an update never accepts a price of 0. The upper limit also bounds the
    // box price arithmetic in packProblem.
    if (draft.stripPriceIqd < 1 || draft.stripPriceIqd > 10'000'000)
        throw ProductEditorFailure(QStringLiteral("سعر البيع خارج الحد المعقول"));
    // A kept threshold is not written, so the draft's value for it does not matter.
    if (!draft.keep.lowStock && draft.lowStockUnits < 0)
        throw ProductEditorFailure(QStringLiteral("حد التنبيه لا يكون سالباً"));
    if (draft.expiryAlertDays < 1 || draft.expiryAlertDays > 3650)
        throw ProductEditorFailure(QStringLiteral("التنبيه قبل انتهاء الصلاحية بين ١ و ٣٦٥٠ يوماً"));
    if (auto problem = draft.packProblem())
        throw ProductEditorFailure(*problem);
    return name;
}

}  // namespace

// Returns the trimmed name, which is the form to store and to compare. The flag lets a product in
// without a price, as bulk creation does.
QString ProductEditorRepository::checkDraft(const ProductDraft& draft, bool allowUnpriced) {
    const QString name = draft.name.trimmed();
    if (name.isEmpty())
        throw ProductEditorFailure(QStringLiteral("الاسم التجاري مطلوب"));
    // A negative price is refused in either mode, 0 only when a price is required. At a strip
    // price of 0, packProblem turns away every box or piece price, since none may exceed the
    // strips it is made of.
    if (draft.stripPriceIqd < 0 || (draft.stripPriceIqd == 0 && !allowUnpriced))
        throw ProductEditorFailure(QStringLiteral("سعر البيع مطلوب ويكون أكبر من صفر"));
    if (draft.stripPriceIqd > 10'000'000)
        throw ProductEditorFailure(QStringLiteral("سعر البيع أكبر من الحد المعقول"));
    if (draft.lowStockUnits < 0)
        throw ProductEditorFailure(QStringLiteral("حد التنبيه لا يكون سالباً"));
    if (draft.expiryAlertDays < 1 || draft.expiryAlertDays > 3650)
        throw ProductEditorFailure(QStringLiteral("التنبيه قبل انتهاء الصلاحية بين ١ و ٣٦٥٠ يوماً"));
    if (auto problem = draft.packProblem())
        throw ProductEditorFailure(*problem);
    return name;
}

// Shared by single and bulk creation. The caller has already checked the draft and the name, and
// the transaction is the caller's. The low stock threshold fills two columns, reorder_point_units
// and low_stock_units, which an update also keeps equal. The pack is stored in pieces: 3 strips of
// 10 become 30 per pack and 10 per strip.
void ProductEditorRepository::insertNew(db::Connection& c, const QString& now,
                                        const PostingContext& context, const ProductDraft& draft,
                                        const QString& id, const QString& name) {
    // Cleaned before anything else, because the first code of the cleaned list becomes the primary
    // one.
    const QStringList barcodes = product_writes::cleanBarcodes(draft.barcodes);
    // Every code is judged before the product's row is written.
    for (const QString& code : barcodes) {
        refuseIfInvalid(code);
        product_writes::refuseIfTaken(c, code, id);
    }
    requireCategory(c, draft.categoryId);
    // A plain insert: a row the database refuses is an error, never a
    // success with nothing behind it.
    c.exec(
        "INSERT INTO products (id, pharmacy_id, name, generic_name, strength, manufacturer, "
        "notes, dosage_form, category_id, requires_prescription, is_controlled, storage, "
        "default_price_iqd, reorder_point_units, low_stock_units, expiry_alert_days, "
        "units_per_pack, units_per_strip, box_price_iqd, piece_price_iqd, search_aliases, "
        "reference_cost_iqd, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
        {id,
         context.pharmacyId,
         name,
         blankToNull(draft.genericName),
         blankToNull(draft.strength),
         blankToNull(draft.manufacturer),
         blankToNull(draft.notes),
         dosage_form::wire(draft.dosageForm),
         draft.categoryId,
         draft.requiresPrescription,
         draft.isControlled,
         storage_condition::wire(draft.storage),
         draft.stripPriceIqd,
         draft.lowStockUnits,
         draft.lowStockUnits,
         std::int64_t{draft.expiryAlertDays},
         draft.stripsPerBox * draft.piecesPerStrip,
         draft.piecesPerStrip,
         draft.boxPriceIqd,
         draft.piecePriceIqd,
         draft.storedAliases(),
         referenceCostOf(draft),
         now,
         now});
    // The codes follow the product's row, because they refer to it by id.
    for (qsizetype i = 0; i < barcodes.size(); ++i)
        insertBarcode(c, context.pharmacyId, id, barcodes[i], i == 0, now);
}

QCoro::Task<QString> ProductEditorRepository::create(PostingContext context,
                                                     ProductDraft draft) const {
    QString name;
    // A bad draft comes back as a failed task instead of an exception from the call itself, so the
    // caller meets all failures in one place, where it awaits. The database is not touched in that
    // case.
    try {
        name = checkDraft(draft);
    } catch (...) {
        return failedTask<QString>(std::current_exception());
    }
    // The id is made before the write, so the body can both store it and return it.
    const QString id = newId();
    const QString now = nowText(*m_clock);
    // Everything is captured by value because this method returns its task without waiting for the
    // body.
    auto body = [context, draft, id, name, now](db::Connection& c) {
        // Looked up in the same body as the insert. The failure carries the existing product's id
        // and name, so the caller can point to it.
        if (auto clash = c.queryOne(kSameNameSql, {name}, [](const db::Row& row) {
                return ProductClash{row.get<QString>("id"), row.get<QString>("name")};
            })) {
            throw ProductEditorFailure(QStringLiteral("توجد مادة بهذا الاسم مسبقاً"), *clash);
        }
        insertNew(c, now, context, draft, id, name);
        return id;
    };
    return gate::guardedWrite(*m_database, product_writes::manageProductsGuard(context),
                              std::move(body));
}

QCoro::Task<QList<std::optional<ProductEditorFailure>>> ProductEditorRepository::createMany(
    PostingContext context, QList<ProductDraft> drafts, std::function<void(int)> progress) const {
    // The same checks and insert as `create`: only the name rule differs,
    // kept by the bulk writer across chunks.
    CatalogueBulkWriter::DraftOps<ProductDraft> ops{
        .trimmedName = [](const ProductDraft& draft) { return draft.name.trimmed(); },
        .check = [](const ProductDraft& draft) -> BulkRefusal {
            // Only a broken product rule becomes a refusal for its draft; any other exception
            // passes through.
            try {
                // Unpriced products are accepted here, which single creation does not allow.
                checkDraft(draft, true);
            } catch (const ProductEditorFailure& failure) {
                return failure;
            }
            return std::nullopt;
        },
        .insertNew =
            [](db::Connection& c, const ProductDraft& draft, const PostingContext& ctx,
               const QString& now) {
                // Each draft gets its own id, and the name is trimmed the same way as for the
                // comparison of names.
                insertNew(c, now, ctx, draft, newId(), draft.name.trimmed());
            },
    };
    // The writer is held here, across the chunks it awaits.
    CatalogueBulkWriter writer(m_database, *m_clock);
    auto task = writer.createMany(std::move(context), std::move(drafts), std::move(progress),
                                  std::move(ops));
    co_return co_await std::move(task);
}

// The body goes from refusals to writes: the product must exist, its pack may change only without
// stock history, and its name and category must hold. Then the row is updated, the price changes
// are logged and the barcodes are brought in line.
QCoro::Task<> ProductEditorRepository::update(PostingContext context, ProductDraft draft,
                                              QString productId) const {
    QString name;
    try {
        name = checkUpdateDraft(draft);
    } catch (...) {
        return failedTask<>(std::current_exception());
    }
    const QString now = nowText(*m_clock);
    // Cleaned once up front, so the body works on the final list.
    const QStringList barcodes = product_writes::cleanBarcodes(draft.barcodes);
    auto body = [context, draft, productId, name, now, barcodes](db::Connection& c) {
        struct StoredRow {
            QString pharmacyId;
            std::int64_t unitsPerPack;
            std::int64_t unitsPerStrip;
            std::int64_t stripPrice;
            std::optional<std::int64_t> boxPrice;
            std::optional<std::int64_t> piecePrice;
        };
        // Read inside the write, so the comparison and the price log start from what is stored
        // now, not from what the form once loaded. Null pack columns read as 1 and a null strip
        // price as 0.
        const auto stored = c.queryOne(
            "SELECT id, pharmacy_id, units_per_pack, units_per_strip, default_price_iqd, "
            "box_price_iqd, piece_price_iqd FROM products WHERE id = ?",
            {productId}, [](const db::Row& row) {
                return StoredRow{
                    row.get<QString>("pharmacy_id"),
                    row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
                    row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1),
                    row.get<std::optional<std::int64_t>>("default_price_iqd").value_or(0),
                    row.get<std::optional<std::int64_t>>("box_price_iqd"),
                    row.get<std::optional<std::int64_t>>("piece_price_iqd")};
            });
        if (!stored)
            throw ProductEditorFailure(QStringLiteral("لم تعد هذه المادة موجودة"));
        // Both numbers are compared, because the total alone can hide a change: 3 strips of 10 and
        // 6 strips of 5 are both 30 pieces per box.
        const bool packChanged =
            stored->unitsPerPack != draft.stripsPerBox * draft.piecesPerStrip ||
            stored->unitsPerStrip != draft.piecesPerStrip;
        // Stock is counted in pieces, so a new pack would give old movements another meaning. The
        // history is looked up only when the pack really differs.
        if (packChanged && hasHistory(c, productId))
            throw ProductEditorFailure(QStringLiteral(
                "لا يمكن تغيير عدد الأشرطة أو الحبات بعد أول حركة مخزنية — المخزون يُعدّ بالحبة "
                "وتتغيّر معه كل حركة سابقة"));
        if (c.queryOne<QString>(kOtherSameNameSql, {name, productId}))
            throw ProductEditorFailure(QStringLiteral("توجد مادة أخرى بهذا الاسم"));
        requireCategory(c, draft.categoryId);
        // Used for the update and for the log. A kept box price is therefore equal on both sides
        // and leaves no log row.
        const std::optional<std::int64_t> boxPrice =
            draft.keep.boxPrice ? stored->boxPrice : draft.boxPriceIqd;
        // The parameters are numbered because some are used twice: ?11 keeps both threshold
        // columns as they are, otherwise both take ?12. In the same way ?20 keeps the reference
        // cost. The pharmacy, the active flag and the creation time are not touched.
        c.exec(
            "UPDATE products SET name = ?1, generic_name = ?2, strength = ?3, dosage_form = ?4, "
            "manufacturer = ?5, category_id = ?6, requires_prescription = ?7, is_controlled = ?8, "
            "storage = ?9, default_price_iqd = ?10, "
            "reorder_point_units = CASE WHEN ?11 THEN reorder_point_units ELSE ?12 END, "
            "low_stock_units = CASE WHEN ?11 THEN low_stock_units ELSE ?12 END, "
            "expiry_alert_days = ?13, notes = ?14, units_per_pack = ?15, units_per_strip = ?16, "
            "box_price_iqd = ?17, piece_price_iqd = ?18, search_aliases = ?19, "
            "reference_cost_iqd = CASE WHEN ?20 THEN reference_cost_iqd ELSE ?21 END, "
            "updated_at = ?22 WHERE id = ?23",
            {name,
             blankToNull(draft.genericName),
             blankToNull(draft.strength),
             dosage_form::wire(draft.dosageForm),
             blankToNull(draft.manufacturer),
             draft.categoryId,
             draft.requiresPrescription,
             draft.isControlled,
             storage_condition::wire(draft.storage),
             draft.stripPriceIqd,
             draft.keep.lowStock,
             draft.lowStockUnits,
             std::int64_t{draft.expiryAlertDays},
             blankToNull(draft.notes),
             draft.stripsPerBox * draft.piecesPerStrip,
             draft.piecesPerStrip,
             boxPrice,
             draft.piecePriceIqd,
             draft.storedAliases(),
             draft.keep.referenceCost,
             referenceCostOf(draft),
             now,
             productId});
        // Old prices come from the row read above, and the log rows follow this order. Unchanged
        // prices may be listed, as the log skips them.
        const PriceChanges changes{{PriceField::strip, {stored->stripPrice, draft.stripPriceIqd}},
                                   {PriceField::box, {stored->boxPrice, boxPrice}},
                                   {PriceField::piece, {stored->piecePrice, draft.piecePriceIqd}}};
        PriceChangeLog::record(c, context, now, changes, productId, PriceChangeSource::productForm);
        // New codes take the pharmacy stored with the product, not the one in the posting context.
        syncBarcodes(c, productId, barcodes, stored->pharmacyId, now);
    };
    return gate::guardedWrite(*m_database, product_writes::manageProductsGuard(context),
                              std::move(body));
}

// Only adds codes: none is removed and the primary one stays as it is. A product that is gone
// throws, while a code that cannot be linked is returned together with its reason. No value means
// that every code is now linked.
QCoro::Task<std::optional<BarcodeAdoptionRefused>> ProductEditorRepository::adoptBarcodes(
    PostingContext context, QStringList codes, QString productId) const {
    const QString now = nowText(*m_clock);
    auto body = [context, codes = product_writes::cleanBarcodes(codes), productId,
                 now](db::Connection& c) -> std::optional<BarcodeAdoptionRefused> {
        if (!c.queryOne<QString>("SELECT id FROM products WHERE id = ?", {productId}))
            throw ProductEditorFailure(QStringLiteral("لم تعد هذه المادة موجودة"));
        // Every code is judged before the first is written, so a refusal
        // leaves the product as it was.
        QStringList toLink;
        for (const QString& code : codes) {
            if (auto problem = barcodeLinkProblem(code))
                return BarcodeAdoptionRefused{code, BarcodeLinkInvalid{*problem}};
            // A code can be stored in more than one form, so the owner is looked up under each of
            // them.
            const QStringList forms = barcodeMatchForms(code);
            std::optional<BarcodeLinkTaken> taken;
            bool already = false;
            for (const QString& form : forms) {
                // The comparison in ORDER BY is 1 for this product and 0 for others, so its own
                // row comes first when several products share a code. The row id makes the choice
                // among the others repeatable.
                const auto owner = c.queryOne(
                    "SELECT b.product_id, p.name FROM product_barcodes b JOIN products p ON "
                    "p.id = b.product_id WHERE b.barcode = ? ORDER BY b.product_id = ? DESC, "
                    "b.id LIMIT 1",
                    {form, productId}, [](const db::Row& row) {
                        return BarcodeLinkTaken{row.get<QString>("product_id"),
                                                row.get<QString>("name")};
                    });
                if (!owner)
                    continue;
                // All forms are looked at before deciding. If the first form belongs to another
                // product and the second to this one, the code counts as already linked. Otherwise
                // the first other owner found is the one reported.
                if (owner->productId == productId)
                    already = true;
                else if (!taken)
                    taken = owner;
            }
            // Skipped and not refused, so adopting the same codes again adds nothing.
            if (already)
                continue;
            if (taken)
                return BarcodeAdoptionRefused{code, *taken};
            toLink.append(code);
        }
        // Reached only when no code was refused.
        for (const QString& code : toLink)
            insertBarcode(c, context.pharmacyId, productId, code, false, now);
        return std::nullopt;
    };
    return gate::guardedWrite(*m_database, product_writes::manageProductsGuard(context),
                              std::move(body));
}

// The primary code comes first, then the others from oldest to newest, with the id deciding
// between equal times.
QCoro::Task<QList<ProductBarcode>> ProductEditorRepository::barcodesFor(QString productId) const {
    return m_database->read([productId](db::Connection& c) {
        const auto rows = c.queryAll(
            "SELECT barcode, id, is_primary FROM product_barcodes WHERE product_id = ? "
            "ORDER BY is_primary DESC, created_at, id",
            {productId}, [](const db::Row& row) {
                return ProductBarcode{
                    row.get<QString>("barcode"), row.get<QString>("id"),
                    row.get<std::optional<std::int64_t>>("is_primary").value_or(0) == 1};
            });
        return QList<ProductBarcode>(rows.begin(), rows.end());
    });
}

// Tries the forms in order and answers with the first that has an owner. Inactive products count
// too, as the query does not look at the active flag.
QCoro::Task<std::optional<BarcodeOwner>> ProductEditorRepository::ownerOf(QString code) const {
    const QString trimmed = code.trimmed();
    // A blank code belongs to nobody, so the answer is ready without a database read.
    if (trimmed.isEmpty())
        return readyTask(std::optional<BarcodeOwner>());
    const QStringList forms = barcodeMatchForms(trimmed);
    return m_database->read([forms](db::Connection& c) -> std::optional<BarcodeOwner> {
        for (const QString& form : forms) {
            if (auto owner = c.queryOne(
                    "SELECT p.name, b.product_id FROM product_barcodes b JOIN products p ON "
                    "p.id = b.product_id WHERE b.barcode = ? LIMIT 1",
                    {form}, [](const db::Row& row) {
                        return BarcodeOwner{row.get<QString>("name"),
                                            row.get<QString>("product_id")};
                    }))
                return owner;
        }
        return std::nullopt;
    });
}

// The same test that guards the pack in an update, so a form can know beforehand whether the pack
// may still change.
QCoro::Task<bool> ProductEditorRepository::hasStockHistory(QString productId) const {
    return m_database->read([productId](db::Connection& c) { return hasHistory(c, productId); });
}

// No value means the product has no row; a product without a manufacturer or category gives a
// value with that member empty.
QCoro::Task<std::optional<ProductEditorFields>> ProductEditorRepository::editorFields(
    QString productId) const {
    return m_database->read([productId](db::Connection& c) {
        return c.queryOne("SELECT manufacturer, category_id FROM products WHERE id = ?",
                          {productId}, [](const db::Row& row) {
                              return ProductEditorFields{
                                  row.get<std::optional<QString>>("manufacturer"),
                                  row.get<std::optional<QString>>("category_id")};
                          });
    });
}

// Watches the same statement that deleteBlocker runs, so the reason shown and the reason enforced
// cannot drift apart.
std::shared_ptr<db::WatchedQuery<std::optional<QString>>>
ProductEditorRepository::watchDeleteBlocker(const QString& productId) const {
    const QByteArray sql = blockerSql().toUtf8();
    return m_database->watchOne<std::optional<QString>>(
        std::string_view(sql.constData(), sql.size()), {productId}, &blockerOf, &blockerOrNone);
}

// Runs on the caller's transaction, so its answer holds for the delete that follows in it.
std::optional<QString> ProductEditorRepository::deleteBlocker(db::Connection& transaction,
                                                              const QString& productId) {
    const QByteArray sql = blockerSql().toUtf8();
    return blockerOrNone(transaction.queryOne(std::string_view(sql.constData(), sql.size()),
                                              {productId}, &blockerOf));
}

// Removes the rows for good instead of marking the product inactive. That is why any trace in
// stock, invoices or the other listed tables forbids it.
QCoro::Task<> ProductEditorRepository::deleteProduct(PostingContext context,
                                                     QString productId) const {
    auto body = [context, productId](db::Connection& c) {
        if (!c.queryValue("SELECT id FROM products WHERE id = ?", {productId}))
            throw ProductEditorFailure(QStringLiteral("لم تعد هذه المادة موجودة"));
        // Asked again here, because something may have come to use the product since a watched
        // answer was shown.
        if (const auto reason = deleteBlocker(c, productId))
            throw ProductEditorFailure(*reason + QStringLiteral("، فلا يمكن حذفها"));
        // Barcodes are not among the blockers; they go with the product, and before it because
        // they refer to its row.
        c.exec("DELETE FROM product_barcodes WHERE product_id = ?", {productId});
        c.exec("DELETE FROM products WHERE id = ?", {productId});
    };
    return gate::guardedWrite(*m_database, product_writes::manageProductsGuard(context),
                              std::move(body));
}

}  // namespace velora
