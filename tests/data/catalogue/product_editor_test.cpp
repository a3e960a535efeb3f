// The product editor's writes and reads over a migrated database.

#include "catalogue_fixture.h"
#include "core/utils/clock.h"
#include "data/catalogue/product_editor_repository.h"
#include "domain/catalogue/gs1.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// Tests seed rows with sql, call makeRepo, then act as the manager m1 or as another person through
// contextOf. Many of them end by counting rows in outbox, where captured changes land, to show
// that a refused write left nothing to be sent either.
class ProductEditorTest : public testing::CatalogueDbTest {
protected:
    void SetUp() override {
        CatalogueDbTest::SetUp();
        // The manager role holds the right to manage products, while the cashier role has a row
        // that denies it with 0.
        sql({person("m1", "manager"), roleRight("manager", "manage_products"),
             person("c1", "cashier"), roleRight("cashier", "manage_products", 0),
             "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
             "('cat', 'ph', 'مسكنات', 'x', 'x')"});
    }

    // The smallest draft that passes the checks: a name and a strip price of 1,000. Tests change
    // one field at a time from here, so a refusal can be put down to that field.
    static ProductDraft draft(const QString& name = QStringLiteral("Panadol 500mg")) {
        ProductDraft d;
        d.name = name;
        d.stripPriceIqd = 1000;
        return d;
    }

    // The message of the refusal, or "" when the call went through.
    template <class Task>
    static QString refusal(Task task, std::optional<ProductClash>* clash = nullptr) {
        // Only ProductEditorFailure counts as a refusal. Anything else, such as a
        // db::DatabaseError, passes through and fails the test instead of being taken for a
        // message.
        try {
            await(std::move(task));
        } catch (const ProductEditorFailure& failure) {
            // Written only on a refusal; after a success the caller's value is untouched.
            if (clash)
                *clash = failure.clash();
            return failure.message();
        }
        return {};
    }

    // Members are initialised before SetUp runs, so the repository starts with a null pool. Each
    // test must call makeRepo before its first use of repo.
    ProductEditorRepository repo{nullptr, Clock::system()};
    PostingContext manager = contextOf("m1");
    void makeRepo() { repo = ProductEditorRepository(m_pool, Clock::system()); }
};

TEST_F(ProductEditorTest, DraftChecksRefuseBeforeAnyWrite) {
    makeRepo();
    struct Case {
        void (*edit)(ProductDraft&);
        const char16_t* message;
    };
    // Each edit breaks a single rule of an otherwise valid draft. The price rules compare fields
    // with each other, so they depend on the strip price of 1,000 that draft() sets.
    const Case cases[] = {
        {[](ProductDraft& d) { d.name = "  "; }, u"الاسم التجاري مطلوب"},
        {[](ProductDraft& d) { d.stripPriceIqd = 0; }, u"سعر البيع مطلوب ويكون أكبر من صفر"},
        {[](ProductDraft& d) { d.stripPriceIqd = 10'000'001; }, u"سعر البيع أكبر من الحد المعقول"},
        {[](ProductDraft& d) { d.lowStockUnits = -1; }, u"حد التنبيه لا يكون سالباً"},
        {[](ProductDraft& d) { d.expiryAlertDays = 3651; },
         u"التنبيه قبل انتهاء الصلاحية بين ١ و ٣٦٥٠ يوماً"},
        {[](ProductDraft& d) { d.piecesPerStrip = 0; }, u"عدد الحبات في الشريط بين ١ و ١٠٠٠"},
        {[](ProductDraft& d) {
             // Three strips at 1,000 come to 3,000, so a box at 3,001 would cost more than its
             // strips bought one by one.
             d.stripsPerBox = 3;
             d.boxPriceIqd = 3001;
         },
         u"سعر العلبة أعلى من سعر أشرطتها مجتمعة"},
        {[](ProductDraft& d) { d.piecePriceIqd = 1001; }, u"سعر الحبة أعلى من سعر الشريط كاملاً"},
    };
    for (const auto& c : cases) {
        ProductDraft d = draft();
        c.edit(d);
        EXPECT_EQ(refusal(repo.create(manager, d)), QString::fromUtf16(c.message));
    }
    // The limits themselves pass.
    ProductDraft edge = draft();
    // A box at exactly 3 × 1,000 and a piece at exactly the strip price are accepted: both
    // comparisons refuse only what is greater.
    edge.stripsPerBox = 3;
    edge.boxPriceIqd = 3000;
    edge.piecePriceIqd = 1000;
    EXPECT_EQ(refusal(repo.create(manager, edge)), QString());
    // The single row is the edge draft, so none of the refused drafts above was stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
    // With true as the second argument a price of zero passes, which create refuses. The value
    // returned is the name to store.
    EXPECT_EQ(ProductEditorRepository::checkDraft(
                  [] {
                      ProductDraft d = draft();
                      d.stripPriceIqd = 0;
                      return d;
                  }(),
                  true),
              QStringLiteral("Panadol 500mg"));
}

