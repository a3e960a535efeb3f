// Price changes, categories, generic aliases, the dosage-form list and the
// deletion blockers over a migrated database.

#include "catalogue_fixture.h"
#include "core/utils/clock.h"
#include "data/catalogue/category_repository.h"
#include "data/catalogue/dosage_form_repository.h"
#include "data/catalogue/generic_alias_repository.h"
#include "data/catalogue/price_change_log.h"
#include "data/catalogue/product_editor_repository.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// Fixture shared by the tests below. Reads go through latest(), which waits for a watched query to
// answer, and price rows go through recordPrices(), which supplies the transaction and the posting
// context that PriceChangeLog::record needs.
class CatalogueWritersTest : public testing::CatalogueDbTest {
protected:
    // Waits until the query has a value and no run is pending, so a result that is about to be
    // replaced is not taken. If the wait fails, the expectation is recorded and a default T comes
    // back, which lets the calling test go on without dereferencing an empty optional.
    template <class T>
    T latest(const std::shared_ptr<db::WatchedQuery<T>>& query) {
        EXPECT_TRUE(settle([&] { return query->latest().has_value() && !query->isPending(); }));
        return query->latest().value_or(T{});
    }

    // Runs fn inside one synced transaction as user u1 at terminal t1 and returns fn's row count.
    // The wait ends before this returns, so callers may capture their locals by reference, and an
    // exception thrown by fn reaches the caller through await.
    template <class Fn>
    int recordPrices(Fn fn) {
        return await(db::syncedTransaction(pool(), [fn](db::Connection& c) {
            PostingContext context;
            context.pharmacyId = QStringLiteral("ph");
            context.actorId = QStringLiteral("u1");
            context.terminalId = QStringLiteral("t1");
            return fn(c, context);
        }));
    }
};

TEST_F(CatalogueWritersTest, PriceChangesWriteOneRowPerChangedField) {
    const QString at = QStringLiteral("2026-03-10T09:00:00.000Z");
    // Each pair is old price, then new price. Equal pairs are no change, and that includes empty
    // to empty, so the expected count is 0.
    const PriceChanges same{{PriceField::strip, {1000, 1000}},
                            {PriceField::box, {std::nullopt, std::nullopt}},
                            {PriceField::piece, {150, 150}}};
    EXPECT_EQ(recordPrices([&](db::Connection& c, const PostingContext& ctx) {
                  return PriceChangeLog::record(c, ctx, at, same, "p1",
                                                PriceChangeSource::productForm);
              }),
              0);
    // The three kinds of change: one price to another, none to a price, and a price to none. Each
    // must give its own row, hence 3.
    const PriceChanges changed{{PriceField::strip, {1000, 1250}},
                               {PriceField::box, {std::nullopt, 9000}},
                               {PriceField::piece, {150, std::nullopt}}};
    EXPECT_EQ(recordPrices([&](db::Connection& c, const PostingContext& ctx) {
                  return PriceChangeLog::record(c, ctx, at, changed, "p1",
                                                PriceChangeSource::purchase,
                                                QStringLiteral("inv1"));
              }),
              3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE field = 'box' AND old_price_iqd IS "
                    "NULL AND new_price_iqd = 9000 AND source = 'purchase' AND "
                    "purchase_invoice_id = 'inv1' AND changed_by = 'u1' AND terminal_id = 't1'"),
              1);
    // A removed price is still logged, with NULL as the new value.
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE field = 'piece' AND "
                    "new_price_iqd IS NULL"),
              1);
    // The rows of one call share the passed time in both columns, but each needs an id of its own.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT id) FROM price_changes WHERE occurred_at = ? AND "
                    "created_at = ?",
                    {at, at}),
              3);

    // Source and invoice must agree: a purchase without an invoice id is refused, and so is a
    // product form change that carries one.
    for (const auto& [source, invoice] :
         std::vector<std::pair<PriceChangeSource, std::optional<QString>>>{
             {PriceChangeSource::purchase, std::nullopt},
             {PriceChangeSource::productForm, QStringLiteral("inv1")}}) {
        // The init captures copy the structured bindings into ordinary variables, since capturing
        // a binding directly is not allowed before C++20.
        EXPECT_THROW(recordPrices([&, source = source, invoice = invoice](
                                      db::Connection& c, const PostingContext& ctx) {
                         return PriceChangeLog::record(c, ctx, at, changed, "p2", source, invoice);
                     }),
                     PriceChangeArgumentError);
    }
    // The argument error leaves no rows behind, although the change list itself was valid and gave
    // three rows for p1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE product_id = 'p2'"), 0);
}

