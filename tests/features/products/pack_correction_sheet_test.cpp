// The pack-correction sheet, opened from the product form of a product with
// stock, with the backend call, flush and pull as fakes; PNGs under
// screens/products.

#include "features/products/presentation/pack_correction_sheet.h"
#include "core/backend/backend_error.h"
#include "data/catalogue/pack_correction_providers.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "kit/editor/editor_parts.h"
#include "kit/text/text_block.h"
#include "products_fixture.h"

namespace velora {
namespace {

using json = nlohmann::ordered_json;

// Opens the sheet the way a person does, from the product form, with a real
// PackCorrectionRepository behind it. What the sheet would send ends up in the recorded calls, and
// a test can set a refusal to make the backend call fail.
class PackCorrectionSheetTest : public testing::ProductsFixture {
protected:
    std::vector<ProviderOverride> overrides() override {
        auto repository = std::make_shared<PackCorrectionRepository>(
            m_pool,
            [this](QString name, json params) -> QCoro::Task<> {
                // Recorded before the refusal is looked at, so a refused call can be inspected as
                // well. The refusal is read at the time of the call, which lets a test set it
                // after the container exists.
                calls.push_back({name, params});
                if (refusal)
                    throw backend::RestError(refusal->first, refusal->second, {}, {}, 400);
                // Besides ending the fake call, this keyword makes the lambda a coroutine, which
                // its Task return type relies on.
                co_return;
            },
            []() -> QCoro::Task<> { co_return; }, []() -> QCoro::Task<> { co_return; });
        return {noCloudIdentity(), packCorrectionRepositoryProvider.overrideWithValue(repository)};
    }
    void SetUp() override {
        // The base fixture must be set up first, since the rows below refer to its pharmacy 'ph'
        // and warehouse 'w1'. The two movements add up to 33 pieces, 25 in the first batch and 8
        // in the second.
        ProductsFixture::SetUp();
        // 1 strip of 10 pieces; 25 pieces at 300 in one batch, 8 in another.
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('r2', 'ph', 'manager', 'count_stock', 1, 'x')",
             "INSERT INTO products (id, pharmacy_id, name, dosage_form, default_price_iqd, "
             "units_per_pack, units_per_strip, piece_price_iqd, created_at, updated_at) VALUES "
             "('p1', 'ph', 'Panadol 500mg', 'tablet', 5000, 10, 10, 500, 'x', 'x')",
             "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
             "received_at, unit_cost_iqd, created_at, updated_at) VALUES ('b1', 'ph', 'p1', "
             "'L-2207', '2027-05-31', '2026-01-05T09:00:00.000Z', 300, 'x', 'x'), ('b2', 'ph', "
             "'p1', 'غير معروف·x', '2027-09-30', '2026-02-07T12:00:00.000Z', 450, 'x', 'x')",
             "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
             "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES ('m1', "
             "'ph', 'w1', 'b1', 'p1', 'purchase_in', 25, '2026-01-05T09:00:00.000Z', "
             "'2026-01-05', 'x'), ('m2', 'ph', 'w1', 'b2', 'p1', 'purchase_in', 8, "
             "'2026-02-07T12:00:00.000Z', '2026-02-07', 'x')"});
        // The form reaches the sheet through this factory, which is set outside the fixture and
        // would outlast it. The tear-down therefore puts an empty one back.
        product_form_seam::setPackCorrectionSheetFactory(
            [](ProviderContainer& c, product_form_seam::PackCorrectionRequest r) {
                return buildPackCorrectionSheet(c, std::move(r));
            });
        // Waits until the permission reads as granted, so the form does not open while the answer
        // is still pending.
        keep(canProvider(Permission::countStock));
        settleUntil([&] { return m_container->read(canProvider(Permission::countStock)); });
    }
    void TearDown() override {
        product_form_seam::setPackCorrectionSheetFactory({});
        ProductsFixture::TearDown();
    }
    // Must agree with the rows seeded in SetUp: the same pack and prices, and 33 on hand as the
    // sum of the two movements (25 + 8).
    CatalogueItem panadol() const {
        CatalogueItem item;
        item.id = QStringLiteral("p1");
        item.name = QStringLiteral("Panadol 500mg");
        item.defaultPriceIqd = 5000;
        item.unitsPerPack = 10;
        item.unitsPerStrip = 10;
        item.piecePriceIqd = 500;
        item.qtyOnHand = 33;
        return item;
    }
    // Goes through the form: waits for its pack note, activates the link in it and waits for the
    // sheet's line about the current pack. A failed assertion here ends this helper, not the test
    // that called it.
    void openSheet(int width = 1280, int height = 800) {
        open({.existing = panadol()}, width, height);
        settleUntil([&] { return part<EvNote>("productFormPackNote") != nullptr; }, 5000);
        auto* note = part<EvNote>("productFormPackNote");
        ASSERT_TRUE(note && note->link());
        note->link()->activate();
        settleUntil([&] { return shown<TextBlock>("packCorrectionNow") != nullptr; }, 5000);
        ASSERT_TRUE(shown<TextBlock>("packCorrectionNow"));
    }
    // A missing or hidden block yields a marker text, so a comparison fails with a readable
    // message and no null pointer is followed.
    QString text(const char* name) const {
        auto* block = shown<TextBlock>(name);
        return block ? block->text() : QStringLiteral("<none>");
    }
    // The index counts visible tiles, because findChildren also returns hidden ones. An index past
    // the end gives null.
    HoverButton* reason(int index) const {
        auto tiles = m_window->findChildren<HoverButton*>(QStringLiteral("evChoiceTile"));
        QList<HoverButton*> visible;
        for (auto* t : tiles)
            if (t->isVisible())
                visible.append(t);
        return index < visible.size() ? visible[index] : nullptr;
    }

