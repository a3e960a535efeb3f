// The category dialog's and the product sheet's view holders without their
// widgets: what a save or a delete does, and what a refused one shows.

#include "features/catalogue/application/catalogue_admin_holders.h"
#include "features/catalogue/application/product_sheet_view.h"
#include "features/catalogue/catalogue_screen_fixture.h"
#include "support/rows.h"

namespace velora {
namespace {

class CatalogueHoldersTest : public testing::CatalogueScreenTest {};

catalogue_writes::CategoryDraft categoryDraft(const QString& name) {
    catalogue_writes::CategoryDraft draft;
    draft.name = name;
    draft.colorHex = QStringLiteral("#0E7490");
    return draft;
}

TEST_F(CatalogueHoldersTest, ACategoryIsSavedOnceAndItsNameIsThenTaken) {
    seedSession(true);
    CategoryFormViewHolder first(*m_container);
    first.save(categoryDraft(QStringLiteral("مضادات حيوية")));
    // Busy is set within save itself, before the write has finished, so it can be checked without
    // settling first.
    EXPECT_TRUE(first.state().busy);
    settleUntil([&] { return first.state().savedId.has_value(); });
    ASSERT_TRUE(first.state().savedId);
    EXPECT_EQ(count("SELECT count(*) FROM categories WHERE id = ?", {*first.state().savedId}), 1);

    CategoryFormViewHolder second(*m_container);
    second.save(categoryDraft(QStringLiteral("مضادات حيوية")));
    // A taken name ends the save without a savedId, so the wait is for busy to go false.
    settleUntil([&] { return !second.state().busy; });
    EXPECT_TRUE(second.state().taken);
    EXPECT_FALSE(second.state().savedId);
    // Editing alone clears the mark, with no new save.
    second.nameEdited();
    EXPECT_FALSE(second.state().taken) << "a new name is no longer known to be taken";
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);
}

TEST_F(CatalogueHoldersTest, ACategorySaveWithoutTheRightIsRefused) {
    // The manage_products row is seeded with allowed 0, so the save is refused and no category row
    // may appear.
    seedSession(false);
    CategoryFormViewHolder holder(*m_container);
    holder.save(categoryDraft(QStringLiteral("مسكنات")));
    settleUntil([&] { return !holder.state().busy; });
    EXPECT_EQ(holder.state().failure, catalogue_writes::refusedMessage());
    EXPECT_FALSE(holder.state().savedId);
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 0);
}

TEST_F(CatalogueHoldersTest, AnAliasIsAddedForItsRowAndABlankOneIsRefused) {
    seedSession(true);
    AliasWrites writes(*m_container);
    QStringList added;
    QList<QPair<QString, QString>> refused;
    // Both signals carry the key of the row they answer, so a listener with several rows can tell
    // which one to update.
    QObject::connect(&writes, &AliasWrites::added, [&](const QString& key) { added << key; });
    QObject::connect(&writes, &AliasWrites::refused,
                     [&](const QString& key, const QString& message) {
                         refused.append({key, message});
                     });

    writes.add(QStringLiteral("glucose saline"), QStringLiteral("Glucose Saline"),
               QStringLiteral("GS"));
    settleUntil([&] { return !added.isEmpty(); });
    EXPECT_EQ(added, QStringList{QStringLiteral("glucose saline")});
    EXPECT_EQ(count("SELECT count(*) FROM generic_aliases WHERE alias = 'GS'"), 1);

    // Two spaces count as blank. The refusal comes with its own message, and added must still hold
    // just the first key.
    writes.add(QStringLiteral("glucose saline"), QStringLiteral("Glucose Saline"),
               QStringLiteral("  "));
    settleUntil([&] { return !refused.isEmpty(); });
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.front().first, QStringLiteral("glucose saline"));
    EXPECT_EQ(refused.front().second, QStringLiteral("اكتب الاسم المختصر"));
    EXPECT_EQ(added.size(), 1);
}

TEST_F(CatalogueHoldersTest, AProductNothingWasRecordedOnIsDeletedOnlyInAnOpenShift) {
    seedSession(true);
    // No batch or stock movement is seeded for this product, so nothing stands in the way of its
    // becoming deletable.
    sql({product("p-new", "Vitamin C 1000", "tablet", 10, 20, 3000, 5)});
    ProductSheetViewHolder sheet(*m_container, QStringLiteral("p-new"));
    settleUntil([&] { return sheet.state().item.has_value() && sheet.state().deletable; });
    ASSERT_TRUE(sheet.state().deletable);
    EXPECT_TRUE(sheet.state().mayManage);

    QStringList refusals;
    QObject::connect(&sheet, &ProductSheetViewHolder::refused,
                     [&](const QString& message) { refusals << message; });
    // With no shift open, the refusal is emitted before remove returns, so the check needs no
    // settling.
    sheet.remove();
    EXPECT_EQ(refusals, QStringList{QStringLiteral("افتح وردية أولاً ثم احذف المادة.")});

    // The shift matches the seeded session: till t1, opened by u1, on the date of the fixture's
    // clock.
    sql({testing::shift({.id = "s1",
                         .terminal_id = "t1",
                         .status = "open",
                         .opened_by = "u1",
                         .business_date = "2026-03-31"})});
    // The gate is kept alive so that it follows the new shift. The wait for a PostingContext
    // matters, as a remove before it arrives could be refused again.
    keep(postingGateProvider);
    settleUntil([&] {
        return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider));
    });
    sheet.remove();
    // An allowed delete shows as the sheet's item going empty; the list of refusals must still
    // hold only the earlier one.
    settleUntil([&] { return !sheet.state().item.has_value(); });
    EXPECT_FALSE(sheet.state().item) << "the product left the list";
    EXPECT_EQ(refusals.size(), 1);
}

}  // namespace
}  // namespace velora