TEST_F(CatalogueWritersTest, CategoriesCountActiveProducts) {
    // Covers the edges of the counts: c4 is an inactive category, p4 and p7 are inactive products,
    // p5 has an empty text as its category and p6 sets none.
    sql(
        {"INSERT INTO categories (id, pharmacy_id, name, sort_order, created_at, updated_at) "
         "VALUES ('c1', 'ph', 'Pain', 0, 'x', 'x'), ('c2', 'ph', 'Antibiotics', 0, 'x', 'x'), "
         "('c3', 'ph', 'First', -1, 'x', 'x')",
         "INSERT INTO categories (id, pharmacy_id, name, is_active, created_at, updated_at) "
         "VALUES ('c4', 'ph', 'Old', 0, 'x', 'x')",
         product("p1", "A", {{"category_id", "'c1'"}}),
         product("p2", "B", {{"category_id", "'c1'"}}),
         product("p3", "C", {{"category_id", "'c1'"}, {"dosage_form", "'bottle'"}}),
         product("p4", "D", {{"category_id", "'c1'"}, {"is_active", "0"}}),
         product("p5", "E", {{"category_id", "''"}}), product("p6", "F"),
         product("p7", "G", {{"is_active", "0"}, {"dosage_form", "'vial'"}})});
    CategoryRepository repository(m_pool, Clock::system());
    const auto list = latest(repository.watchCategories());
    // The inactive c4 is left out. The rest sort by sort_order and then by name: c3 has -1, and at
    // 0 Antibiotics (c2) comes before Pain (c1).
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, "c3");
    EXPECT_EQ(list[1].id, "c2");
    EXPECT_EQ(list[1].itemCount, 0);
    EXPECT_TRUE(list[1].forms.isEmpty());
    // p1, p2 and p3 count, while the inactive p4 does not. Their forms are a set of two, because
    // p1 and p2 share one and p3 adds bottle.
    EXPECT_EQ(list[2].itemCount, 3);
    EXPECT_EQ(list[2].forms.size(), 2);
    EXPECT_TRUE(list[2].forms.contains(DosageForm::bottle));
    // An empty category text counts as unfiled just like a missing one, so p5 and p6 make 2. The
    // inactive p7 is not counted.
    EXPECT_EQ(latest(repository.watchUnfiledCount()), 2);
    const auto counts = latest(repository.watchFormCounts());
    // p1, p2, p5 and p6 are tablets, giving 4, and p3 is the one bottle. Vial does not appear at
    // all, because its single product is inactive.
    EXPECT_EQ(counts.size(), 2);
    for (const auto& [form, n] : counts)
        EXPECT_EQ(n, form == DosageForm::tablet ? 4 : 1);
}

TEST_F(CatalogueWritersTest, CategorySaveChecksTheNameInItsTransaction) {
    sql({person("m1", "manager"), roleRight("manager", "manage_products")});
    const QString m1 = QStringLiteral("m1");
    CategoryRepository repository(m_pool, Clock::system());
    auto created = repository.save(QStringLiteral("Pain"), QStringLiteral("ph"), m1,
                                   {std::nullopt, QStringLiteral("#AA0000"), QStringLiteral("n")});
    const QString id = await(std::move(created));
    // Gives the row values that a save would not produce itself, so the update further down can
    // show that it keeps the position and the creation time.
    sql({"UPDATE categories SET sort_order = 4, created_at = 'c' WHERE id = '" + id.toStdString() +
         "'"});
    // The same name twice in a row: the second is refused, not stored.
    auto first = repository.save(QStringLiteral("Cold"), QStringLiteral("ph"), m1);
    // This call is made before the first save is awaited, so a name check done ahead of the
    // transaction could miss the first row.
    auto second = repository.save(QStringLiteral("Cold"), QStringLiteral("ph"), m1);
    await(std::move(first));
    // Caught by hand instead of with EXPECT_THROW because the message shown to the user is part of
    // what is checked.
    try {
        await(std::move(second));
        FAIL() << "a second category named Cold was saved";
    } catch (const CategoryFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("يوجد تصنيف بهذا الاسم. اختر اسماً مختلفاً."));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = 'Cold'"), 1);
    // Its own unchanged name is no clash; the colour and note clear.
    CategorySaveOptions update;
    // Only the id is set. An update writes the colour and note as given, so leaving them empty
    // clears the stored #AA0000 and n to NULL.
    update.id = id;
    auto updated = repository.save(QStringLiteral("Pain"), QStringLiteral("ph"), m1, update);
    EXPECT_EQ(await(std::move(updated)), id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE id = ? AND sort_order = 4 AND "
                    "created_at = 'c' AND is_active = 1 AND color_hex IS NULL AND note IS NULL",
                    {id}),
              1);
    struct Case {
        std::optional<QString> excluded;
        const char* name;
        bool taken;
    };
    sql(
        {"INSERT INTO categories (id, pharmacy_id, name, is_active, created_at, updated_at) "
         "VALUES ('c9', 'ph', 'Old', 0, 'x', 'x')"});
    // The comparison is case-sensitive, so "pain" is free beside "Pain". An inactive category
    // still holds its name, and the excluded id lets a category keep its own.
    for (const auto& c : std::vector<Case>{{std::nullopt, "pain", false},
                                           {std::nullopt, "Old", true},
                                           {id, "Pain", false},
                                           {std::nullopt, "Pain", true}}) {
        auto task = repository.nameTaken(c.excluded, QString::fromUtf8(c.name), "ph");
        EXPECT_EQ(await(std::move(task)), c.taken) << c.name;
    }
    // The form keeps an inactive category's name taken; the import's save,
    // which counts only active ones, makes a new category beside it.
    auto refused = repository.save(QStringLiteral("Old"), QStringLiteral("ph"), m1);
    EXPECT_THROW(await(std::move(refused)), CategoryFailure);
    CategorySaveOptions activeOnly;
    activeOnly.activeOnly = true;
    auto made = repository.save(QStringLiteral("Old"), QStringLiteral("ph"), m1, activeOnly);
    const QString madeId = await(std::move(made));
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM categories WHERE name = 'Old' AND is_active = 1 AND id = ?",
              {madeId}),
        1);
    // The row made just above is active, so even the active-only check now finds the name taken.
    auto again = repository.save(QStringLiteral("Old"), QStringLiteral("ph"), m1, activeOnly);
    EXPECT_THROW(await(std::move(again)), CategoryFailure);
}

