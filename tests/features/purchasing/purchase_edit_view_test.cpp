// The purchase correction dialog's derived values: the count of changes, the
// old values beside changed ones, every batch's message and which field it
// marks, the supplier choices and notes, the search, and what a save asks.

#include "features/purchasing/application/purchase_edit_view.h"

#include "data/purchasing/purchase_edit_repository.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// Checks the values behind the dialog without a widget or a database. A test builds a purchase,
// lets start turn it into the form's input, changes that input as typing would, and compares the
// view that comes out. Text is compared by meaning, so blanks around a number or another way to
// write a month are no change. The same input also yields the request for a save, and a long run
// of edits checks that batches updated one at a time agree with a full calculation. This constant
// has the form of a stored number for a batch entered without one, which start shows as empty.
const QString kPlaceholder = QStringLiteral("غير معروف·x1");

// Quantity, unit and time of receipt are the same for every batch, so the tests differ only in
// what they pass in.
PurchaseEditLine lot(const QString& id, const QString& product, const QString& name,
                     const QString& number, QDate expiry) {
    PurchaseEditLine l;
    l.batchId = id;
    l.productId = product;
    l.name = name;
    l.quantity = 20;
    l.unitName = QStringLiteral("علبة");
    l.batchNumber = number;
    l.expiry = expiry;
    // Shows up in the stored text of a batch whose number is a placeholder, where it reads
    // 2026/3/5.
    l.receivedAt = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    return l;
}

// A purchase of supplier sa on 2026-03-05, invoice "INV-7", with two batches
// of Amoxil (one with a placeholder number) and one of Panadol.
PurchaseEditDoc purchase() {
    PurchaseEditDoc d;
    d.id = QStringLiteral("p1");
    d.docNo = QStringLiteral("PUR-T1-000001");
    d.supplierId = QStringLiteral("sa");
    d.supplierName = QStringLiteral("مذخر الأمل");
    d.supplierDocNo = QStringLiteral("INV-7");
    // Kept as ISO text; expiries are measured against this day.
    d.businessDate = QStringLiteral("2026-03-05");
    // The debt still open, which decides whether moving to another supplier shifts a balance.
    d.unpaid = 1500;
    // The order matters: of two batches with the same key, the later one gets the message. b1 and
    // b2 share product pa and so can clash, while b3 cannot clash with either. The expiry of b3
    // lies on the 15th, to show that only its month counts.
    d.lines = {lot(QStringLiteral("b1"), QStringLiteral("pa"), QStringLiteral("Amoxil"),
                   QStringLiteral("L1"), QDate(2027, 1, 1)),
               lot(QStringLiteral("b2"), QStringLiteral("pa"), QStringLiteral("Amoxil 500"),
                   kPlaceholder, QDate(2027, 2, 1)),
               lot(QStringLiteral("b3"), QStringLiteral("pb"), QStringLiteral("Panadol"),
                   QStringLiteral("L3"), QDate(2027, 3, 15))};
    // The purchase's own INV-7 is not listed under sa, so it never clashes with itself. It is
    // listed under sb, so moving the purchase there without changing the number must clash.
    d.usedDocNos.insert(QStringLiteral("sa"), {QStringLiteral("INV-9")});
    d.usedDocNos.insert(QStringLiteral("sb"), {QStringLiteral("INV-7"), QStringLiteral("INV-8")});
    return d;
}

const QList<SupplierRow> kSuppliers{{QStringLiteral("sa"), QStringLiteral("مذخر الأمل")},
                                    {QStringLiteral("sb"), QStringLiteral("مذخر النور")}};

// The false says that loading is over, so the purchase passed in is what the view is made from.
PurchaseEditView viewOf(const PurchaseEditDoc& doc, const PurchaseEditInput& in,
                        const QList<SupplierRow>& suppliers = kSuppliers) {
    return purchase_edit_view::of(doc, false, suppliers, in);
}

