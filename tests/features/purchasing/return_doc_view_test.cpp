// The supplier return dialog's derived values: who may edit or void, the
// changes and the clash of supplier numbers, the reason chips, the void
// confirm and the information grid.

#include "features/purchasing/application/return_doc_view.h"

#include "domain/common/iqd.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// Checks the values behind the supplier return dialog without a database or a widget. Each case
// takes a document from this builder, turns it into the dialog's input with
// return_doc_view::start, changes the input where needed, and passes both to return_doc_view::of
// with the loaded returns and the rights. The view that comes back says what is shown, what is
// enabled and how many changes there are. The last case covers the helpers for void effects, tile
// widths and closing texts, which need no input.
PurchaseReturnDoc returnDoc(const QString& id = QStringLiteral("r1"),
                            const QString& supplier = QStringLiteral("s1"),
                            std::optional<QString> number = std::nullopt, bool isVoid = false) {
    PurchaseReturnDoc d;
    d.id = id;
    d.docNo = QStringLiteral("PRT-T1-000001");
    d.businessDate = QStringLiteral("2026-03-10");
    d.supplierName = QStringLiteral("مذخر الرافدين");
    d.parentDocNo = QStringLiteral("PUR-T1-000004");
    d.lines = 2;
    d.units = 12;
    d.total = 30000;
    d.supplierId = supplier;
    d.supplierReturnNo = std::move(number);
    d.reason = QStringLiteral("منتهية الصلاحية");
    if (isVoid)
        d.voided = DocumentVoid{QStringLiteral("سارة"), QDateTime(), QStringLiteral("خطأ")};
    return d;
}

// Everything is allowed here, so in the cases that use it only the document, the loaded returns or
// the typed input can switch something off.
constexpr ReturnDocRights kBoth{.context = true, .receiveStock = true, .voidPurchaseReturn = true};

