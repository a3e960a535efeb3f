// The vouchers page's and the correction dialog's views as tables of cases,
// without widgets.

#include "features/documents/application/void_parts.h"
#include "features/parties/application/voucher_edit_view.h"
#include "features/parties/application/vouchers_page_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velora {
namespace {

// Builds the base voucher that the tests below adjust. The direction changes nothing but docNo;
// party, amount and times are the same for both kinds. The note, extNo, voided and balanceAfterIqd
// fields are left unset, so a test that needs one assigns it itself.
Voucher vouchersViewVoucher(VoucherDirection direction, QString id = QStringLiteral("v1")) {
    Voucher v;
    v.id = id;
    v.docNo = direction == VoucherDirection::payment ? QStringLiteral("PAY-T-000003")
                                                     : QStringLiteral("RCV-T-000007");
    v.direction = direction;
    v.partyId = QStringLiteral("p1");
    v.partyName = QStringLiteral("صيدلية الرافدين");
    v.amountIqd = 25000;
    v.occurredAt = QDateTime(QDate(2026, 3, 10), QTime(9, 5));
    // Held apart from occurredAt: the sealed-day case below moves this string alone to 2026-03-08
    // and leaves occurredAt on the 10th, which shows that the business date decides the wording.
    v.businessDate = QStringLiteral("2026-03-10");
    return v;
}

// The table sits on the edges of a 12-hour clock: 00:05 must read 12 with the morning mark, 12:00
// must read 12 with the afternoon mark, and 11:59 is the last minute before the mark changes.
// Hours keep two digits, so 13:30 becomes 01:30.
TEST(VoucherSlipClockTest, TwelveHourClockWithItsMark) {
    const struct {
        QTime time;
        const char* shown;
    } cases[] = {
        {QTime(0, 5), "12:05 ص"},   {QTime(13, 30), "01:30 م"}, {QTime(12, 0), "12:00 م"},
        {QTime(11, 59), "11:59 ص"}, {QTime(23, 1), "11:01 م"},  {QTime(9, 7), "09:07 ص"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        EXPECT_EQ(vouchers_page::clock(c.time), QString::fromUtf8(c.shown));
    }
}

// The noun changes with the count, singular for 1 and plural for 2, while the digit stays in both
// texts. The voided text wraps 25,000 in U+2066 and U+2069, the isolate marks that keep a
// left-to-right figure in place inside an Arabic sentence.
TEST(VoucherEditViewTest, ConfirmationsCountTheirChanges) {
    EXPECT_EQ(voucher_edit::savedText(1, QStringLiteral("PAY-T-000003")),
              QStringLiteral("تم حفظ 1 تعديل على PAY-T-000003"));
    EXPECT_EQ(voucher_edit::savedText(2, QStringLiteral("PAY-T-000003")),
              QStringLiteral("تم حفظ 2 تعديلات على PAY-T-000003"));
    EXPECT_EQ(voucher_edit::voidedText(vouchersViewVoucher(VoucherDirection::receipt)),
              QStringLiteral("أُلغي RCV-T-000007 — عُكس \u206625,000\u2069 د.ع على صيدلية الرافدين"));
}

// Covers two rules. When correcting, the action opens once a trimmed field differs from the stored
// one; when voiding, it opens once the trimmed reason has three characters, so "  ab  " stays
// closed and "abc" opens it.
TEST(VoucherEditViewTest, TheActionFollowsTheTypedText) {
    Voucher payment = vouchersViewVoucher(VoucherDirection::payment);
    payment.note = QStringLiteral("دفعة آذار");
    payment.extNo = QStringLiteral("RF-1");
    Voucher receipt = vouchersViewVoucher(VoucherDirection::receipt);
    receipt.note = QStringLiteral("نقداً");
    const QString today = QStringLiteral("2026-03-10");
    struct Case {
        const char* what;
        // Points at the payment and receipt locals above, so they must outlive the table and must
        // not change while the loop runs.
        const Voucher* voucher;
        bool voidMode;
        // A null extNo means "leave what start() filled in". The note has no such escape: it is
        // assigned as given, which is how the "note cleared" case empties it.
        QString extNo;
        QString note;
        QString reason;
        bool enabled;
    };
    // The padded cases guard the trimming: " RF-1 " equals the stored RF-1 and is no change. The
    // "X" typed for a receipt must not count either, because the external number belongs to
    // payments; the checks after the loop confirm that a receipt does not show that field.
    const std::vector<Case> cases = {
        {"unchanged", &receipt, false, {}, QStringLiteral("نقداً"), {}, false},
        {"spaces around the note", &receipt, false, {}, QStringLiteral("  نقداً "), {}, false},
        {"a receipt's number is not its own",
         &receipt,
         false,
         QStringLiteral("X"),
         QStringLiteral("نقداً"),
         {},
         false},
        {"note cleared", &receipt, false, {}, QString(), {}, true},
        {"payment number changed",
         &payment,
         false,
         QStringLiteral("RF-2"),
         QStringLiteral("دفعة آذار"),
         {},
         true},
        {"payment number padded",
         &payment,
         false,
         QStringLiteral(" RF-1 "),
         QStringLiteral("دفعة آذار"),
         {},
         false},
        {"two letters", &receipt, true, {}, {}, QStringLiteral("ab"), false},
        {"two letters in spaces", &receipt, true, {}, {}, QStringLiteral("  ab  "), false},
        {"three letters", &receipt, true, {}, {}, QStringLiteral("abc"), true},
        {"three letters in spaces", &receipt, true, {}, {}, QStringLiteral(" خطأ "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoucherEditInput in = voucher_edit::start(*c.voucher);
        // Tests isNull and not isEmpty, so a case could still pass an empty, non-null string to
        // mean a cleared number.
        in.extNo = c.extNo.isNull() ? in.extNo : c.extNo;
        in.note = c.note;
        in.reason = c.reason;
        // The void cases leave their note empty, which would otherwise look like an edit. Putting
        // the stored note back leaves the reason as the sole difference from a fresh start, so the
        // result can be put down to it.
        if (c.voidMode)
            in.note = c.voucher->note.value_or(QString());
        const VoucherEditView v = voucher_edit::of(*c.voucher, today, c.voidMode, in);
        EXPECT_EQ(v.actionEnabled, c.enabled);
        EXPECT_EQ(v.actionLabel,
                  c.voidMode ? QStringLiteral("تأكيد الإلغاء") : QStringLiteral("حفظ التعديلات"));
        // Repeats the same input with busy set. Cases that were enabled a moment ago must now be
        // closed, and the way back is closed too, so the dialog cannot be left or submitted twice
        // while work is running.
        in.busy = true;
        const VoucherEditView busy = voucher_edit::of(*c.voucher, today, c.voidMode, in);
        EXPECT_FALSE(busy.actionEnabled);
        EXPECT_FALSE(busy.backEnabled);
    }
    EXPECT_TRUE(voucher_edit::of(payment, today, false, voucher_edit::start(payment)).extShown);
    EXPECT_FALSE(voucher_edit::of(receipt, today, false, voucher_edit::start(receipt)).extShown);
}

// Voiding reverses the voucher. A receipt's 25,000 returns as the party's debt and leaves the cash
// box; a payment's returns as money due to the party and enters it. If the business date is not
// today's, the second line changes to one that names the sealed day.
TEST(VoucherEditViewTest, TheEffectsSayWhereTheMoneyGoes) {
    const QString today = QStringLiteral("2026-03-10");
    Voucher nameless = vouchersViewVoucher(VoucherDirection::receipt);
    nameless.partyName.clear();
    Voucher old = vouchersViewVoucher(VoucherDirection::payment);
    old.businessDate = QStringLiteral("2026-03-08");
    // The expected figure is built from the isolate marks by code point, because they are
    // invisible in an editor and easily lost when a literal is retyped.
    const QString figure = QChar(0x2066) + QStringLiteral("25,000") + QChar(0x2069);
    struct Case {
        const char* what;
        Voucher voucher;
        QString first;
        QString second;
    };
    const std::vector<Case> cases = {
        {"receipt of today", vouchersViewVoucher(VoucherDirection::receipt),
         QStringLiteral("يعود ") + figure + QStringLiteral(" د.ع ديناً على صيدلية الرافدين."),
         QStringLiteral("يخرج المبلغ من الصندوق في جلسة اليوم.")},
        {"payment of today", vouchersViewVoucher(VoucherDirection::payment),
         QStringLiteral("يعود ") + figure + QStringLiteral(" د.ع مستحقاً لـ صيدلية الرافدين."),
         QStringLiteral("يدخل المبلغ من الصندوق في جلسة اليوم.")},
        {"no party name", nameless,
         QStringLiteral("يعود ") + figure + QStringLiteral(" د.ع ديناً على الحساب."),
         QStringLiteral("يخرج المبلغ من الصندوق في جلسة اليوم.")},
        {"a sealed day", old,
         QStringLiteral("يعود ") + figure + QStringLiteral(" د.ع مستحقاً لـ صيدلية الرافدين."),
         QStringLiteral("الوصل من يوم مختوم (2026-03-08). لا يُعدَّل صندوق ذلك اليوم، ويُسجَّل "
                        "العكس في الجلسة الحالية.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VoucherEditView v = voucher_edit::of(c.voucher, today, true, {});
        // An assertion that stops the test, since the lines below index up to element 2 and would
        // read past the end of a shorter list.
        ASSERT_EQ(v.effects.size(), 3);
        EXPECT_EQ(voidPlainText(v.effects[0].text), c.first);
        EXPECT_EQ(voidPlainText(v.effects[1].text), c.second);
        // The icons go by position and do not vary with direction or date. The third effect is
        // checked by its icon alone.
        EXPECT_EQ(v.effects[0].icon, PosIcon::users);
        EXPECT_EQ(v.effects[1].icon, PosIcon::wallet);
        EXPECT_EQ(v.effects[2].icon, PosIcon::receipt);
        EXPECT_EQ(v.danger, true);
        EXPECT_EQ(v.title, QStringLiteral("إلغاء الوصل"));
    }
    // Uses correction mode, unlike the loop: the fallback name for a missing party must appear in
    // the subtitle as well as in the effects.
    EXPECT_EQ(voucher_edit::of(nameless, today, false, {}).subtitle,
              QStringLiteral("RCV-T-000007 · الحساب"));
}

// Runs the page view over combinations of loaded list, search answer, filter and selection, and
// checks the rows in order, the empty texts and which voucher the slip shows.
TEST(VouchersPageViewTest, ListEmptyStatesAndSelection) {
    const Voucher a = vouchersViewVoucher(VoucherDirection::receipt, QStringLiteral("a"));
    Voucher b = vouchersViewVoucher(VoucherDirection::payment, QStringLiteral("b"));
    b.partyName = QStringLiteral("مذخر النور");
    struct Case {
        const char* what;
        // Null and empty differ here: null is a list that has not arrived and gives the loading
        // state, while an empty list has arrived and gives an empty text.
        std::optional<QList<Voucher>> listed;
        // Null means that no answer has come yet, so the page narrows the listed rows itself. Once
        // set, it replaces them, even when it is empty.
        std::optional<QList<Voucher>> searched;
        VouchersPageInput in;
        bool loading;
        QString emptyText;
        QStringList ids;
        QString slipId;
    };
    // Worked examples: "النور" with no answer yet keeps b, whose party name contains it. "x"
    // appears in neither voucher, yet a is shown because the answer lists it, so an answer is not
    // filtered again. A selected id of "gone" falls back to the first row, a.
    const std::vector<Case> cases = {
        {"loading", std::nullopt, std::nullopt, {}, true, {}, {}, {}},
        {"none at all",
         QList<Voucher>{},
         std::nullopt,
         {},
         false,
         QStringLiteral("لم يُسجَّل أي وصل بعد"),
         {},
         {}},
        {"no receipts",
         QList<Voucher>{},
         std::nullopt,
         {.filter = VoucherDirection::receipt},
         false,
         QStringLiteral("لم يُسجَّل أي قبض بعد"),
         {},
         {}},
        {"no payments",
         QList<Voucher>{},
         std::nullopt,
         {.filter = VoucherDirection::payment},
         false,
         QStringLiteral("لم يُسجَّل أي دفع بعد"),
         {},
         {}},
        {"newest first selected",
         QList<Voucher>{a, b},
         std::nullopt,
         {},
         false,
         {},
         {"a", "b"},
         "a"},
        {"selected by id",
         QList<Voucher>{a, b},
         std::nullopt,
         {.selectedId = QStringLiteral("b")},
         false,
         {},
         {"a", "b"},
         "b"},
        {"a selection not listed",
         QList<Voucher>{a, b},
         std::nullopt,
         {.selectedId = QStringLiteral("gone")},
         false,
         {},
         {"a", "b"},
         "a"},
        {"narrowed while the search runs",
         QList<Voucher>{a, b},
         std::nullopt,
         {.search = QStringLiteral("النور")},
         false,
         {},
         {"b"},
         "b"},
        {"the search's answer",
         QList<Voucher>{a, b},
         QList<Voucher>{a},
         {.search = QStringLiteral("x")},
         false,
         {},
         {"a"},
         "a"},
        {"no match",
         QList<Voucher>{a, b},
         QList<Voucher>{},
         {.search = QStringLiteral("zz")},
         false,
         QStringLiteral("لا يوجد وصل مطابق للبحث"),
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VouchersPageSources s;
        s.listed = c.listed;
        s.searched = c.searched;
        const VouchersPageView v = vouchers_page::of(s, c.in);
        EXPECT_EQ(v.loading, c.loading);
        EXPECT_EQ(v.emptyText, c.emptyText);
        // The empty title has to come and go together with the empty text; a title over a filled
        // list, or a text without a title, fails here.
        EXPECT_EQ(v.emptyTitle.isEmpty(), c.emptyText.isEmpty());
        QStringList ids;
        for (const VoucherRowView& r : v.rows)
            ids.append(r.id);
        EXPECT_EQ(ids, c.ids);
        // A missing slip is compared as an empty id, so cases without rows also prove that no slip
        // is offered.
        EXPECT_EQ(v.slip ? v.slip->voucher.id : QString(), c.slipId);
    }
}

// Sets a voided payment with no party name beside a live receipt that leaves a negative balance,
// then reads both as rows and as slips.
TEST(VouchersPageViewTest, RowsAndSlipShowTheVoucher) {
    Voucher voided = vouchersViewVoucher(VoucherDirection::payment);
    voided.partyName.clear();
    voided.extNo = QStringLiteral("RF-9");
    voided.note = QStringLiteral("آذار");
    voided.voided = DocumentVoid{QStringLiteral("سارة"), QDateTime(), QStringLiteral("خطأ")};
    voided.balanceAfterIqd = 5000;
    Voucher advance = vouchersViewVoucher(VoucherDirection::receipt);
    // A negative balance is the party's advance. The slip drops the sign and tells it by colour:
    // -2000 shows as 2,000 in green, while the voided voucher's 5000 is not green.
    advance.balanceAfterIqd = -2000;
    advance.occurredAt = QDateTime(QDate(2026, 3, 10), QTime(0, 5));
    VouchersPageSources s;
    s.listed = QList<Voucher>{voided, advance};
    // Both rights are granted, so the buttons missing from the voided slip further down can be
    // blamed on its state and not on a missing right.
    s.mayEdit = true;
    s.mayVoid = true;
    const VouchersPageView v = vouchers_page::of(s, {});
    ASSERT_EQ(v.rows.size(), 2);
    EXPECT_TRUE(v.rows[0].voided);
    EXPECT_EQ(v.rows[0].party, QStringLiteral("حساب غير معروف"));
    EXPECT_EQ(v.rows[0].partyLine, QStringLiteral("RF-9 · آذار"));
    // The sign is U+2212, the true minus, not the ASCII hyphen, and it sits inside the isolate
    // marks. Payments carry the minus and receipts a plus.
    EXPECT_EQ(v.rows[0].amount, QStringLiteral("\u2066\u221225,000\u2069"));
    EXPECT_EQ(v.rows[1].amount, QStringLiteral("\u2066+25,000\u2069"));
    EXPECT_EQ(v.rows[1].date, QStringLiteral("2026-03-10"));

    const VoucherSlipView gone = vouchers_page::slipOf(voided, s);
    EXPECT_FALSE(gone.editShown) << "a voided voucher is not corrected";
    EXPECT_FALSE(gone.voidShown);
    EXPECT_FALSE(gone.balanceGreen);
    EXPECT_EQ(gone.lines[0].value, QStringLiteral("حساب غير معروف"));
    EXPECT_EQ(gone.lines[1].label, QStringLiteral("رقم وصل المذخر"));

    const VoucherSlipView green = vouchers_page::slipOf(advance, s);
    EXPECT_EQ(green.balanceAfter, QStringLiteral("2,000"));
    EXPECT_TRUE(green.balanceGreen) << "an advance shows in green";
    // Looks the line up by its label, so the check holds wherever the time stands among the slip's
    // lines. The assertion that follows must stop the test, because dereferencing end() is
    // undefined.
    const auto time = std::find_if(green.lines.begin(), green.lines.end(),
                                   [](const VoucherSlipLine& l) { return l.label == "الوقت"; });
    ASSERT_NE(time, green.lines.end());
    EXPECT_EQ(time->value, QStringLiteral("12:05 ص"));

    // The two rights each decide their own button.
    const struct {
        bool edit;
        bool voiding;
    } rights[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& r : rights) {
        // Works on a copy of the sources, so one pair of rights does not leak into the next. The
        // live receipt is used because a voided one hides both buttons whatever the rights are.
        VouchersPageSources held = s;
        held.mayEdit = r.edit;
        held.mayVoid = r.voiding;
        const VoucherSlipView slip = vouchers_page::slipOf(advance, held);
        EXPECT_EQ(slip.editShown, r.edit);
        EXPECT_EQ(slip.voidShown, r.voiding);
    }
}

}  // namespace
}  // namespace velora