// Returns a reference into the view, so the view has to live as long as the result is used.
const PurchaseEditLotView& lotOf(const PurchaseEditView& v, const QString& id) {
    for (const PurchaseEditLotView& l : v.lots)
        if (l.batchId == id)
            return l;
    // Static because a reference is returned and a plain local would be gone by then. An unknown
    // id is recorded as a failure, and the test goes on with blank values instead of crashing.
    static const PurchaseEditLotView none;
    ADD_FAILURE() << "no batch " << id.toStdString();
    return none;
}

TEST(PurchaseEditViewTest, OpensUnchangedWithTheStoredValues) {
    const PurchaseEditDoc doc = purchase();
    const PurchaseEditInput in = purchase_edit_view::start(doc);
    EXPECT_EQ(in.number, QStringLiteral("INV-7"));
    EXPECT_EQ(in.batchNumbers.value(QStringLiteral("b1")), QStringLiteral("L1"));
    EXPECT_EQ(in.batchNumbers.value(QStringLiteral("b2")), QString());  // the placeholder
    // Stored as 2027-03-15; the form shows the month and year and drops the day.
    EXPECT_EQ(in.expiries.value(QStringLiteral("b3")), QStringLiteral("03/2027"));
    const PurchaseEditView v = viewOf(doc, in);
    EXPECT_EQ(v.body, PurchaseEditView::Body::editing);
    EXPECT_EQ(v.subtitle, QStringLiteral("مذخر الأمل · 5/3/2026"));
    EXPECT_EQ(v.changeCount, 0);
    EXPECT_EQ(v.countText, QStringLiteral("لا تغييرات بعد"));
    // Nothing is wrong with the form, but without a change there is nothing to save.
    EXPECT_FALSE(v.saveEnabled);
    EXPECT_FALSE(v.numberWas);
    EXPECT_FALSE(v.supplierWas);
    EXPECT_TRUE(v.supplierNote.isEmpty());
    EXPECT_EQ(v.lotsTitle, QStringLiteral("الصلاحية ورقم الوجبة · 3"));
    // The field is empty, so the hint inside it tells the person that the number is unknown.
    EXPECT_EQ(lotOf(v, QStringLiteral("b2")).numberHint, QStringLiteral("غير معروف"));
    // Batches without a number look alike, so the text adds the day they were received. A batch
    // with a real number, such as b1, goes without it.
    EXPECT_EQ(lotOf(v, QStringLiteral("b2")).stored,
              QStringLiteral("غير معروف · وارد 2026/3/5 · 02/2027"));
    EXPECT_EQ(lotOf(v, QStringLiteral("b1")).stored, QStringLiteral("L1 · 01/2027"));
    EXPECT_EQ(lotOf(v, QStringLiteral("b1")).quantity, QStringLiteral("20 علبة"));
    for (const PurchaseEditLotView& l : v.lots) {
        EXPECT_TRUE(l.message.isEmpty()) << l.batchId.toStdString();
    }
}