TEST_F(ProductEditorTest, CreateStoresTheDraftAndRefusesActiveNamesOnly) {
    // An inactive product with the same name in other letter case. It must not block the new one,
    // since only active names are compared.
    sql({product("old", "PANADOL 500MG", {{"is_active", "0"}})});
    makeRepo();
    ProductDraft d = draft(QStringLiteral("  Panadol 500mg "));
    // Codes are trimmed, blanks dropped and repeats merged, so these four entries become two rows.
    // Trimming has to come before the comparison, or the two spellings of the first code would
    // both be kept.
    d.barcodes = {QStringLiteral(" 6291100000012"), QStringLiteral(""),
                  QStringLiteral("6291100000012 "), QStringLiteral("ABC-1")};
    d.searchAliases = QStringLiteral("pana; بنادول");
    d.stripsPerBox = 2;
    d.piecesPerStrip = 10;
    // A cost of zero and a manufacturer of blanks both mean "not given" and are stored as NULL.
    d.referenceCostIqd = 0;
    d.manufacturer = QStringLiteral("  ");
    const QString id = await(repo.create(manager, d));

    EXPECT_EQ(value("SELECT name FROM products WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("Panadol 500mg")));
    // The pack is stored in pieces: 2 strips of 10 give units_per_pack 20. The semicolon typed
    // between the aliases is stored as an Arabic comma.
    EXPECT_EQ(count(("SELECT COUNT(*) FROM products WHERE units_per_pack = 20 AND "
                     "units_per_strip = 10 AND reference_cost_iqd IS NULL AND manufacturer IS "
                     "NULL AND search_aliases = 'pana، بنادول' AND id = '" +
                     id.toStdString() + "'")),
              1);
    const auto codes = await(repo.barcodesFor(id));
    ASSERT_EQ(codes.size(), 2);
    // The first code of the draft becomes the primary one; the order of the list therefore
    // matters.
    EXPECT_EQ(codes[0].barcode, QStringLiteral("6291100000012"));
    EXPECT_TRUE(codes[0].isPrimary);
    EXPECT_EQ(codes[1].barcode, QStringLiteral("ABC-1"));
    EXPECT_FALSE(codes[1].isPrimary);

    std::optional<ProductClash> clash;
    // Names are compared without regard to letter case. The clash carries the id and the stored
    // spelling of the active product, not the inactive "old" one.
    EXPECT_EQ(refusal(repo.create(manager, draft(QStringLiteral("panadol 500MG"))), &clash),
              QStringLiteral("توجد مادة بهذا الاسم مسبقاً"));
    EXPECT_EQ(clash, (ProductClash{id, QStringLiteral("Panadol 500mg")}));
}

// A taken code, an unreadable code (also one never added in the form) or a
// vanished category: nothing at all is written.
TEST_F(ProductEditorTest, RefusedCreationWritesNothing) {
    sql({product("p", "Other"), barcode("b", "p", "ABC-1")});
    makeRepo();
    // A null message marks the case whose text comes from barcodeLinkProblem. For 629110000001 the
    // weighted sum is 16 + 3 × 4 = 28, which calls for the check digit 2, so the code ending in 5
    // is refused.
    const struct {
        QStringList barcodes;
        std::optional<QString> category;
        const char16_t* message;
    } cases[] = {
        {{"NEW-1", "ABC-1"}, std::nullopt, u"هذا الباركود مسجّل على «Other»"},
        {{"NEW-1", "6291100000015"}, std::nullopt, nullptr},
        {{"NEW-1"}, QStringLiteral("gone"), u"لم يعد هذا التصنيف موجوداً"},
    };
    for (const auto& c : cases) {
        ProductDraft d = draft();
        d.barcodes = c.barcodes;
        d.categoryId = c.category;
        // A wrong check digit: the scanner's reason, naming the code.
        const QString expected = c.message
                                     ? QString::fromUtf16(c.message)
                                     : QStringLiteral("الباركود \u20666291100000015\u2069: ") +
                                           *barcodeLinkProblem(QStringLiteral("6291100000015"));
        // The two escapes around the code in the expected text are Unicode isolate marks, which
        // keep its digits in left-to-right order inside the Arabic sentence.
        EXPECT_EQ(refusal(repo.create(manager, d)), expected);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
    // NEW-1 is free and comes first in every list, so it would remain here if codes were stored
    // one by one before the refusal.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
}

// A row the database refuses is an error, never a success with barcodes
// pointing at nothing.
TEST_F(ProductEditorTest, RefusedProductRowIsAnErrorNotASuccess) {
    // The old product is inactive, so the repository's own name check lets the draft through and
    // the refusal can come only from the database.
    sql({product("old", "Panadol 500mg", {{"is_active", "0"}})});
    // The index exists for this test alone. It makes the insert of the product row fail at a point
    // where the checks have already passed.
    await(m_pool->write(
        [](db::Connection& c) { c.exec("CREATE UNIQUE INDEX test_one_name ON products (name)"); }));
    makeRepo();
    ProductDraft d = draft();
    d.barcodes = {QStringLiteral("NEW-1")};
    // The caller gets the database error itself, not a ProductEditorFailure, since there is
    // nothing in the draft for the person to put right.
    EXPECT_THROW(await(repo.create(manager, d)), db::DatabaseError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
}

TEST_F(ProductEditorTest, WritesNeedTheRightToManageProducts) {
    // The profile "gone" starts as an ordinary manager and is switched off below, so its refusal
    // comes from being inactive and not from its role.
    sql({product("p", "Panadol"), person("gone", "manager"), person("m2", "manager"),
         person("o1", "owner"), person("c2", "cashier")});
    await(db::applyTransaction(pool(), [](db::Connection& c) {
        c.exec("UPDATE profiles SET is_active = 0 WHERE id = 'gone'");
        // A person row overrides the role: this manager may not, this owner
        // (whose role has no row) may, and this cashier may not whatever the
        // row says, since the right lies outside a cashier's ceiling.
        c.exec(
            "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
            "updated_at) VALUES ('pp1', 'ph', 'm2', 'manage_products', 0, 'x'), "
            "('pp2', 'ph', 'o1', 'manage_products', 1, 'x'), "
            "('pp3', 'ph', 'c2', 'manage_products', 1, 'x')");
    }));
    makeRepo();
    const QString refused = QStringLiteral("لا تملك صلاحية إدارة المواد");
    // One actor for each way to lack the right: denied by role, inactive, without a profile,
    // denied in person, and a cashier whose personal grant does not count.
    for (const char* actor : {"c1", "gone", "nobody", "m2", "c2"}) {
        SCOPED_TRACE(actor);
        const PostingContext context = contextOf(actor);
        // All four writing calls are tried, because each has to check the right for itself. The
        // drafts and the product id are otherwise usable, so the right is what decides.
        EXPECT_EQ(refusal(repo.create(context, draft(QStringLiteral("New")))), refused);
        EXPECT_EQ(refusal(repo.update(context, draft(), QStringLiteral("p"))), refused);
        EXPECT_EQ(refusal(repo.deleteProduct(context, QStringLiteral("p"))), refused);
        EXPECT_EQ(refusal(repo.adoptBarcodes(context, {QStringLiteral("X-1")}, "p")), refused);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
    // The owner creates the very name that was refused above, which also shows that no earlier
    // attempt had stored it.
    EXPECT_EQ(refusal(repo.create(contextOf("o1"), draft(QStringLiteral("New")))), QString());
}

// A GTIN held under another spelling is the same code: "12345678905" is
// taken while another product holds "0012345678905", on every path that adds
// a barcode; the product's own rows are no clash.
TEST_F(ProductEditorTest, AnotherSpellingOfAGtinIsTaken) {
    sql({product("other", "Other"), barcode("b", "other", "0012345678905"),
         product("p", "Panadol", {{"default_price_iqd", "1000"}})});
    makeRepo();
    const QString taken = QStringLiteral("هذا الباركود مسجّل على «Other»");
    // The held code has 13 digits; these have 11, 12 and 14. Without their leading zeros all four
    // are 12345678905.
    for (const char* code : {"12345678905", "012345678905", "00012345678905"}) {
        SCOPED_TRACE(code);
        ProductDraft fresh = draft(QStringLiteral("New"));
        fresh.barcodes = {QString::fromUtf8(code)};
        EXPECT_EQ(refusal(repo.create(manager, fresh)), taken);
        ProductDraft edit = draft(QStringLiteral("Panadol"));
        edit.barcodes = {QString::fromUtf8(code)};
        EXPECT_EQ(refusal(repo.update(manager, edit, QStringLiteral("p"))), taken);
        // createMany returns the refusal in its list where create and update throw it, so it is
        // read from many[0] and not through refusal().
        const auto many = await(repo.createMany(manager, {fresh}, {}));
        ASSERT_EQ(many.size(), 1);
        EXPECT_EQ(many[0] ? many[0]->message() : QString(), taken);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);

    // Other respelling its own code is no clash.
    ProductDraft own = draft(QStringLiteral("Other"));
    own.barcodes = {QStringLiteral("12345678905")};
    EXPECT_EQ(refusal(repo.update(manager, own, QStringLiteral("other"))), QString());
    // The product's row now holds the spelling from the draft, so an owner can change how a code
    // is written.
    EXPECT_EQ(value("SELECT barcode FROM product_barcodes WHERE product_id = 'other'"),
              db::SqlValue(QStringLiteral("12345678905")));
    // Codes that are not numbers are compared as they stand.
    ProductDraft letters = draft(QStringLiteral("Letters"));
    // The digits are the same as above, but the letters make it plain text, so no leading zeros
    // are dropped and nothing matches.
    letters.barcodes = {QStringLiteral("AB-12345678905")};
    EXPECT_EQ(refusal(repo.create(manager, letters)), QString());
}

// The import's many products go through the checks and insert of create:
// one result per draft, a refused one leaves nothing of itself behind.
TEST_F(ProductEditorTest, CreateManyChecksAndInsertsLikeCreate) {
    sql({product("p", "Other"), barcode("b", "p", "ABC-1")});
    makeRepo();
    // The order of the rows matters. "  panadol " and "Same new code" clash with the first row,
    // which was created earlier in the same call, so later drafts must see what earlier ones
    // stored.
    const struct {
        const char* name;
        std::int64_t price;
        QStringList barcodes;
        const char16_t* refusal;  // none: created
    } rows[] = {
        {"Panadol", 1000, {"NEW-1", "NEW-2"}, nullptr},
        {"Free sample", 0, {}, nullptr},
        {"Bad price", -5, {}, u"سعر البيع مطلوب ويكون أكبر من صفر"},
        {"  panadol ", 1000, {}, u"توجد مادة بهذا الاسم مسبقاً"},
        {"Taken code", 1000, {"NEW-3", "ABC-1"}, u"هذا الباركود مسجّل على «Other»"},
        {"Same new code", 1000, {"NEW-2"}, u"هذا الباركود مسجّل على «Panadol»"},
        {" ", 1000, {}, u"الاسم التجاري مطلوب"},
    };
    QList<ProductDraft> drafts;
    for (const auto& row : rows) {
        ProductDraft d = draft(QString::fromUtf8(row.name));
        d.stripPriceIqd = row.price;
        d.barcodes = row.barcodes;
        drafts.append(d);
    }
    QList<int> progress;
    const auto results =
        await(repo.createMany(manager, drafts, [&progress](int n) { progress.append(n); }));
    ASSERT_EQ(results.size(), drafts.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Results stand at the index of their draft, and an empty one means created. The caller
        // relies on this to tell which row of an import was refused.
        EXPECT_EQ(results[i] ? results[i]->message() : QString(),
                  rows[i].refusal ? QString::fromUtf16(rows[i].refusal) : QString());
    }
    // Progress is reported once for these seven drafts, with the number handled, refused ones
    // included.
    EXPECT_EQ(progress, QList<int>{int(drafts.size())});
    // The seeded product, "Panadol" and "Free sample" make three.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 3);
    // NEW-3 was free but belonged to the draft refused for ABC-1, so only the two codes of the
    // first row are left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode LIKE 'NEW-%'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Free sample' AND "
                    "default_price_iqd = 0 AND expiry_alert_days = 90"),
              1);

    // Without the right nothing is created.
    const auto refused =
        await(repo.createMany(contextOf("c1"), {draft(QStringLiteral("New"))}, {}));
    ASSERT_EQ(refused.size(), 1);
    ASSERT_TRUE(refused[0].has_value());
    EXPECT_EQ(refused[0]->message(), QStringLiteral("لا تملك صلاحية إدارة المواد"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 3);
}

TEST_F(ProductEditorTest, UpdateChecksLikeCreate) {
    sql({product("p", "Panadol", {{"default_price_iqd", "1000"}})});
    makeRepo();
    // A zero price is refused here with a different text from the one create uses, so the two
    // messages must not be merged without changing what people read.
    const struct {
        void (*edit)(ProductDraft&);
        const char16_t* message;
    } cases[] = {
        {[](ProductDraft& d) { d.stripPriceIqd = 0; }, u"سعر البيع خارج الحد المعقول"},
        {[](ProductDraft& d) { d.lowStockUnits = -5; }, u"حد التنبيه لا يكون سالباً"},
        {[](ProductDraft& d) { d.categoryId = QStringLiteral("gone"); },
         u"لم يعد هذا التصنيف موجوداً"},
    };
    for (const auto& c : cases) {
        ProductDraft d = draft(QStringLiteral("Panadol"));
        c.edit(d);
        EXPECT_EQ(refusal(repo.update(manager, d, QStringLiteral("p"))),
                  QString::fromUtf16(c.message));
    }
    // The draft itself is valid, so the refusal comes from the product id, which no row has.
    EXPECT_EQ(refusal(repo.update(manager, draft(), QStringLiteral("missing"))),
              QStringLiteral("لم تعد هذه المادة موجودة"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
}

// A snapshot alone is stock history; an unchanged pack passes.
TEST_F(ProductEditorTest, PackLockFollowsStockHistory) {
    // Stored as 20 pieces to a box and 10 to a strip, which the form shows as 2 strips of 10.
    sql({product("p", "Panadol", {{"units_per_pack", "20"}, {"units_per_strip", "10"}}),
         snapshot("s", "w", "b", "p", 5, "2026-01-01T00:00:00.000Z")});
    makeRepo();
    EXPECT_TRUE(await(repo.hasStockHistory(QStringLiteral("p"))));
    EXPECT_FALSE(await(repo.hasStockHistory(QStringLiteral("other"))));
    // Two strips of 5 would make a box of 10 pieces. Stock is kept in pieces, so every earlier
    // figure would silently mean a different number of boxes.
    ProductDraft d = draft(QStringLiteral("Panadol"));
    d.stripsPerBox = 2;
    d.piecesPerStrip = 5;
    EXPECT_EQ(refusal(repo.update(manager, d, QStringLiteral("p"))),
              QStringLiteral("لا يمكن تغيير عدد الأشرطة أو الحبات بعد أول حركة مخزنية — المخزون "
                             "يُعدّ بالحبة وتتغيّر معه كل حركة سابقة"));
    // Back to 2 strips of 10, which equals the stored pack. The lock compares values, so other
    // fields of the product can still be saved.
    d.piecesPerStrip = 10;
    EXPECT_EQ(refusal(repo.update(manager, d, QStringLiteral("p"))), QString());
}

TEST_F(ProductEditorTest, BarcodesFollowTheDraftKeepingRowsThatStay) {
    sql({product("p", "Panadol"), barcode("a", "p", "A-1"), barcode("b", "p", "B-1"),
         "UPDATE product_barcodes SET is_primary = 1 WHERE id = 'a'",
         "UPDATE product_barcodes SET units_per_scan = 3 WHERE id = 'b'"});
    makeRepo();
    ProductDraft d = draft(QStringLiteral("Panadol"));
    d.barcodes = {QStringLiteral("B-1"), QStringLiteral("C-1")};
    await(repo.update(manager, d, QStringLiteral("p")));
    const auto codes = await(repo.barcodesFor(QStringLiteral("p")));
    ASSERT_EQ(codes.size(), 2);
    // The row keeps its id "b" and takes over as primary, because A-1 left the draft and B-1 is
    // now first.
    EXPECT_EQ(codes[0], (ProductBarcode{QStringLiteral("B-1"), QStringLiteral("b"), true}));
    EXPECT_EQ(codes[1].barcode, QStringLiteral("C-1"));
    EXPECT_FALSE(codes[1].isPrimary);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE id = 'b' AND units_per_scan = 3"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = 'C-1' AND "
                    "units_per_scan = 1"),
              1);
    // An empty list means no barcodes at all, not "leave them as they are".
    d.barcodes = {};
    await(repo.update(manager, d, QStringLiteral("p")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes"), 0);
}

TEST_F(ProductEditorTest, PriceRowsOnlyForChangedPairs) {
    sql({product(
        "p", "Panadol",
        {{"default_price_iqd", "1000"}, {"units_per_pack", "30"}, {"units_per_strip", "10"}})});
    makeRepo();
    ProductDraft d = draft(QStringLiteral("Panadol"));
    d.stripsPerBox = 3;
    d.piecesPerStrip = 10;
    // The draft repeats the stored price and pack, so saving it must not add to the price history.
    await(repo.update(manager, d, QStringLiteral("p")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes"), 0);
    // The box goes from no price to 2,750, below the 3,000 of its strips, while the strip price
    // stays. Only the box gets a row, with NULL as the old price.
    d.boxPriceIqd = 2750;
    d.stripPriceIqd = 1000;
    await(repo.update(manager, d, QStringLiteral("p")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE field = 'box' AND old_price_iqd IS "
                    "NULL AND new_price_iqd = 2750 AND changed_by = 'm1' AND terminal_id = 't1'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes"), 1);
}

// What the person did not touch keeps its stored value.
TEST_F(ProductEditorTest, KeptFieldsStayAsStored) {
    sql({product("p", "Panadol",
                 {{"default_price_iqd", "1000"},
                  {"units_per_pack", "30"},
                  {"units_per_strip", "10"},
                  {"low_stock_units", "25"},
                  {"reorder_point_units", "25"},
                  {"reference_cost_iqd", "7000"}})});
    makeRepo();
    ProductDraft d = draft(QStringLiteral("Panadol Extra"));
    d.stripsPerBox = 3;
    d.piecesPerStrip = 10;
    d.lowStockUnits = 20;       // 2 strips, as the form shows 25 pieces
    d.referenceCostIqd = 6500;  // the last purchase cost the form showed
    d.boxPriceIqd = 3000;       // strips × strip price, shown for a box without a price
    // The marked fields are left out of the write, so the figures in the draft are ignored for
    // them. The changed name shows that the rest of the draft was stored.
    d.keep = {.lowStock = true, .referenceCost = true, .boxPrice = true};
    await(repo.update(manager, d, QStringLiteral("p")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE low_stock_units = 25 AND "
                    "reorder_point_units = 25 AND reference_cost_iqd = 7000 AND box_price_iqd IS "
                    "NULL AND name = 'Panadol Extra'"),
              1);
    // The box price was kept, so the 3,000 in the draft is no price change.
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes"), 0);

    // The same draft without the marks now stores all three figures, which shows that the marks
    // alone held them back.
    d.keep = {};
    await(repo.update(manager, d, QStringLiteral("p")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE low_stock_units = 20 AND "
                    "reference_cost_iqd = 6500 AND box_price_iqd = 3000"),
              1);
}

// An inactive product still owns its barcodes, so the lookup must return it and not report the
// code as free.
TEST_F(ProductEditorTest, OwnerOfReadsEverySpellingOfANumber) {
    sql({product("p", "Old", {{"is_active", "0"}}), barcode("b", "p", "0012345678905"),
         barcode("c", "p", "abc")});
    makeRepo();
    // The name comes first here and the id second, the reverse of BarcodeLinkTaken in the adoption
    // test. Both are strings, so a swap would compile.
    const BarcodeOwner old{QStringLiteral("Old"), QStringLiteral("p")};
    EXPECT_EQ(await(repo.ownerOf(QStringLiteral("  "))), std::nullopt);
    // The input is trimmed and matched by number, so it finds the row stored with two leading
    // zeros.
    EXPECT_EQ(await(repo.ownerOf(QStringLiteral(" 12345678905 "))), old);
    EXPECT_EQ(await(repo.ownerOf(QStringLiteral("0012345678905"))), old);
    EXPECT_EQ(await(repo.ownerOf(QStringLiteral("abc"))), old);
    // Codes with letters are matched exactly, letter case included.
    EXPECT_EQ(await(repo.ownerOf(QStringLiteral("ABC"))), std::nullopt);
}

// Three codes whose second is taken: none of them is linked.
TEST_F(ProductEditorTest, AdoptionLinksAllCodesOrNone) {
    sql({product("t", "Target"), product("o", "Other"), barcode("x", "o", "TAKEN-1"),
         barcode("y", "t", "0012345678905")});
    makeRepo();
    // The taken code stands in the middle on purpose: NEW-1 has already passed by the time TAKEN-1
    // is refused, and must not stay linked.
    const QStringList codes{QStringLiteral("NEW-1"), QStringLiteral("TAKEN-1"),
                            QStringLiteral("NEW-2")};
    // A refused code comes back as a value that names the code and the reason. Only a missing
    // right is thrown, as the test of rights shows.
    const auto refused = await(repo.adoptBarcodes(manager, codes, QStringLiteral("t")));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, QStringLiteral("TAKEN-1"));
    EXPECT_EQ(refused->outcome,
              BarcodeLinkOutcome(BarcodeLinkTaken{QStringLiteral("o"), QStringLiteral("Other")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes"), 2);

    const auto bad = await(repo.adoptBarcodes(manager, {QStringLiteral("6291100000015")}, "t"));
    ASSERT_TRUE(bad.has_value());
    EXPECT_TRUE(std::holds_alternative<BarcodeLinkInvalid>(bad->outcome));

    // The second code is another spelling of one the target already holds. It is neither a clash
    // nor a new row, so the call succeeds.
    EXPECT_EQ(await(repo.adoptBarcodes(
                  manager, {QStringLiteral("NEW-1"), QStringLiteral("12345678905")}, "t")),
              std::nullopt);
    // The two rows are the seeded one and NEW-1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE product_id = 't'"), 2);
    // An adopted code is added as a secondary one, so linking never changes which barcode is
    // primary.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = 'NEW-1' AND "
                    "is_primary = 0"),
              1);
}

}  // namespace
}  // namespace velora