    // One entry per backend call in order: the function name and its parameters.
    std::vector<std::pair<QString, json>> calls;
    // The error code first, then the backend's message. While empty, calls succeed.
    std::optional<std::pair<QString, QString>> refusal;
};

TEST_F(PackCorrectionSheetTest, AMistypedPackIsRestatedHoldingByHolding) {
    openSheet();
    EXPECT_EQ(text("packCorrectionNow"), QStringLiteral("الآن: علبة = 10 حبة"));
    // This pointer is used to the end of the test, so the button has to survive the rebuilds that
    // choosing a reason and typing cause.
    auto* submit = shown<EvSaveButton>("packCorrectionSubmit");
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isActive());
    ASSERT_TRUE(reason(0));
    // The tile is chosen by keyboard, with the focus set as Tab would set it, so that the check on
    // the focus after the rebuild means something.
    reason(0)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    settleUntil([&] { return shown<QWidget>("packCorrectionSame") != nullptr; }, 2000);
    // The chosen tile keeps the focus through the rebuild.
    ASSERT_TRUE(reason(0));
    EXPECT_TRUE(reason(0)->hasFocus());
    // Right after loading the fields hold the current pack.
    EXPECT_TRUE(shown<QWidget>("packCorrectionSame"));
    // A reason alone is not enough to submit: the typed pack still equals the current one.
    EXPECT_FALSE(submit->isActive());

    // 3 strips of 10 in the box: every old strip becomes a box.
    fill("packCorrectionCount", QStringLiteral("3"));
    // This field takes the pieces in the whole box, so 30 over 3 strips gives 10 pieces a strip.
    fill("packCorrectionPieces", QStringLiteral("30"));
    settleUntil([&] { return shown<QWidget>("packCorrectionHolding") != nullptr; }, 2000);
    // Hidden inputs are found too, so the visible ones are picked out before counting one per
    // holding.
    const auto shelves = m_window->findChildren<EvInput*>(QStringLiteral("packCorrectionShelf"));
    QList<EvInput*> visible;
    for (auto* s : shelves)
        if (s->isVisible())
            visible.append(s);
    ASSERT_EQ(visible.size(), 2);
    // 25 pieces held 2 full strips of the old pack. Each is now a box of 3, which proposes 2 × 3 =
    // 6 strips.
    EXPECT_EQ(visible[0]->text(), QStringLiteral("6"));
    // 8 pieces do not fill one old strip of 10, so the proposal is 0 and all 8 stay loose.
    EXPECT_EQ(visible[1]->text(), QStringLiteral("0"));
    auto rows = m_window->findChildren<QWidget*>(QStringLiteral("packCorrectionHolding"));
    ASSERT_GE(rows.size(), 2);
    // 25 pieces: 6 strips on the shelf and 5 loose make 65; 300 spread: 115.
    EXPECT_EQ(rows[0]->findChild<TextBlock*>(QStringLiteral("packCorrectionNewCount"))->text(),
              QStringLiteral("= 65 حبة · كلفة الشراء للحبة "));
    // The batch's total cost stays the same: 25 × 300 = 7,500, and over 65 pieces that is about
    // 115.4, shown as 115.
    EXPECT_EQ(rows[0]->findChild<TextBlock*>(QStringLiteral("packCorrectionNewCost"))->text(),
              QStringLiteral("115 د.ع"));
    // The seeded batch number carries a suffix after a middle dot, and the title leaves it out.
    EXPECT_EQ(rows[1]->findChild<TextBlock*>(QStringLiteral("packCorrectionHoldingTitle"))->text(),
              QStringLiteral("غير معروف · وارد 2026/2/7 · 09/2027 · W"));
    ASSERT_TRUE(shown<EvNote>("packCorrectionPriceNote"));
    // The old strip price of 5,000 now covers three strips, about 1,667 each, and the note shows
    // it rounded up to 1,750.
    EXPECT_TRUE(shown<EvNote>("packCorrectionPriceNote")
                    ->text()
                    .contains(QStringLiteral("سعر الشريط: 1,750 د.ع")));
    snapshot(QStringLiteral("pack-correction-desktop.png"));

    // The second batch has 8 loose pieces: 0 strips still leaves 8, so it is
    // ready; typed strips stay typed when the pack changes.
    EXPECT_TRUE(submit->isActive());
    // Selecting the text first makes the typed 2 replace the proposed 0. The same input is read
    // again after the pack has changed twice.
    visible[1]->edit()->setFocus();
    visible[1]->edit()->selectAll();
    type(QStringLiteral("2"));
    fill("packCorrectionPieces", QStringLiteral("20"));  // 3 and 20: not whole
    auto* piecesField = shown<EvField>("packCorrectionPiecesField");
    ASSERT_TRUE(piecesField);
    EXPECT_EQ(piecesField->shownText(), QStringLiteral("لا ينقسم على عدد الأشرطة (3)"));
    EXPECT_FALSE(submit->isActive());
    fill("packCorrectionPieces", QStringLiteral("30"));
    EXPECT_EQ(visible[1]->text(), QStringLiteral("2"));

    submit->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    settleUntil([&] { return m_finished; }, 5000);
    // The indexing below needs the one call. An exact count also shows that Return did not submit
    // twice.
    ASSERT_EQ(calls.size(), 1u);
    const json& params = calls[0].second;
    EXPECT_EQ(params["p_reason"], "mistyped");
    EXPECT_EQ(params["p_new_units_per_pack"], 30);
    ASSERT_EQ(params["p_lines"].size(), 2u);
    // 6 strips of 10 plus the 5 loose pieces.
    EXPECT_EQ(params["p_lines"][0]["new_qty"], 65);
    // The typed 2 strips of 10 plus the 8 loose pieces, so the person's number is sent and not the
    // proposal of 0.
    EXPECT_EQ(params["p_lines"][1]["new_qty"], 28);
    ASSERT_TRUE(m_result.has_value());
}

