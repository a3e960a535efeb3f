// The catalogue import's bulk writes: chunks, per-item outcomes, and what
// each writes.

#include "data/catalogue/catalogue_bulk_writer.h"
#include "catalogue_fixture.h"
#include "core/utils/clock.h"
#include "domain/common/new_id.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// The least draft the chunking needs: a name, a price and barcodes.
struct TestDraft {
    QString name;
    std::int64_t price = 0;
    QStringList barcodes;
};

// Supplies the three hooks createMany works through: the name as it will be stored, a check that
// answers a refusal or nothing, and the insert itself. A refusal can therefore come back as a
// value from check or be thrown from insertNew as ProductEditorFailure.
CatalogueBulkWriter::DraftOps<TestDraft> testOps() {
    return {
        .trimmedName = [](const TestDraft& d) { return d.name.trimmed(); },
        .check = [](const TestDraft& d) -> BulkRefusal {
            // Zero passes and a negative price is refused, which is why the free sample in the
            // first test is created while the draft priced -5 is not.
            if (d.price < 0)
                return ProductEditorFailure(QStringLiteral("سعر البيع مطلوب ويكون أكبر من صفر"));
            return std::nullopt;
        },
        .insertNew =
            [](db::Connection& c, const TestDraft& d, const PostingContext& ctx,
               const QString& now) {
                // All codes are looked up before the product row is inserted, so a code already
                // taken throws while this draft has not written anything yet.
                for (const QString& code : d.barcodes) {
                    if (const auto owner = c.queryOne<QString>(
                            "SELECT p.name FROM product_barcodes b JOIN products p ON p.id = "
                            "b.product_id WHERE b.barcode = ?",
                            {code}))
                        throw ProductEditorFailure(QStringLiteral("taken by ") + *owner);
                }
                // The id is made before either insert because each barcode row has to carry it as
                // product_id.
                const QString id = newId();
                c.exec(
                    "INSERT INTO products (id, pharmacy_id, name, dosage_form, default_price_iqd, "
                    "created_at, updated_at) VALUES (?,?,?,'tablet',?,?,?)",
                    {id, ctx.pharmacyId, d.name.trimmed(), d.price, now, now});
                for (const QString& code : d.barcodes) {
                    c.exec(
                        "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, "
                        "units_per_scan, is_primary, created_at) VALUES (?,?,?,?,1,1,?)",
                        {newId(), ctx.pharmacyId, id, code, now});
                }
            },
    };
}

class BulkWriterTest : public testing::CatalogueDbTest {
protected:
    // The base set-up runs first because sql() and m_pool need its database. The manager and the
    // right are seeded here because the writer looks up the actor's right to manage products for
    // every write; a context naming u1 without these rows would not show that right.
    void SetUp() override {
        CatalogueDbTest::SetUp();
        sql({person("u1", "manager"), roleRight("manager", "manage_products")});
        writer = std::make_shared<CatalogueBulkWriter>(m_pool, Clock::system());
        context.pharmacyId = QStringLiteral("ph");
        context.actorId = QStringLiteral("u1");
        context.terminalId = QStringLiteral("t1");
    }
    // Counts distinct txn_id values, so a transaction that queues many outbox rows still counts as
    // one. Rows seeded through sql() do not add to it: the first test seeds a person and a right
    // and still expects exactly the three transactions of its own write.
    std::int64_t transactions() { return count("SELECT COUNT(DISTINCT txn_id) FROM outbox"); }

    std::shared_ptr<CatalogueBulkWriter> writer;
    PostingContext context;
    QList<int> progress;
    // The callback holds a pointer to the fixture and appends to its list, so it may be used only
    // while the test object lives. The numbers it receives are running totals, not the size of
    // each chunk.
    BulkProgress record() {
        return [this](int n) { progress.append(n); };
    }
};