TEST(PurchaseEditViewTest, CountsChangesAndShowsWhatTheyWere) {
    struct Case {
        const char* name;
        // Each edit runs on a fresh input from start, so no case sees the changes of another.
        std::function<void(PurchaseEditInput&)> edit;
        int count;
        // Holds the old invoice number when that one differs and nothing otherwise; a change to a
        // batch number leaves it empty.
        std::optional<QString> numberWas;
        QString countText;
    };
    const Case cases[] = {
        {"number typed and erased back",
         [](PurchaseEditInput& in) {
             in.number = QStringLiteral("INV-70");
             // The trailing blank is ignored, so this equals the stored INV-7. What counts is the
             // final text against the stored one, not that somebody typed.
             in.number = QStringLiteral("INV-7 ");
         },
         0, std::nullopt, QStringLiteral("لا تغييرات بعد")},
        {"number changed", [](PurchaseEditInput& in) { in.number = QStringLiteral("INV-70"); }, 1,
         QStringLiteral("INV-7"), QStringLiteral("1 تغيير · تُسجَّل باسمك")},
        {"placeholder left empty, blanks only",
         [](PurchaseEditInput& in) {
             // Blanks come down to an empty text, which is how the placeholder already looks, so
             // this is no change.
             in.batchNumbers[QStringLiteral("b2")] = QStringLiteral("  ");
         },
         0, std::nullopt, QStringLiteral("لا تغييرات بعد")},
        {"placeholder typed",
         [](PurchaseEditInput& in) {
             in.batchNumbers[QStringLiteral("b2")] = QStringLiteral("K9");
         },
         1, std::nullopt, QStringLiteral("1 تغيير · تُسجَّل باسمك")},
        {"same month typed another way",
         [](PurchaseEditInput& in) { in.expiries[QStringLiteral("b3")] = QStringLiteral("3-27"); },
         0, std::nullopt, QStringLiteral("لا تغييرات بعد")},
        {"supplier, number, batch number and expiry",
         [](PurchaseEditInput& in) {
             in.supplierId = QStringLiteral("sb");
             // The number has to change along with the supplier here: sb already uses INV-7, and
             // leaving it would be a clash that turns saving off.
             in.number = QStringLiteral("INV-1");
             in.batchNumbers[QStringLiteral("b1")] = QStringLiteral("L1b");
             in.expiries[QStringLiteral("b1")] = QStringLiteral("04/2027");
         },
         4, QStringLiteral("INV-7"), QStringLiteral("4 تغييرات · تُسجَّل باسمك")},
    };
    const PurchaseEditDoc doc = purchase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseEditInput in = purchase_edit_view::start(doc);
        c.edit(in);
        const PurchaseEditView v = viewOf(doc, in);
        EXPECT_EQ(v.changeCount, c.count);
        EXPECT_EQ(v.numberWas, c.numberWas);
        EXPECT_EQ(v.countText, c.countText);
        // None of the cases contains an error, so whether saving is possible hangs on the count
        // alone.
        EXPECT_EQ(v.saveEnabled, c.count > 0);
    }
    // A stored number that was empty shows as a dash.
    PurchaseEditDoc bare = purchase();
    // The old value still has to be shown when there was none, since the person would otherwise
    // see an added number with nothing beside it.
    bare.supplierDocNo.clear();
    PurchaseEditInput in = purchase_edit_view::start(bare);
    in.number = QStringLiteral("N-1");
    EXPECT_EQ(viewOf(bare, in).numberWas, QStringLiteral("—"));
}

TEST(PurchaseEditViewTest, EachBatchMessageMarksItsField) {
    struct Case {
        const char* name;
        std::function<void(PurchaseEditInput&)> edit;
        const char* batch;
        QString message;
        bool numberMarked;
        bool expiryMarked;
    };
    const Case cases[] = {
        {"number erased",
         [](PurchaseEditInput& in) { in.batchNumbers[QStringLiteral("b1")] = QString(); }, "b1",
         QStringLiteral("رقم الوجبة مطلوب"), true, false},
        {"expiry unreadable",
         [](PurchaseEditInput& in) { in.expiries[QStringLiteral("b3")] = QStringLiteral("3/2"); },
         "b3", QStringLiteral("تاريخ الصلاحية مطلوب — شهر/سنة"), false, true},
        {"expiry in the purchase's own month",
         [](PurchaseEditInput& in) {
             // Read as 2026-03-01, which is before the purchase day of 2026-03-05, so the month of
             // the purchase itself is already too early.
             in.expiries[QStringLiteral("b3")] = QStringLiteral("03/2026");
         },
         "b3", QStringLiteral("الصلاحية يجب أن تكون بعد تاريخ القائمة"), false, true},
        {"expiry the next month",
         [](PurchaseEditInput& in) {
             // The first month that passes: 2026-04-01 is after 2026-03-05.
             in.expiries[QStringLiteral("b3")] = QStringLiteral("04/2026");
         },
         "b3", QString(), false, false},
        {"two batches of one product given one number and month",
         [](PurchaseEditInput& in) {
             // L1 with 1/27 is the key of b1, written differently, for the same product. The
             // message stands on b2 because it comes later, and it names the line it repeats,
             // Amoxil. The number is marked and the expiry is not.
             in.batchNumbers[QStringLiteral("b2")] = QStringLiteral("L1");
             in.expiries[QStringLiteral("b2")] = QStringLiteral("1/27");
         },
         "b2", QStringLiteral("نفس دفعة السطر «Amoxil» — رقم الوجبة والصلاحية متطابقان"), true,
         false},
    };
    const PurchaseEditDoc doc = purchase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseEditInput in = purchase_edit_view::start(doc);
        c.edit(in);
        const PurchaseEditView v = viewOf(doc, in);
        const PurchaseEditLotView& l = lotOf(v, QString::fromUtf8(c.batch));
        EXPECT_EQ(l.message, c.message);
        EXPECT_EQ(l.numberMarked, c.numberMarked);
        EXPECT_EQ(l.expiryMarked, c.expiryMarked);
        // Each case changes something, so an error is the one thing that can keep saving off here.
        EXPECT_EQ(v.saveEnabled, c.message.isEmpty());
        // Only the failing batch carries a message.
        for (const PurchaseEditLotView& other : v.lots) {
            if (other.batchId != l.batchId) {
                EXPECT_TRUE(other.message.isEmpty()) << other.batchId.toStdString();
            }
        }
    }
    // The earlier batch keeps the clean name; the duplicate of another product
    // is no duplicate.
    PurchaseEditInput in = purchase_edit_view::start(doc);
    // Number and month are now those of b1, but the product is pb and not pa, and the product is
    // part of the key.
    in.batchNumbers[QStringLiteral("b3")] = QStringLiteral("L1");
    in.expiries[QStringLiteral("b3")] = QStringLiteral("01/2027");
    EXPECT_TRUE(purchase_edit_view::lineErrors(doc, in).isEmpty());
}