TEST_F(PackCorrectionSheetTest, ARefusalStaysOpenWithItsMessage) {
    // The fake call will throw this code and message. The test later expects a sentence for the
    // user in place of the raw backend text.
    refusal = {QStringLiteral("P0002"), QStringLiteral("business date is closed")};
    openSheet(390, 844);
    reason(1)->activate();
    settle();
    fill("packCorrectionCount", QStringLiteral("2"));
    // 20 pieces over 2 strips divide evenly, which lets the sheet become ready.
    fill("packCorrectionPieces", QStringLiteral("20"));
    auto* submit = shown<EvSaveButton>("packCorrectionSubmit");
    settleUntil([&] { return submit->isActive(); }, 2000);
    ASSERT_TRUE(submit->isActive());
    // A change of maker sends no lines and shows no shelf.
    EXPECT_FALSE(shown<QWidget>("packCorrectionHolding"));
    submit->activate();
    settleUntil([&] { return shown<EvNote>("packCorrectionError") != nullptr; }, 5000);
    ASSERT_TRUE(shown<EvNote>("packCorrectionError"));
    EXPECT_EQ(shown<EvNote>("packCorrectionError")->text(),
              QStringLiteral("اليوم مغلق — أعد فتحه أولاً، فالتصحيح يُسجّل فيه"));
    // The refused call is in the list because the fake records it before it throws.
    EXPECT_TRUE(calls[0].second["p_lines"].empty());
    // After a refusal the sheet stays open and can be submitted again, so the typed values are not
    // lost.
    EXPECT_FALSE(m_finished);
    EXPECT_TRUE(submit->isActive());
    snapshot(QStringLiteral("pack-correction-phone.png"));
}

}  // namespace
}  // namespace velora