TEST_F(BulkWriterTest, CreateManyRunsInChunksAndKeepsNamesUnique) {
    QList<TestDraft> drafts;
    // 600 drafts make two full chunks of 250 and a last one of 100. The special drafts below
    // replace generated ones by index, so the list keeps its length and each result can be read at
    // the index of its draft.
    for (int i = 0; i < 600; ++i)
        drafts.append({QStringLiteral("Product %1").arg(i), 1000, {}});
    drafts[3] = {QStringLiteral("Free sample"), 0, {}};
    drafts[4] = {QStringLiteral("Bad price"), -5, {}};
    // Names are compared trimmed and without regard to case, so this one meets "Product 0" from
    // index 0, which is written in the same transaction.
    drafts[5] = {QStringLiteral("  product 0 "), 1000, {}};  // same chunk, same name
    // Index 400 falls in the second chunk (250 to 499) and meets "Product 1", already written by
    // the first. Uniqueness has to hold across chunks as well as inside one.
    drafts[400] = {QStringLiteral("PRODUCT 1"), 1000, {}};   // a later chunk
    const auto results = await(writer->createMany(context, drafts, record(), testOps()));
    // Progress moves by whole chunks and counts refused drafts too: it ends at 600 although three
    // drafts were turned down.
    EXPECT_EQ(progress, (QList<int>{250, 500, 600}));
    EXPECT_EQ(transactions(), 3);
    ASSERT_EQ(results.size(), 600);
    // An empty slot means the draft was written; a filled one carries the refusal.
    EXPECT_FALSE(results[3].has_value());
    ASSERT_TRUE(results[4].has_value());
    EXPECT_EQ(results[4]->message(), QStringLiteral("سعر البيع مطلوب ويكون أكبر من صفر"));
    for (int i : {5, 400}) {
        ASSERT_TRUE(results[i].has_value()) << i;
        EXPECT_EQ(results[i]->message(), QStringLiteral("توجد مادة بهذا الاسم مسبقاً"));
    }
    // 600 less the refused drafts at 4, 5 and 400. A refusal costs its own draft and leaves the
    // rest of the chunk in place.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 597);
}

TEST_F(BulkWriterTest, AddBarcodesRefusesAClaimedCodeWhole) {
    sql({product("p1", "First"), product("p2", "Second"), barcode("b1", "p1", "111")});
    // The first item holds a padded code, one that p1 already has and a repeat, so just 222 is
    // new. The second then finds 222 claimed by the item before it in the same call. The third
    // names a product that does not exist.
    const auto results = await(writer->addBarcodes({{{" 222 ", "111", "222"}, "p1"},
                                                    {{"333", "222"}, "p2"},
                                                    {{"444"}, "nobody"},
                                                    {{"111"}, "p1"}},
                                                   context, record()));
    ASSERT_EQ(results.size(), 4);
    EXPECT_FALSE(results[0].has_value());
    ASSERT_TRUE(results[1].has_value());
    EXPECT_EQ(results[1]->message(), QStringLiteral("هذا الباركود مسجّل على «First»"));
    ASSERT_TRUE(results[2].has_value());
    EXPECT_EQ(results[2]->message(), QStringLiteral("لم تعد هذه المادة موجودة"));
    EXPECT_FALSE(results[3].has_value());  // all already there: nothing written
    // An item is all or nothing: 333 was free, but it is not written because 222 beside it belongs
    // to another product.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE product_id = 'p2'"), 0);
    // The padded and the plain 222 end up as one trimmed row. A code added this way is not the
    // primary one and stands for one unit per scan.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = '222' AND "
                    "is_primary = 0 AND units_per_scan = 1"),
              1);
    // All four items fit in one chunk, so progress is reported once, with refused items and those
    // without a change counted in.
    EXPECT_EQ(progress, (QList<int>{4}));
}

// "12345678905" is the code another product holds as "0012345678905".
TEST_F(BulkWriterTest, AddBarcodesRefusesAnotherSpellingOfATakenGtin) {
    // The stored code has 13 digits and the two tried below have 11 and 12; they differ in leading
    // zeros alone, so all three count as the same code.
    sql({product("p1", "First"), product("p2", "Second"), barcode("b1", "p1", "0012345678905")});
    const auto results = await(writer->addBarcodes(
        {{{"555", "12345678905"}, "p2"}, {{"012345678905"}, "p1"}}, context, record()));
    ASSERT_EQ(results.size(), 2);
    ASSERT_TRUE(results[0].has_value());
    EXPECT_EQ(results[0]->message(), QStringLiteral("هذا الباركود مسجّل على «First»"));
    EXPECT_FALSE(results[1].has_value()) << "a product's own spelling is no clash";
    // The free code 555 goes down with the clashing one, as a refused item writes none of its
    // codes.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE product_id = 'p2'"), 0);
}