TEST(PurchaseEditViewTest, TheNumberClashesOnlyWithTheChosenSuppliersOtherPapers) {
    struct Case {
        const char* name;
        QString number;
        QString supplier;
        bool clash;
    };
    // The number is looked up among the papers of the supplier chosen in the form, not the stored
    // one. So the untouched INV-7 becomes a clash once sb is chosen, while INV-8, used by sb
    // alone, is fine under sa. Blanks around the number are ignored, and an empty number clashes
    // with nothing.
    const Case cases[] = {
        {"its own number", QStringLiteral("INV-7"), QStringLiteral("sa"), false},
        {"another paper of its supplier", QStringLiteral(" INV-9 "), QStringLiteral("sa"), true},
        {"a number only the other supplier uses", QStringLiteral("INV-8"), QStringLiteral("sa"),
         false},
        {"its own number, taken at the new supplier", QStringLiteral("INV-7"), QStringLiteral("sb"),
         true},
        {"emptied", QString(), QStringLiteral("sb"), false},
    };
    const PurchaseEditDoc doc = purchase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseEditInput in = purchase_edit_view::start(doc);
        in.number = c.number;
        in.supplierId = c.supplier;
        const PurchaseEditView v = viewOf(doc, in);
        EXPECT_EQ(v.numberMarked, c.clash);
        EXPECT_EQ(
            v.numberError,
            c.clash ? QStringLiteral("هذا الرقم مستخدم في قائمة أخرى من نفس المذخر") : QString());
        // Saving is checked for a clash alone. Without one it may still be off for another reason,
        // as in the first case, where nothing has changed.
        if (c.clash) {
            EXPECT_FALSE(v.saveEnabled);
        }
    }
}