// Categories are the catalogue's shared data: the repository itself asks
// whether the actor may manage products, inside the transaction.
TEST_F(CatalogueWritersTest, CategorySaveNeedsTheRightToManageProducts) {
    // Three ways to lack the right: c1 is a cashier, refused even though the role has a row for
    // it; m2 is a manager whose role has the right set to 0; and "nobody" has no person row.
    sql({person("c1", "cashier"), roleRight("cashier", "manage_products"), person("m2", "manager"),
         roleRight("manager", "manage_products", 0),
         "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
         "('cat', 'ph', 'Pain', 'x', 'x')"});
    CategoryRepository repository(m_pool, Clock::system());
    CategorySaveOptions rename;
    rename.id = QStringLiteral("cat");
    for (const char* actor : {"c1", "m2", "nobody"}) {
        SCOPED_TRACE(actor);
        // Default options create a category and rename changes an existing one, so both paths
        // through save must ask for the right.
        for (const auto& options : {CategorySaveOptions{}, rename}) {
            auto task = repository.save(QStringLiteral("Cold"), QStringLiteral("ph"),
                                        QString::fromUtf8(actor), options);
            try {
                await(std::move(task));
                ADD_FAILURE() << "saved without the right";
            } catch (const CategoryFailure& failure) {
                EXPECT_EQ(failure.message(), QStringLiteral("التعديل يحتاج صلاحية إدارة المواد."));
            }
        }
    }
    // The rename left the row as it was, and the empty outbox shows that a refused save queues
    // nothing for sync either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = 'Pain'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
}