// Each write asks inside its transaction whether the actor may manage
// products: createMany refuses every draft in its slot, the others refuse the
// call; nothing is written either way.
TEST_F(BulkWriterTest, EveryWriteNeedsTheRightToManageProducts) {
    // The cashier does have a manage_products row and is refused all the same, so that row is not
    // enough for this role. The second actor, "nobody", has no profile at all. The pack sizes on
    // p1 make the later request for two strips a real change.
    sql({product("p1", "First", {{"units_per_pack", "10"}, {"units_per_strip", "10"}}),
         person("c1", "cashier"), roleRight("cashier", "manage_products")});
    const QString refused = QStringLiteral("لا تملك صلاحية إدارة المواد");
    for (const char* actor : {"c1", "nobody"}) {
        SCOPED_TRACE(actor);
        PostingContext other = context;
        other.actorId = QString::fromUtf8(actor);
        const auto created = await(writer->createMany(
            other, QList<TestDraft>{{QStringLiteral("New"), 1000, {}}}, {}, testOps()));
        ASSERT_EQ(created.size(), 1);
        // An unexpectedly empty slot is turned into an empty string, so a draft that got through
        // fails the comparison instead of being dereferenced.
        EXPECT_EQ(created[0] ? created[0]->message() : QString(), refused);
        // Runs one write and answers the text of its ProductEditorFailure. Without a throw it
        // answers an empty string, which differs from the expected refusal, so a write that goes
        // through fails the test. Exceptions of other types are not caught here.
        const auto message = [](auto run) {
            try {
                run();
            } catch (const ProductEditorFailure& failure) {
                return failure.message();
            }
            return QString();
        };
        EXPECT_EQ(message([&] {
                      await(writer->addBarcodes({{{"777"}, "p1"}}, other, {}));
                  }),
                  refused);
        EXPECT_EQ(message([&] {
                      await(writer->setReferenceCosts(other, {{"p1", 500}}));
                  }),
                  refused);
        EXPECT_EQ(message([&] { await(writer->setPackCounts(other, {}, {{"p1", 2}})); }), refused);
        EXPECT_EQ(message([&] {
                      await(writer->fillLabels(other, {{DosageForm::capsule, "p1", "5 mg"}}, {}));
                  }),
                  refused);
    }
    // Checked after both actors have tried every write: no change was queued, and the one product
    // is the seeded p1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
}