TEST(PurchaseEditViewTest, TheSupplierRowFollowsTheLockAndTheDebt) {
    const PurchaseEditDoc doc = purchase();
    PurchaseEditInput in = purchase_edit_view::start(doc);

    // The purchase's own supplier, no longer listed, comes first.
    const QList<SupplierRow> others{{QStringLiteral("sb"), QStringLiteral("مذخر النور")}};
    // The list passed in has only sb, so the view must add sa from the purchase itself; the picker
    // could not show the current supplier otherwise.
    const PurchaseEditView unlisted = viewOf(doc, in, others);
    ASSERT_EQ(unlisted.supplierChoices.size(), 2);
    EXPECT_EQ(unlisted.supplierChoices[0],
              (QPair<QString, QString>(QStringLiteral("sa"), QStringLiteral("مذخر الأمل"))));
    // Here sa is in the list already and must not be added a second time.
    EXPECT_EQ(viewOf(doc, in).supplierChoices.size(), 2);

    in.supplierId = QStringLiteral("sb");
    const PurchaseEditView moved = viewOf(doc, in);
    EXPECT_TRUE(moved.pickerEnabled);
    EXPECT_EQ(moved.supplierWas, QStringLiteral("مذخر الأمل"));
    EXPECT_FALSE(moved.supplierNoteIsLock);
    // The amount comes from unpaid, and the names are the old and the new supplier in that order.
    EXPECT_EQ(moved.supplierNote,
              QStringLiteral("يُنقل المتبقي 1,500 د.ع من حساب مذخر الأمل إلى مذخر النور"));

    PurchaseEditDoc paid = purchase();
    // With nothing owed there is no debt to move, so the note says that no balance changes. The
    // input still has sb chosen from above.
    paid.unpaid = 0;
    EXPECT_EQ(viewOf(paid, in).supplierNote,
              QStringLiteral("القائمة مسدّدة — لا يتغيّر رصيد أي مذخر"));

    // A lock: its text, the picker off, the number and batches still editable.
    PurchaseEditDoc locked = purchase();
    // The text of the lock doubles as the switch: when it is present the picker goes off and the
    // text takes the place of the note about the debt.
    locked.lock = QStringLiteral("أُرجعت مواد من هذه القائمة للمذخر — لا يمكن تغيير المذخر");
    PurchaseEditInput lockedIn = purchase_edit_view::start(locked);
    lockedIn.number = QStringLiteral("INV-70");
    lockedIn.batchNumbers[QStringLiteral("b1")] = QStringLiteral("L1b");
    const PurchaseEditView lockedView = viewOf(locked, lockedIn);
    EXPECT_FALSE(lockedView.pickerEnabled);
    EXPECT_TRUE(lockedView.supplierNoteIsLock);
    EXPECT_EQ(lockedView.supplierNote, *locked.lock);
    // The invoice number and the number of b1. The lock covers the supplier alone, so both count
    // and can be saved.
    EXPECT_EQ(lockedView.changeCount, 2);
    EXPECT_TRUE(lockedView.saveEnabled);

    // Without a supplier there is no supplier section, and the subtitle
    // names the document.
    PurchaseEditDoc none = purchase();
    // Without a supplier's name the subtitle falls back on the document's own number.
    none.supplierId.reset();
    none.supplierName.clear();
    const PurchaseEditView bare = viewOf(none, purchase_edit_view::start(none));
    EXPECT_FALSE(bare.supplierShown);
    EXPECT_EQ(bare.subtitle, QStringLiteral("PUR-T1-000001 · 5/3/2026"));
}

TEST(PurchaseEditViewTest, TheSearchStandsAboveMoreThanEightBatches) {
    // Eight and nine stand on either side of the limit, so a limit moved by one fails in one of
    // the two rounds.
    for (const int count : {8, 9}) {
        SCOPED_TRACE(count);
        PurchaseEditDoc doc = purchase();
        doc.lines.clear();
        // Each batch gets its own product and number, so no duplicate gets in the way, and only
        // the fifth, b4, is Panadol.
        for (int i = 0; i < count; ++i)
            doc.lines.append(
                lot(QStringLiteral("b%1").arg(i), QStringLiteral("p%1").arg(i),
                    i == 4 ? QStringLiteral("Panadol Extra") : QStringLiteral("Amoxil"),
                    QStringLiteral("N%1").arg(i), QDate(2027, 1, 1)));
        PurchaseEditInput in = purchase_edit_view::start(doc);
        // Set in both rounds on purpose: with eight batches the search is not shown, and its text
        // must then hide nothing. With nine it finds b4 in spite of the blanks and capitals.
        in.search = QStringLiteral(" PANADOL ");
        const PurchaseEditView v = viewOf(doc, in);
        EXPECT_EQ(v.searchShown, count > 8);
        const int listed = int(
            std::count_if(v.lots.cbegin(), v.lots.cend(), [](const auto& l) { return l.listed; }));
        EXPECT_EQ(listed, count > 8 ? 1 : count);
        if (count > 8) {
            in.search = QStringLiteral("n7");  // the number field, lower-cased
            // The view is a temporary that lives to the end of the whole expression, so reading
            // listed from the reference here is in time.
            EXPECT_TRUE(lotOf(viewOf(doc, in), QStringLiteral("b7")).listed);
            in.search = QStringLiteral("zzz");
            EXPECT_TRUE(viewOf(doc, in).noMatch);
        }
    }
}

