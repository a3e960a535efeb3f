// The party forms' views as tables of cases, without widgets.

#include "features/parties/application/party_forms_view.h"
#include "domain/common/amount_limit.h"
#include "domain/common/iqd.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora {
namespace {

// Checks the functions behind the party forms by value: each test builds a record and an input
// struct, passes them in, and compares the struct that comes back. For customers and suppliers,
// start() turns a stored record into editable text, of() derives what the form shows, and ready()
// says whether it may be saved. The voucher form splits that last question between saveEnabled and
// valid(). The statement view takes the party and its entries instead of typed input. Tests share
// no objects, but one of them changes the process-wide grouping flag of Iqd and has to put it
// back.
TEST(PartyAmountTest, AmountsAreWholeDinarsOrRefused) {
    struct Case {
        QString typed;
        // Kept apart from the value because a blank field is a correct answer: it means no amount,
        // which differs from a typed 0.
        bool valid;
        // Empty both for a blank and for a refused text, so it has to be read together with the
        // flag: "   " gives true and no value, "12.5" gives false and no value.
        std::optional<std::int64_t> value;
    };
    // The two long rows mark the upper bound: 1000000000000 is accepted and one more is refused.
    // The twenty nines go further and do not fit 64 bits at all, so they check that a failed
    // conversion is refused as well. Grouping separators are accepted in both Latin and Arabic
    // writing.
    const std::vector<Case> cases = {
        {QString(), true, std::nullopt},
        {QStringLiteral("   "), true, std::nullopt},
        {QStringLiteral("250,000"), true, 250000},
        {QStringLiteral("٢٥٠٬٠٠٠"), true, 250000},
        {QStringLiteral("0"), true, 0},
        {QStringLiteral("1000000000000"), true, 1000000000000},
        // Once every non-digit was dropped: 12.5 became 125, -5 became 5, and
        // a number too long meant no limit at all.
        {QStringLiteral("12.5"), false, std::nullopt},
        {QStringLiteral("-5000"), false, std::nullopt},
        {QStringLiteral("1000000000001"), false, std::nullopt},
        {QStringLiteral("99999999999999999999"), false, std::nullopt},
        {QStringLiteral("abc"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the typed text in a failure message, since all rows run through the same two
        // expectations.
        SCOPED_TRACE(c.typed.toStdString());
        const AmountEntry entry = party_forms::readAmount(c.typed);
        EXPECT_EQ(entry.valid, c.valid);
        EXPECT_EQ(entry.value, c.value);
    }
}

TEST(CustomerFormViewTest, TitlesWarningsAndTheLimitFollowTheInput) {
    CustomerSummary edited;
    edited.id = QStringLiteral("c1");
    edited.name = QStringLiteral("أحمد");
    edited.creditLimitIqd = 250000;
    edited.kind = CustomerKind::chronic;

    // The stored limit goes into the field as bare digits, 250000 and not 250,000. Without a
    // record the kind falls back to walk-in.
    const CustomerFormInput start = customer_form::start(edited);
    EXPECT_EQ(start.limit, QStringLiteral("250000"));
    EXPECT_EQ(start.kind, CustomerKind::chronic);
    EXPECT_EQ(customer_form::start(std::nullopt).kind, CustomerKind::walkIn);

    CustomerFormInput in;
    // The name is empty and no save was tried yet. The view keeps quiet about it, but ready()
    // already refuses, so the missing warning must not be taken for permission to save.
    auto v = customer_form::of(std::nullopt, in);
    EXPECT_EQ(v.title, QStringLiteral("عميل جديد"));
    EXPECT_EQ(v.saveLabel, QStringLiteral("إضافة العميل"));
    EXPECT_FALSE(v.nameError);
    EXPECT_FALSE(customer_form::ready(in));

    // The attempt alone turns the warning on; the input is otherwise the same as before.
    in.tried = true;
    v = customer_form::of(std::nullopt, in);
    EXPECT_TRUE(v.nameError);
    EXPECT_EQ(v.nameWarning, QStringLiteral("اكتب اسم العميل قبل الحفظ."));
    // Blanks around a name do no harm. The attempt flag is still set, so the error disappears
    // because of the name and not because the form was reset.
    in.name = QStringLiteral("  سعاد ");
    EXPECT_FALSE(customer_form::of(std::nullopt, in).nameError);
    EXPECT_TRUE(customer_form::ready(in));

    // The name is good by now, which leaves the limit as the one reason for ready() to refuse.
    in.limit = QStringLiteral("12.5");
    v = customer_form::of(std::nullopt, in);
    EXPECT_TRUE(v.limitError);
    EXPECT_EQ(v.limitNote, party_forms::amountError());
    EXPECT_FALSE(customer_form::ready(in)) << "an unreadable limit blocks the save";

    // The bad limit is removed first, so that the running save is what makes ready() false below.
    in.limit.clear();
    in.saving = true;
    v = customer_form::of(edited, in);
    EXPECT_EQ(v.title, QStringLiteral("تعديل العميل"));
    // The subtitle comes from the stored record: the input holds another name at this point.
    EXPECT_EQ(v.subtitle, QStringLiteral("أحمد"));
    EXPECT_TRUE(v.busy);
    EXPECT_FALSE(v.cancelEnabled);
    EXPECT_FALSE(customer_form::ready(in));
}

// Opens the form on stored terms from inside and outside the range, then walks one new supplier
// through its terms and opening balance. The field holds 1 to 3650 days, and terms of zero or less
// mean cash.
TEST(SupplierFormViewTest, TermsAreClampedOnOpenAndTheOpeningOnlyWhenAdding) {
    struct Case {
        // Days as stored. 5000 opens as 3650, while 0 and -3 open with credit off and 1 in the
        // field, so the field has a usable number if credit is switched on.
        std::int64_t terms;
        bool onCredit;
        const char* field;
    };
    const std::vector<Case> cases = {
        {45, true, "45"}, {5000, true, "3650"}, {0, false, "1"}, {1, true, "1"}, {-3, false, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms);
        SupplierSummary s;
        s.id = QStringLiteral("s1");
        s.paymentTermsDays = c.terms;
        const SupplierFormInput in = supplier_form::start(s);
        EXPECT_EQ(in.onCredit, c.onCredit);
        EXPECT_EQ(in.termDays, QString::fromLatin1(c.field));
        // An opening balance belongs to a new supplier; with an existing record the field is not
        // offered.
        EXPECT_FALSE(supplier_form::of(s, in).openingShown);
    }
    // Without a record the form starts on credit with 30 days, unlike a stored supplier with zero
    // terms.
    SupplierFormInput fresh = supplier_form::start(std::nullopt);
    EXPECT_EQ(fresh.rating, SupplierRating::b);
    EXPECT_TRUE(fresh.onCredit);
    EXPECT_EQ(supplier_form::paymentTerms(fresh), 30);
    EXPECT_TRUE(supplier_form::of(std::nullopt, fresh).openingShown);

    fresh.name = QStringLiteral("مذخر");
    // An emptied field falls back to the same 30 days instead of counting as zero or as an error.
    fresh.termDays.clear();
    EXPECT_EQ(supplier_form::paymentTerms(fresh), 30);
    // Switching credit off wins over whatever the term field holds: the result is 0 and the field
    // is hidden.
    fresh.onCredit = false;
    EXPECT_EQ(supplier_form::paymentTerms(fresh), 0);
    EXPECT_FALSE(supplier_form::of(std::nullopt, fresh).termShown);

    // Credit is off here, so the term cannot be what blocks the save; the signed opening is.
    fresh.opening = QStringLiteral("-100");
    EXPECT_TRUE(supplier_form::of(std::nullopt, fresh).openingError);
    EXPECT_FALSE(supplier_form::ready(std::nullopt, fresh));
    // The form has to be ready once before the next step, otherwise the refusal after it would
    // prove nothing about the term.
    fresh.opening = QStringLiteral("250,000");
    EXPECT_TRUE(supplier_form::ready(std::nullopt, fresh));
    // Credit comes back on together with the bad term, because the term field is shown only for
    // credit.
    fresh.onCredit = true;
    fresh.termDays = QStringLiteral("7.5");
    EXPECT_TRUE(supplier_form::of(std::nullopt, fresh).termError);
    EXPECT_FALSE(supplier_form::ready(std::nullopt, fresh));
}

TEST(RepFormViewTest, SaveNeedsANameAndACompany) {
    SupplierSummary s;
    s.id = QStringLiteral("s1");
    s.name = QStringLiteral("الرافدين");
    struct Case {
        const char* name;
        const char* company;
        bool enabled;
    };
    // Either field alone is not enough, and blanks count as empty in both. The last row is enabled
    // although no supplier was picked, so a representative may be saved without one.
    const std::vector<Case> cases = {{"", "", false},
                                     {"علي", "", false},
                                     {"علي", "   ", false},
                                     {"  ", "Rameda", false},
                                     {"علي", "Rameda", true}};
    for (const Case& c : cases) {
        RepFormInput in;
        // The literals hold Arabic text in UTF-8, which a Latin-1 conversion would garble.
        in.name = QString::fromUtf8(c.name);
        in.company = QString::fromUtf8(c.company);
        const RepFormView v = rep_form::of(std::nullopt, {s}, in);
        EXPECT_EQ(v.saveEnabled, c.enabled) << c.name << "/" << c.company;
        // Stops the test before the index below if the list is short. The two options are the one
        // supplier passed in and, ahead of it, the entry with an empty id that stands for no
        // supplier.
        ASSERT_EQ(v.suppliers.size(), 2);
        EXPECT_EQ(v.suppliers[0], (RepSupplierOption{QString(), QStringLiteral("بلا مذخر محدّد")}));
    }
}

TEST(StatementViewTest, NewestFirstWithTheLastRunningBalance) {
    PartyRef party;
    party.kind = PartyKind::customer;
    // Differs from the running balances used below, 20000 and -5000, so each check shows which
    // source the view took.
    party.balanceIqd = 7000;
    // No list at all means the statement is still unread, while an empty list means it was read
    // and has no entries. Payment is enabled only in the second case.
    auto v = statement_view::of(party, std::nullopt);
    EXPECT_TRUE(v.empty);
    EXPECT_FALSE(v.payEnabled) << "not before the statement is read";
    EXPECT_EQ(v.balanceIqd, 7000);

    v = statement_view::of(party, QList<StatementEntry>{});
    EXPECT_TRUE(v.payEnabled);
    EXPECT_EQ(v.balanceIqd, 7000) << "no entry: the balance carried in";
    EXPECT_EQ(v.balanceWord, QStringLiteral("عليه"));

    const QDateTime t1(QDate(2026, 3, 9), QTime(10, 0));
    const QDateTime t2(QDate(2026, 3, 10), QTime(11, 0));
    // Given oldest first, the order in which the running balance adds up: 30000, then 30000 -
    // 10000 = 20000. The view turns the rows round for display but takes its balance from the last
    // entry given, so reversing the input here would change the balance too.
    const QList<StatementEntry> rows = {{30000, t1, QStringLiteral("فاتورة بيع"), 30000},
                                        {-10000, t2, QStringLiteral("RCV"), 20000}};
    v = statement_view::of(party, rows);
    ASSERT_EQ(v.rows.size(), 2);
    // U+2066 and U+2069 isolate the amount as a left-to-right run inside Arabic text, and U+2212
    // is the true minus sign. A plain hyphen would not compare equal.
    EXPECT_EQ(v.rows[0].value, QStringLiteral("\u2066\u221210,000\u2069"));
    EXPECT_TRUE(v.rows[0].down);
    EXPECT_EQ(v.rows[0].date, QStringLiteral("2026-03-10"));
    EXPECT_EQ(v.rows[1].value, QStringLiteral("\u2066+30,000\u2069"));
    EXPECT_EQ(v.balanceIqd, 20000);
    EXPECT_FALSE(v.balanceGreen);

    // A customer who paid ahead. The amount is shown without its sign, so the word and the green
    // colour are what tell an advance of 5,000 from a debt of 5,000.
    const QList<StatementEntry> advance = {{-5000, t1, QStringLiteral("RCV"), -5000}};
    v = statement_view::of(party, advance);
    EXPECT_EQ(v.balanceIqd, -5000);
    EXPECT_EQ(v.balanceText, Iqd::format(5000));
    EXPECT_TRUE(v.balanceGreen);
    EXPECT_EQ(v.balanceWord, QStringLiteral("له"));

    // An entry of nothing reads 0: a zero has no sign.
    const QList<StatementEntry> nothing = {{0, t1, QStringLiteral("RCV"), 0}};
    v = statement_view::of(party, nothing);
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_EQ(v.rows[0].value, QStringLiteral("\u20660\u2069"));
}

// The same sign reads in opposite ways: a positive customer balance is owed by the party, a
// positive supplier balance is owed to it. A change to the sign rule has to be made with both
// kinds in mind.
TEST(StatementViewTest, BalanceWordsFollowTheKind) {
    EXPECT_EQ(statement_view::balanceWord(PartyKind::customer, 1), QStringLiteral("عليه"));
    EXPECT_EQ(statement_view::balanceWord(PartyKind::customer, -1), QStringLiteral("له"));
    EXPECT_EQ(statement_view::balanceWord(PartyKind::supplier, 1), QStringLiteral("له"));
    EXPECT_EQ(statement_view::balanceWord(PartyKind::supplier, -1), QStringLiteral("عليه"));
    EXPECT_EQ(statement_view::balanceWord(PartyKind::supplier, 0), QStringLiteral("مسدد"));
}

TEST(VoucherFormViewTest, HalfRoundsToTheNearest250) {
    // Ties go up: half of 10250 is 5125, midway between 5000 and 5250, and gives 5250. 10200
    // halves to 5100 and falls back to 5000. Small balances reach the edges: 250 gives 250, the
    // whole debt, and 249 gives 0.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {10250, 5250}, {10200, 5000}, {251, 250}, {250, 250}, {249, 0}, {60000, 30000}};
    for (const auto& [owed, half] : cases)
        EXPECT_EQ(voucher_form::half(owed), half) << owed;
}

TEST(VoucherFormViewTest, QuickAmountsBelowTheBalance) {
    // Joins label and value into one string, so that a single comparison covers the order, the
    // labels and the amounts.
    auto labels = [](std::int64_t owed) {
        QStringList out;
        for (const QuickAmount& q : voucher_form::quickAmounts(owed))
            out << q.label + QLatin1Char('=') + QString::number(q.valueIqd);
        return out;
    };
    // Half of 60000 is 30000, and the round 50000 still lies below the balance. Its label is built
    // with Iqd::format, so this check holds with grouping on or off.
    EXPECT_EQ(labels(60000),
              (QStringList{QStringLiteral("كامل الرصيد=60000"), QStringLiteral("النصف=30000"),
                           Iqd::format(50000) + QStringLiteral("=50000")}));
    // The half is offered only when it is above zero and below the whole. For 250 it rounds to 250
    // and would repeat the first button, for 249 it rounds to 0, and for 251 it is 250 and stays.
    EXPECT_EQ(labels(250), QStringList{QStringLiteral("كامل الرصيد=250")});
    EXPECT_EQ(labels(249), QStringList{QStringLiteral("كامل الرصيد=249")});
    EXPECT_EQ(labels(251),
              (QStringList{QStringLiteral("كامل الرصيد=251"), QStringLiteral("النصف=250")}));
    // With nothing owed, or an advance, there is no balance to suggest amounts from.
    EXPECT_TRUE(labels(0).isEmpty());
    EXPECT_TRUE(labels(-5000).isEmpty());
}

TEST(VoucherFormViewTest, TheGateRightAndAmountDecideTheSave) {
    PartyRef customer;
    customer.kind = PartyKind::customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("أحمد");
    customer.balanceIqd = 20000;
    // The gate is a variant, and what opens it here is which alternative it holds; the context
    // inside is left at its defaults.
    const PostingGate open = PostingContext{};
    struct Case {
        const char* name;
        PostingGate gate;
        bool may;
        const char* amount;
        // Whether the button is live, which depends here on the gate and the right. It stays true
        // for an empty or excessive amount; valid is what turns false for those.
        bool enabled;
        bool valid;
        bool amountError;
        // The balance left after the voucher: 20000 - 12500 shows 7,500. Paying above the debt
        // shows 0 and not a negative, an empty amount shows nothing, and a closed gate does not
        // hide the figure.
        const char* after;
    };
    const std::vector<Case> cases = {
        {"empty amount", open, true, "", true, false, false, ""},
        {"part", open, true, "12,500", true, true, false, "7,500"},
        {"arabic digits", open, true, "١٢٥٠٠", true, true, false, "7,500"},
        {"all", open, true, "20000", true, true, false, "0"},
        {"one above", open, true, "20001", true, false, true, "0"},
        // Read leniently, as the form's steps read it: every character but
        // the digits is dropped.
        {"a point", open, true, "12.5", true, true, false, "19,875"},
        {"a sign", open, true, "-100", true, true, false, "19,900"},
        {"blanks between", open, true, "12 500", true, true, false, "7,500"},
        {"letters only", open, true, "abc", true, false, false, ""},
        {"too long to fit", open, true, "99999999999999999999", true, false, false, ""},
        {"no shift", NoOpenShift{}, true, "100", false, false, false, "19,900"},
        {"loading", SessionLoading{}, true, "100", false, false, false, "19,900"},
        {"no right", open, false, "100", false, false, false, "19,900"},
    };
    // The expected texts contain commas, so grouping is forced on. The flag outlives this test,
    // hence the earlier value is kept and restored after the loop; the loop uses EXPECT and not
    // ASSERT, which would return before the restore.
    const bool grouping = Iqd::groupThousands.exchange(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoucherFormSources s{customer, c.gate, c.may};
        VoucherFormInput in;
        in.amount = QString::fromUtf8(c.amount);
        const VoucherFormView v = voucher_form::of(s, in);
        EXPECT_EQ(v.saveEnabled, c.enabled);
        EXPECT_EQ(voucher_form::valid(s, in), c.valid);
        EXPECT_EQ(v.amountError, c.amountError);
        EXPECT_EQ(v.afterText, QString::fromLatin1(c.after));
    }
    Iqd::groupThousands = grouping;

    // Each closed gate explains itself in its own words. The date of a closed day is isolated so
    // that 2026-03-10 keeps its order inside the Arabic sentence.
    VoucherFormSources s{customer, NoOpenShift{}, true};
    EXPECT_EQ(voucher_form::of(s, {}).gateReason,
              QStringLiteral("لا توجد جلسة نقدية مفتوحة — افتح الصندوق أولاً."));
    s.gate = DayClosed{QStringLiteral("2026-03-10")};
    EXPECT_EQ(
        voucher_form::of(s, {}).gateReason,
        QStringLiteral("تم إغلاق يوم العمل (\u20662026-03-10\u2069) — لا يمكن تسجيل وصل فيه."));
    s.gate = NoTerminal{};
    EXPECT_FALSE(voucher_form::of(s, {}).gateReason.isEmpty());
}

TEST(VoucherFormViewTest, AnAdvanceAndNoPartyShowTheirOwnLines) {
    PartyRef customer;
    customer.name = QStringLiteral("أحمد");
    customer.balanceIqd = -5000;
    VoucherFormSources s{customer, PostingContext{}, true};
    VoucherFormInput in;
    auto v = voucher_form::of(s, in);
    EXPECT_EQ(v.balanceLabel, QStringLiteral("رصيد مقدَّم لدى الصيدلية"));
    EXPECT_EQ(v.balanceText, Iqd::format(5000));
    EXPECT_TRUE(v.quick.isEmpty());
    {
        // The extreme balances show without overflowing; an amount typed
        // above the largest one reads as it.
        VoucherFormSources extreme = s;
        // The magnitude of the smallest 64-bit number is one more than the largest, so it cannot
        // be negated; the text stops at the largest value instead.
        extreme.party->balanceIqd = std::numeric_limits<std::int64_t>::min();
        VoucherFormInput big;
        big.amount = QStringLiteral("5000000000000");
        EXPECT_EQ(voucher_form::of(extreme, big).balanceText,
                  Iqd::format(std::numeric_limits<std::int64_t>::max()));
        // With an advance there is no debt for the amount to exceed, so even the largest amount is
        // valid.
        EXPECT_TRUE(voucher_form::valid(extreme, big));
        // Shows the cap in figures: the remainder is the balance less kMaxMoneyIqd, not less the
        // 5000000000000 typed.
        extreme.party->balanceIqd = std::numeric_limits<std::int64_t>::max();
        EXPECT_EQ(voucher_form::of(extreme, big).afterText,
                  Iqd::format(std::numeric_limits<std::int64_t>::max() - kMaxMoneyIqd));
    }
    // Still the view built before the block, with no amount typed; the block worked on copies.
    EXPECT_TRUE(v.info.isEmpty());
    // Paying on top of an advance is allowed. The form adds an information line and leaves out the
    // remaining balance.
    in.amount = QStringLiteral("1000");
    v = voucher_form::of(s, in);
    EXPECT_FALSE(v.info.isEmpty());
    EXPECT_TRUE(v.afterText.isEmpty());
    EXPECT_TRUE(voucher_form::valid(s, in));

    // The amount and the open gate stay as they were, so the missing party alone disables the
    // save. The subtitle then follows the direction instead of a name.
    s.party.reset();
    in.direction = VoucherDirection::payment;
    v = voucher_form::of(s, in);
    EXPECT_EQ(v.title, QStringLiteral("وصل جديد"));
    EXPECT_EQ(v.subtitle, QStringLiteral("مبلغ يخرج من الصندوق إلى مذخر"));
    EXPECT_FALSE(v.saveEnabled);
    EXPECT_FALSE(v.partyShown);
}

}  // namespace
}  // namespace velora