TEST_F(CatalogueWritersTest, GenericAliasesFoldAsTheApplicationDoes) {
    sql({person("m1", "manager"), roleRight("manager", "manage_products")});
    const QString m1 = QStringLiteral("m1");
    // p1 and p2 spell one generic name with different case and outer spaces, p3 needs folding
    // beyond ASCII, and p4 is inactive but already has the alias RT.
    sql({product("p1", "Dextrose", {{"generic_name", "'Glucose Saline'"}}),
         product("p2", "Dex2", {{"generic_name", "' glucose saline '"}}),
         product("p3", "Nexium", {{"generic_name", "'ÉSOMÉPRAZOLE'"}}),
         product("p4", "Old", {{"generic_name", "'Retired'"}, {"is_active", "0"}}),
         alias("a0", "Retired", "RT", "1")});
    GenericAliasRepository repository(m_pool, Clock::system());
    // Returns true when a new alias was stored and false when the pair already exists after
    // folding.
    const auto add = [&](const char* a, const char* g) {
        auto task = repository.addAlias(m1, QString::fromUtf8(a), QString::fromUtf8(g), "ph");
        return await(std::move(task));
    };
    // Stored trimmed, as the list below shows "GS". The next two calls fold to the same alias,
    // since case, inner spaces and dots do not count.
    EXPECT_TRUE(add(" GS ", "Glucose Saline"));
    EXPECT_FALSE(add("g s", "  GLUCOSE saline"));
    EXPECT_FALSE(add("G.S", "\tglucose saline"));
    EXPECT_TRUE(add("Eso", "ÉSOMÉPRAZOLE"));
    // Accented capitals and a tab: the same generic name, so the same alias.
    EXPECT_FALSE(add("ESO", "ésoméprazole\t"));
    // RT from the setup, GS and Eso. The three calls that returned false added no rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM generic_aliases"), 3);
    try {
        // An alias made of punctuation alone folds to nothing and is refused as empty. The generic
        // name is empty too, but the message is about the alias, so that is reported first.
        add(".-", "");
        FAIL();
    } catch (const GenericAliasFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("اكتب الاسم المختصر"));
    }
    EXPECT_THROW(add("X", "  "), GenericAliasFailure);

    const auto list = latest(repository.watchGenerics());
    // p1 and p2 merge into one entry with a count of 2. Retired is missing because its one product
    // is inactive, although its alias row still exists.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (GenericAliases{"Glucose Saline", 2, {"GS"}}));
    EXPECT_EQ(list[1], (GenericAliases{"ÉSOMÉPRAZOLE", 1, {"Eso"}}));

    // Removal folds both arguments the same way as adding, so "e.s.o" with another casing of the
    // generic name finds the stored Eso.
    auto removal =
        repository.removeAlias(m1, QStringLiteral("e.s.o"), QStringLiteral("Ésoméprazole"));
    await(std::move(removal));
    EXPECT_EQ(count("SELECT COUNT(*) FROM generic_aliases WHERE alias = 'Eso'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM generic_aliases WHERE alias = 'RT'"), 1);
}

TEST_F(CatalogueWritersTest, DosageFormListReadsAndSavesWhole) {
    sql({person("m1", "manager"), roleRight("manager", "manage_products")});
    const QString m1 = QStringLiteral("m1");
    DosageFormRepository repository(m_pool, Clock::system());
    // Held through the save below, so the same query can be seen to deliver the new list without
    // being opened again.
    auto watched = repository.watchCatalogue();
    EXPECT_EQ(latest(watched), FormCatalogue::builtIn().entries());

    QList<FormEntry> entries = FormCatalogue::builtIn().entries();
    // Moves the form at position 5 to the front and tablet to position 5, so the saved order
    // differs from the built-in one.
    std::swap(entries[0], entries[5]);
    // A blank name is saved as no name, and the next one is trimmed before it is stored.
    entries[0].name = QStringLiteral("   ");
    entries[1].name = QStringLiteral(" كبسول ");
    auto save = repository.saveAll(m1, entries, QStringLiteral("ph"));
    await(std::move(save));
    // Saving writes a row for each of the 22 forms, numbered 0 to 21 by list position. One row has
    // a name, the trimmed one, and the outbox gets one entry per row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dosage_forms"), 22);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dosage_forms WHERE sort_order BETWEEN 0 AND 21"), 22);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dosage_forms WHERE name_ar IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 22);
    // The query already delivered a value above, so latest() can be dereferenced while waiting for
    // the new order to arrive.
    ASSERT_TRUE(settle([&] { return watched->latest()->value(0).form == DosageForm::drop; }));
    const auto read = *watched->latest();
    EXPECT_EQ(read[1].name, QStringLiteral("كبسول"));
    EXPECT_EQ(read[0].name, std::nullopt);

    // A second save updates the same rows.
    auto again = repository.saveAll(m1, FormCatalogue::builtIn().entries(), QStringLiteral("ph"));
    await(std::move(again));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dosage_forms"), 22);
    // Tablet is back at 0 after the first save had put it at 5.
    EXPECT_EQ(count("SELECT sort_order FROM dosage_forms WHERE code = 'tablet'"), 0);
}