// Batches worked out one edit at a time give what the whole purchase worked
// out again gives, through a long run of edits that makes and breaks
// duplicates (the first of a key leaving, a later one joining before it),
// erases numbers over placeholders and makes months unreadable or too early.
TEST(PurchaseEditViewTest, BatchByBatchEqualsTheWholePurchaseWorkedOutAgain) {
    PurchaseEditDoc doc = purchase();
    doc.lines.clear();
    // Four batches for each of three products. Outside the placeholders at 0, 5 and 10, even ones
    // have L0 in January and odd ones L1 in February. Some keys are thus shared from the start: b3
    // and b9 are both p0, L1, 02/2027, as b1 and b7 share one in p1.
    for (int i = 0; i < 12; ++i)
        doc.lines.append(lot(QStringLiteral("b%1").arg(i), QStringLiteral("p%1").arg(i % 3),
                             QStringLiteral("دواء %1").arg(i),
                             i % 5 == 0 ? kPlaceholder : QStringLiteral("L%1").arg(i % 2),
                             QDate(2027, 1 + i % 2, 1)));
    // L0 appears with and without blanks and the empty text is included, so edits also meet
    // trimming and erased numbers.
    const QString numbers[] = {QStringLiteral("L0"), QStringLiteral("L1"), QString(),
                               QStringLiteral(" L0 "), QStringLiteral("Z9")};
    // The first two are one month written in two ways; then come a later month, one too early for
    // the purchase, one that cannot be read, and nothing at all.
    const QString months[] = {QStringLiteral("01/2027"), QStringLiteral("1/27"),
                              QStringLiteral("02/2027"), QStringLiteral("03/2026"),
                              QStringLiteral("13/2027"), QString()};
    PurchaseEditInput in = purchase_edit_view::start(doc);
    PurchaseEditLines lines;
    // Works out every batch once. The updates that follow build on this state, so it has to come
    // first.
    lines.reset(doc, in);
    // An id that is not in the purchase is answered with false, which lets the loop assert that
    // each of its edits was taken.
    EXPECT_FALSE(lines.update(doc, in, QStringLiteral("missing")));
    // A fixed start makes every run do the same edits, so a failing step can be repeated by its
    // number.
    quint32 seed = 7;
    auto next = [&seed](int n) {
        // Unsigned arithmetic wraps at 32 bits by definition. The first call gives 3429651764.
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half because the low bits of such a generator repeat quickly. For the
        // first call that is 52332, and 52332 % 12 is 0, so the run starts with b0.
        return int((seed >> 16) % quint32(n));
    };
    // The edits pile up in one input and are never undone, which is what makes duplicates come and
    // go.
    for (int step = 0; step < 400; ++step) {
        const QString id = QStringLiteral("b%1").arg(next(12));
        if (next(2) == 0)
            in.batchNumbers[id] = numbers[next(5)];
        else
            in.expiries[id] = months[next(6)];
        // Told only which batch was edited. Other batches of the same product may gain or lose a
        // message through it, and the update has to find them itself.
        ASSERT_TRUE(lines.update(doc, in, id));
        const PurchaseEditView whole = viewOf(doc, in);
        const PurchaseEditView kept = purchase_edit_view::of(doc, false, kSuppliers, in, lines);
        // Errors, count and whole view are compared after every edit. The ASSERTs stop at the
        // first difference, since later steps would build on a state that is already wrong.
        ASSERT_EQ(lines.errors(), purchase_edit_view::lineErrors(doc, in)) << "step " << step;
        ASSERT_EQ(kept.changeCount, purchase_edit_view::changeCount(doc, in)) << "step " << step;
        ASSERT_EQ(kept, whole) << "step " << step;
    }
}