TEST(ReturnDocViewTest, RightsAndContextDecideEditingAndVoiding) {
    struct Case {
        const char* name;
        ReturnDocRights rights;
        bool isVoid;
        bool readOnly;
        bool voidButton;
        bool save;
    };
    // Saving needs a context and receiveStock; voiding needs a context and voidPurchaseReturn. The
    // two are independent: with the void right alone the fields are read-only but the void button
    // stays. A return that is already void loses both, even with all rights.
    const Case cases[] = {
        {"no context",
         {.context = false, .receiveStock = true, .voidPurchaseReturn = true},
         false,
         true,
         false,
         false},
        {"receive only",
         {.context = true, .receiveStock = true, .voidPurchaseReturn = false},
         false,
         false,
         false,
         true},
        {"void only",
         {.context = true, .receiveStock = false, .voidPurchaseReturn = true},
         false,
         true,
         true,
         false},
        {"void document", kBoth, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PurchaseReturnDoc doc =
            returnDoc(QStringLiteral("r1"), QStringLiteral("s1"), std::nullopt, c.isVoid);
        const ReturnDocView v = return_doc_view::of(doc, {}, c.rights, return_doc_view::start(doc));
        EXPECT_EQ(v.readOnly, c.readOnly);
        EXPECT_EQ(v.voidButtonShown, c.voidButton);
        EXPECT_EQ(v.saveShown, c.save);
        EXPECT_TRUE(v.closeEnabled);
        EXPECT_EQ(v.title, doc.docNo);
        // The date sits between U+2066 and U+2069, the Unicode marks that isolate a left-to-right
        // run, so its parts keep their order inside Arabic text.
        EXPECT_EQ(v.subtitle, QStringLiteral("مذخر الرافدين · \u20662026-03-10\u2069"));
        // The value's figure is its own left-to-right run, "د.ع" after it.
        EXPECT_EQ(v.tiles[2], (ReturnDocTile{QStringLiteral("القيمة"),
                                             QStringLiteral("\u206630,000\u2069 د.ع"), false}));
        // The document has no supplier number, and the read-only form shows a dash in its place.
        if (c.readOnly) {
            EXPECT_EQ(v.numberShown, QStringLiteral("—"));
        }
    }
}

TEST(ReturnDocViewTest, TheSupplierNumberClashesOnlyWithAnotherPostedReturnOfTheSupplier) {
    const PurchaseReturnDoc doc = returnDoc();
    // Each neighbour differs in one respect: r2 is a posted return of the same supplier, r3 is
    // void and r4 belongs to another supplier. Only r2's number can clash. The document itself is
    // in the list too, as it is when the page opens the dialog.
    const QList<PurchaseReturnDoc> loaded{
        doc,
        returnDoc(QStringLiteral("r2"), QStringLiteral("s1"), QStringLiteral("RF-9")),
        returnDoc(QStringLiteral("r3"), QStringLiteral("s1"), QStringLiteral("RF-VOID"), true),
        returnDoc(QStringLiteral("r4"), QStringLiteral("s2"), QStringLiteral("RF-OTHER")),
    };
    struct Case {
        QString typed;
        bool clash;
    };
    // " RF-9 " is typed with blanks and still clashes, so the number is trimmed before it is
    // compared.
    for (const Case& c :
         {Case{QStringLiteral(" RF-9 "), true}, Case{QStringLiteral("RF-VOID"), false},
          Case{QStringLiteral("RF-OTHER"), false}, Case{QStringLiteral("RF-1"), false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        ReturnDocInput in = return_doc_view::start(doc);
        in.number = c.typed;
        const ReturnDocView v = return_doc_view::of(doc, loaded, kBoth, in);
        EXPECT_EQ(v.duplicate, c.clash);
        // Each typed number is a change from the document's empty one, so without a clash saving
        // would be enabled; the clash alone blocks it.
        EXPECT_EQ(v.saveEnabled, !c.clash);
        EXPECT_EQ(v.numberHelp, c.clash ? QStringLiteral("هذا الرقم مسجَّل على مستند آخر لنفس المذخر")
                                        : QStringLiteral("الرقم المطبوع على قائمة الإرجاع التي "
                                                         "يعطيك إياها المذخر"));
    }
}

TEST(ReturnDocViewTest, ChangesCountTheTrimmedTextsAndTheChosenReason) {
    PurchaseReturnDoc doc =
        returnDoc(QStringLiteral("r1"), QStringLiteral("s1"), QStringLiteral("RF-1"));
    doc.note = QStringLiteral("اتصل");
    struct Case {
        const char* name;
        QString number;
        QString note;
        QString reason;
        int changes;
    };
    const QString same = doc.reason;
    // The texts are compared after trimming, so blanks around them count as nothing. Clearing a
    // field is a change like any other, and each of the three fields counts at most once, which
    // gives 3 when all differ.
    const Case cases[] = {
        {"nothing", "RF-1", "اتصل", same, 0},
        {"blanks around", " RF-1 ", "اتصل  ", same, 0},
        {"number cleared", "", "اتصل", same, 1},
        {"note cleared", "RF-1", "", same, 1},
        {"another reason", "RF-1", "اتصل", QStringLiteral("تالف أثناء النقل"), 1},
        {"all three", "RF-2", "", QStringLiteral("سحب من الشركة"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The input starts afresh from the document in every case, so the changes of one case do
        // not carry over to the next.
        ReturnDocInput in = return_doc_view::start(doc);
        in.number = c.number;
        in.note = c.note;
        in.reason = c.reason;
        const ReturnDocView v = return_doc_view::of(doc, {}, kBoth, in);
        EXPECT_EQ(v.changes, c.changes);
        // Saving is enabled from the first change on; an untouched form has nothing to save.
        EXPECT_EQ(v.saveEnabled, c.changes > 0);
    }
}

TEST(ReturnDocViewTest, TheReasonChipsAddTheReturnsOwnReasonUnlessItIsNone) {
    PurchaseReturnDoc doc = returnDoc();
    // The dash stands for no reason: it gets no chip of its own, the five fixed chips remain and
    // the chosen index is −1.
    doc.reason = QStringLiteral("—");
    ReturnDocView v = return_doc_view::of(doc, {}, kBoth, return_doc_view::start(doc));
    EXPECT_EQ(v.reasonChips.size(), 5);
    EXPECT_EQ(v.reasonChosen, -1);

    // A reason outside the fixed five is added as a sixth chip at the end and is the chosen one,
    // at index 5. Without it the return's own reason could not be shown as chosen.
    doc.reason = QStringLiteral("طلب المندوب");
    v = return_doc_view::of(doc, {}, kBoth, return_doc_view::start(doc));
    ASSERT_EQ(v.reasonChips.size(), 6);
    EXPECT_EQ(v.reasonChips.last(), doc.reason);
    EXPECT_EQ(v.reasonChosen, 5);

    // A reason that is already among the fixed chips is chosen where it stands, index 0 here, and
    // is not listed twice.
    doc.reason = v.reasonChips.first();
    v = return_doc_view::of(doc, {}, kBoth, return_doc_view::start(doc));
    EXPECT_EQ(v.reasonChips.size(), 5);
    EXPECT_EQ(v.reasonChosen, 0);
}

TEST(ReturnDocViewTest, VoidModeWaitsForThreeCharactersAndLocksTheOtherButtonsWhileBusy) {
    const PurchaseReturnDoc doc = returnDoc();
    ReturnDocInput in = return_doc_view::start(doc);
    in.voidMode = true;
    // The length counts after trimming: "  ab  " has six characters but only two that matter,
    // while " abc " has exactly three.
    for (const auto& [reason, ready] :
         {std::pair{QStringLiteral("  ab  "), false}, std::pair{QStringLiteral(" abc "), true}}) {
        in.voidReason = reason;
        const ReturnDocView v = return_doc_view::of(doc, {}, kBoth, in);
        EXPECT_EQ(v.title, QStringLiteral("إلغاء مستند الإرجاع"));
        EXPECT_EQ(v.tone, Tone::danger);
        EXPECT_EQ(v.confirmEnabled, ready) << reason.toStdString();
    }
    // The reason is still " abc " from the last pass of the loop, long enough to confirm, so it is
    // busy alone that turns the confirm button off.
    in.busy = true;
    const ReturnDocView busy = return_doc_view::of(doc, {}, kBoth, in);
    EXPECT_FALSE(busy.backEnabled);
    EXPECT_FALSE(busy.confirmEnabled);
    EXPECT_TRUE(busy.confirmBusy);
    // Without the right the void mode never opens.
    const ReturnDocView refused = return_doc_view::of(
        doc, {}, {.context = true, .receiveStock = true, .voidPurchaseReturn = false}, in);
    EXPECT_FALSE(refused.voidMode);
}

TEST(ReturnDocViewTest, EffectsFollowTheSettlementAndTheGridItsWidth) {
    PurchaseReturnDoc doc = returnDoc();
    // The first effect, units and batches going back to the store, does not depend on the
    // settlement. The second does: for a cash refund the 30,000 is recorded as a debt to the
    // supplier, for a credit it goes back onto the supplier's balance.
    doc.settlement = PurchaseReturnSettlement::cash;
    QList<VoidEffect> effects = return_doc_view::effects(doc);
    ASSERT_EQ(effects.size(), 3);
    EXPECT_EQ(voidPlainText(effects[0].text),
              QStringLiteral("ترجع \u206612\u2069 وحدة (\u20662\u2069 دفعة) إلى المخزن بنفس "
                             "الصلاحية ورقم الوجبة."));
    EXPECT_EQ(voidPlainText(effects[1].text),
              QStringLiteral("كان الإرجاع استرداداً نقدياً: يُسجَّل \u2066") + Iqd::format(30000) +
                  QStringLiteral("\u2069 د.ع ديناً لـ مذخر الرافدين حتى يُعاد المبلغ."));
    doc.settlement = PurchaseReturnSettlement::credit;
    effects = return_doc_view::effects(doc);
    EXPECT_EQ(voidPlainText(effects[1].text),
              QStringLiteral("يُعاد \u2066") + Iqd::format(30000) +
                  QStringLiteral("\u2069 د.ع إلى رصيد مذخر الرافدين."));

    struct Case {
        int width;
        int perRow;
        int tile;
    };
    // Four tiles stand in a row from a width of 520, two below it, and 519 tests the edge. The
    // widths agree with a gap of 8 between tiles, rounded down: (520 − 3 × 8) / 4 = 124, (519 − 8)
    // / 2 = 255 and (360 − 8) / 2 = 176.
    for (const Case& c : {Case{520, 4, 124}, Case{519, 2, 255}, Case{360, 2, 176}}) {
        EXPECT_EQ(return_doc_view::tilesPerRow(c.width), c.perRow) << c.width;
        EXPECT_EQ(return_doc_view::tileWidth(c.width), c.tile) << c.width;
    }
    EXPECT_EQ(return_doc_view::savedText(1, doc.docNo),
              QStringLiteral("تم حفظ 1 تعديل على PRT-T1-000001"));
    // The noun takes its plural form from two changes on, so both forms are checked.
    EXPECT_EQ(return_doc_view::savedText(2, doc.docNo),
              QStringLiteral("تم حفظ 2 تعديلات على PRT-T1-000001"));
    EXPECT_EQ(return_doc_view::voidedText(doc.docNo, 12),
              QStringLiteral("أُلغي PRT-T1-000001 — رجعت 12 وحدة إلى المخزن"));
}

}  // namespace
}  // namespace velora::testing