TEST_F(BulkWriterTest, ReferenceCostsSkipZeroAndBelow) {
    sql({product("p1", "One"), product("p2", "Two"), product("p3", "Three")});
    // It answers what it wrote: not a cost below 1, nor a product that is gone.
    EXPECT_EQ(await(writer->setReferenceCosts(context,
                                              {{"p1", 0}, {"p2", -5}, {"p3", 750}, {"ghost", 10}})),
              QSet<QString>{"p3"});
    // An empty list is a valid call and answers an empty set.
    EXPECT_TRUE(await(writer->setReferenceCosts(context, {})).isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE reference_cost_iqd IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT reference_cost_iqd FROM products WHERE id = 'p3'"), 750);
    // A reference cost is not a selling price, so recording one leaves no price history.
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes"), 0);
}

TEST_F(BulkWriterTest, PackCountsReportEachItemsOwnOutcome) {
    // Each product stands for one outcome. Strips per box are units_per_pack divided by
    // units_per_strip: "strip" has 10 / 10 = 1 and "same" has 20 / 10 = 2. For "uneven" 25 / 10 is
    // not whole, and "short" holds less than one strip. The stock snapshot is what locks "moved".
    sql({product(
             "strip", "Strip",
             {{"units_per_pack", "10"}, {"units_per_strip", "10"}, {"default_price_iqd", "5000"}}),
         product("same", "Same", {{"units_per_pack", "20"}, {"units_per_strip", "10"}}),
         product("moved", "Moved", {{"units_per_pack", "10"}, {"units_per_strip", "10"}}),
         snapshot("s1", "w1", "b1", "moved", 5, "2026-01-01"),
         product("uneven", "Uneven", {{"units_per_pack", "25"}, {"units_per_strip", "10"}}),
         product("short", "Short", {{"units_per_pack", "5"}, {"units_per_strip", "10"}}),
         product("free", "Free", {{"units_per_pack", "1"}, {"units_per_strip", "1"}})});
    // Results come back in the order of the request, one per item, and one item's refusal does not
    // stop those after it. The progress callback is the second argument here, whereas addBarcodes
    // and fillLabels take it last.
    const auto results = await(writer->setPackCounts(context, record(),
                                                     {{"strip", 2},
                                                      {"same", 2},
                                                      {"moved", 3},
                                                      {"ghost", 2},
                                                      {"uneven", 3},
                                                      {"short", 2},
                                                      {"free", 4}}));
    EXPECT_EQ(results, (QList<PackCountResult>{PackCountResult::updated, PackCountResult::unchanged,
                                               PackCountResult::locked, PackCountResult::missing,
                                               PackCountResult::invalid, PackCountResult::invalid,
                                               PackCountResult::updated}));
    // Two strips of 10 units make a pack of 20. The old price of 5000 was for a box of one strip,
    // so it becomes the box price and the strip gets 5000 / 2 = 2500.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = 'strip' AND units_per_pack = 20 AND "
                    "default_price_iqd = 2500 AND box_price_iqd = 5000 AND piece_price_iqd IS "
                    "NULL"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE product_id = 'strip'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE product_id = 'strip' AND field = "
                    "'default' AND old_price_iqd = 5000 AND new_price_iqd = 2500"),
              1);
    // The old box price is recorded as NULL because the product had none before the change.
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE product_id = 'strip' AND field = "
                    "'box' AND old_price_iqd IS NULL AND new_price_iqd = 5000"),
              1);
    // Unpriced: the pack changes, the prices stay.
    EXPECT_EQ(count("SELECT units_per_pack FROM products WHERE id = 'free'"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM price_changes WHERE product_id = 'free'"), 0);
    // Refused ones are untouched.
    EXPECT_EQ(count("SELECT units_per_pack FROM products WHERE id = 'uneven'"), 25);
    EXPECT_EQ(count("SELECT units_per_pack FROM products WHERE id = 'moved'"), 10);
    EXPECT_EQ(toString(PackCountResult::invalid), QStringLiteral("PackCountResult.invalid"));
}

TEST_F(BulkWriterTest, FillLabelsFillsOnlyWhatIsMissing) {
    sql({product("t", "Tab"), product("c", "Cap", {{"dosage_form", "'capsule'"}}),
         product("s", "Blank", {{"strength", "'  '"}}),
         product("k", "Kept", {{"strength", "'5 mg'"}})});
    // A stored tablet gives way to another form, whereas a stored capsule stays even when a bottle
    // is offered. A strength of blanks counts as missing and is filled with the trimmed text; "5
    // mg" is kept. Each result says which of the two fields was written.
    const auto results =
        await(writer->fillLabels(context,
                                 {{DosageForm::capsule, "t", std::nullopt},
                                  {DosageForm::tablet, "s", QStringLiteral(" 10 mg ")},
                                  {DosageForm::bottle, "c", std::nullopt},
                                  {std::nullopt, "k", QStringLiteral("20 mg")},
                                  {DosageForm::capsule, "ghost", std::nullopt}},
                                 record()));
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results[0], (LabelFillResult{.form = true, .strength = false}));
    EXPECT_EQ(results[1], (LabelFillResult{.form = false, .strength = true}));
    EXPECT_EQ(results[2], (LabelFillResult{.form = false, .strength = false}));
    EXPECT_EQ(results[3], (LabelFillResult{.form = false, .strength = false}));
    // A product that is gone answers nothing, which tells it apart from one that exists but had
    // nothing to fill.
    EXPECT_EQ(results[4], std::nullopt);
    EXPECT_EQ(std::get<QString>(value("SELECT dosage_form FROM products WHERE id = 't'")),
              QStringLiteral("capsule"));
    EXPECT_EQ(std::get<QString>(value("SELECT strength FROM products WHERE id = 's'")),
              QStringLiteral("10 mg"));
    EXPECT_EQ(std::get<QString>(value("SELECT strength FROM products WHERE id = 'k'")),
              QStringLiteral("5 mg"));
}

}  // namespace
}  // namespace velora