TEST(PurchaseEditViewTest, ASaveAsksForWhatChangedOnly) {
    const PurchaseEditDoc doc = purchase();
    PurchaseEditInput in = purchase_edit_view::start(doc);
    // An untouched form asks for nothing, which is the same as an empty request.
    EXPECT_EQ(purchase_edit_view::request(doc, in), PurchaseEditRequest{});

    in.batchNumbers[QStringLiteral("b1")] = QStringLiteral(" L1b ");
    in.expiries[QStringLiteral("b3")] = QStringLiteral("6/28");
    in.supplierId = QStringLiteral("sb");
    const PurchaseEditRequest r = purchase_edit_view::request(doc, in);
    // The invoice number was not touched, so it is left out rather than sent again as it was.
    EXPECT_FALSE(r.supplierDocNo);
    EXPECT_EQ(r.supplierId, QStringLiteral("sb"));
    // One entry for each changed batch; b2 was left alone and has none.
    ASSERT_EQ(r.batchEdits.size(), 2);
    EXPECT_EQ(r.batchEdits[0].first, QStringLiteral("b1"));
    EXPECT_EQ(r.batchEdits[0].second.batchNumber, QStringLiteral(" L1b "));  // as typed
    // Only the number of b1 changed, but an edit carries both values, so the stored expiry goes
    // along.
    EXPECT_EQ(r.batchEdits[0].second.expiry, QDate(2027, 1, 1));
    EXPECT_EQ(r.batchEdits[1].first, QStringLiteral("b3"));
    EXPECT_EQ(r.batchEdits[1].second.expiry, QDate(2028, 6, 1));
    // A stored expiry on the 15th saved as its month's first day only when
    // the month changes.
    EXPECT_FALSE(purchase_edit_view::lineChanged(doc.lines[2], purchase_edit_view::start(doc)));
}

TEST(PurchaseEditViewTest, DatesAndMonthsAsTheDialogWritesThem) {
    EXPECT_EQ(purchase_edit_view::dayMonthYear(QStringLiteral("2026-03-05")),
              QStringLiteral("5/3/2026"));
    EXPECT_EQ(purchase_edit_view::dayMonthYear(QStringLiteral("2026-12-31")),
              QStringLiteral("31/12/2026"));
    // Text that is no date, including one with month 13 and an empty one, comes back as it was, so
    // the dialog shows what is stored instead of a wrong day.
    for (const QString& bad :
         {QStringLiteral("5 March"), QStringLiteral("2026-13-01"), QStringLiteral("")})
        EXPECT_EQ(purchase_edit_view::dayMonthYear(bad), bad);
    // An expiry is written as the first day of its month, so the 17th becomes the 1st.
    EXPECT_EQ(PurchaseEditRepository::isoMonth(QDate(2026, 3, 17)), QStringLiteral("2026-03-01"));
}

TEST(PurchaseEditViewTest, LoadingAndAMissingPurchaseShowNoForm) {
    const PurchaseEditInput in;
    // There is no purchase in either case; the flag alone tells one still being loaded from one
    // that is gone.
    EXPECT_EQ(purchase_edit_view::of(std::nullopt, true, kSuppliers, in).body,
              PurchaseEditView::Body::loading);
    const PurchaseEditView gone = purchase_edit_view::of(std::nullopt, false, kSuppliers, in);
    EXPECT_EQ(gone.body, PurchaseEditView::Body::missing);
    EXPECT_FALSE(gone.saveEnabled);
    // Closing must stay possible, as it is all that is left to do here.
    EXPECT_TRUE(gone.cancelEnabled);
    PurchaseEditInput saving = purchase_edit_view::start(purchase());
    saving.saving = true;
    // A real change, which would allow saving by itself, so the button is off because a save is
    // running and not because there is nothing to save.
    saving.number = QStringLiteral("INV-70");
    const PurchaseEditView busy = viewOf(purchase(), saving);
    // While a save runs the person can neither close the form, start a second save nor change the
    // supplier under it.
    EXPECT_FALSE(busy.cancelEnabled);
    EXPECT_FALSE(busy.saveEnabled);
    EXPECT_FALSE(busy.pickerEnabled);
    EXPECT_EQ(busy.saveLabel, QStringLiteral("جارٍ الحفظ…"));
}

}  // namespace
}  // namespace velora::testing