TEST_F(CatalogueWritersTest, DosageFormRowsForSomeForms) {
    // A partial table with awkward rows: vial appears twice, and d4 has a code that matches no
    // form.
    sql({"DELETE FROM dosage_forms",
         "INSERT INTO dosage_forms (id, pharmacy_id, code, name_ar, sort_order, is_active, "
         "created_at, updated_at) VALUES ('d1', 'ph', 'vial', 'فيال', 0, 0, 'x', 'x'), "
         "('d2', 'ph', 'cream', NULL, 1, 1, 'x', 'x'), ('d3', 'ph', 'vial', 'x', 2, 1, 'x', "
         "'x'), ('d4', 'ph', 'unknown', NULL, 3, 1, 'x', 'x')"});
    DosageFormRepository repository(m_pool, Clock::system());
    const auto entries = latest(repository.watchCatalogue());
    // The list is always complete. The two known forms lead in stored order, the second vial row
    // and the unknown code are dropped, and the other 20 forms follow.
    ASSERT_EQ(entries.size(), 22);
    // The first vial row wins, so its name and inactive flag stand and nothing is taken from d3.
    EXPECT_EQ(entries[0], (FormEntry{DosageForm::vial, QStringLiteral("فيال"), false}));
    EXPECT_EQ(entries[1], (FormEntry{DosageForm::cream, std::nullopt, true}));
    EXPECT_EQ(entries[2].form, DosageForm::tablet);
    // Index 11 is the tenth form without a row, after the two stored ones. Such a form keeps its
    // built-in active flag instead of defaulting to active.
    EXPECT_EQ(entries[11].form, DosageForm::suppository);
    EXPECT_FALSE(entries[11].active);  // the built-in flag
}

TEST_F(CatalogueWritersTest, DeleteBlockersInOrderAndLive) {
    const std::string t = "2026-03-01T00:00:00.000Z";
    // p1 has both a batch and a price change, p2 has a stock snapshot but no batch row, p3 has no
    // records of its own, and p4 has just barcodes.
    sql({product("p1", "A"), batch("b1", "p1", "2026-12-01"),
         "INSERT INTO price_changes (id, pharmacy_id, product_id, field, source, changed_by, "
         "occurred_at, created_at) VALUES ('pc1', 'ph', 'p1', 'default', 'product_form', 'u', "
         "'x', 'x')",
         product("p2", "B"), snapshot("s2", "w1", "bz", "p2", 3, t), product("p3", "C"),
         product("p4", "D"), barcode("c4", "p4", "123"), barcode("c5", "p4", "456"),
         // The id of p3 inside another text is no reference.
         "INSERT INTO parked_bills (id, position, payload, updated_at) VALUES ('k0', 0, "
         "'{\"note\":\"p3-x\",\"lines\":[{\"productId\":\"xp3\"}]}', 'x')",
         person("m1", "manager"), roleRight("manager", "manage_products")});
    ProductEditorRepository repository(m_pool, Clock::system());
    const PostingContext manager = contextOf("m1");
    // With several blockers, one is reported: the received batch comes before the price change.
    EXPECT_EQ(latest(repository.watchDeleteBlocker("p1")), QStringLiteral("للمادة دفعات مستلمة"));
    EXPECT_EQ(latest(repository.watchDeleteBlocker("p2")), QStringLiteral("للمادة حركة مخزون"));

    auto p3 = repository.watchDeleteBlocker("p3");
    // The parked bill k0 contains "p3" inside a note and inside another product id, so a plain
    // text search of the payload would block here wrongly.
    EXPECT_EQ(latest(p3), std::nullopt);
    sql(
        {"INSERT INTO parked_bills (id, position, payload, updated_at) VALUES ('k1', 1, "
         "'{\"lines\":[{\"productId\":\"p3\",\"qty\":1}]}', 'x')"});
    // Two optionals are nested: the outer one says that the query has answered, the inner one
    // holds the blocker text, or nothing when the product can be deleted.
    ASSERT_TRUE(settle([&] { return p3->latest()->has_value(); }));
    EXPECT_EQ(*p3->latest(), QStringLiteral("المادة في فاتورة مفتوحة على هذا الجهاز"));
    sql({"DELETE FROM parked_bills WHERE id = 'k1'"});
    ASSERT_TRUE(settle([&] { return !p3->latest()->has_value(); }));

    // deleteProduct checks the blockers itself and does not rely on the caller having watched
    // them. Its message extends the watched text with the statement that deletion is not possible.
    try {
        await(repository.deleteProduct(manager, "p1"));
        FAIL();
    } catch (const ProductEditorFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("للمادة دفعات مستلمة، فلا يمكن حذفها"));
    }
    // Barcodes do not block a deletion; they are deleted along with the product.
    await(repository.deleteProduct(manager, "p4"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE product_id = 'p4'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'p4'"), 0);
    // One entry for the product and one for each of its two barcodes. The refused deletion of p1
    // queued nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 3);
    try {
        // Deleting a product that is already gone is reported as a failure, not passed over
        // silently.
        await(repository.deleteProduct(manager, "p4"));
        FAIL();
    } catch (const ProductEditorFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("لم تعد هذه المادة موجودة"));
    }
}

}  // namespace
}  // namespace velora
