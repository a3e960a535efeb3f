// Receipt and payment vouchers: the posting's pair of ledger rows, its
// refusals and rights, the listing, search and totals, corrections and voids.

#include "parties_fixture.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/parties/party_repository.h"
#include "data/parties/voucher_providers.h"
#include "data/parties/voucher_repository.h"
#include "domain/common/new_id.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace velora::testing {
namespace {

// The records of one logger; the writer thread logs inside its transaction.
class VoucherLogCapture {
public:
    // The listener captures this and may run on the writer thread, so the list is touched only
    // under the mutex. Records of other loggers are dropped, which lets tests rely on the last
    // line being about a voucher.
    VoucherLogCapture() {
        logging::setListener([this](const LogRecord& r) {
            if (r.logger != QStringLiteral("vouchers"))
                return;
            QMutexLocker lock(&m_mutex);
            m_lines.push_back(r.message);
        });
    }
    // Replaces the listener with an empty one before the members go, since the installed lambda
    // points at this object.
    ~VoucherLogCapture() { logging::setListener({}); }
    // Returns a copy taken under the lock, so the caller can read it while the writer thread adds
    // lines.
    QStringList lines() {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    QMutex m_mutex;
    QStringList m_lines;
};

// Runs VoucherRepository and PartyRepository on the same pool and clock, so a voucher posted
// through one is seen in the balances and statements of the other. The helpers wait for each task,
// and refusals surface as exceptions, which saleRefusal and voucherRefusal turn into text to
// compare. Tests start with customer c1 owing 40000, supplier s1 owed nothing and an open shift
// that is also called s1.
class VoucherRepositoryTest : public PartiesDbTest {
protected:
    void SetUp() override {
        PartiesDbTest::SetUp();
        m_vouchers = std::make_unique<VoucherRepository>(m_pool, m_clock);
        m_parties = std::make_unique<PartyRepository>(m_pool, m_clock);
        // u1 at the till sells; m1 manages the parties and voids vouchers.
        person(QStringLiteral("u1"), QStringLiteral("cashier"), {QStringLiteral("sell")});
        person(QStringLiteral("m1"), QStringLiteral("manager"),
               {QStringLiteral("sell"), QStringLiteral("manage_parties"),
                QStringLiteral("void_voucher")});
        customer(QStringLiteral("c1"), QStringLiteral("أحمد"));
        supplier(QStringLiteral("s1"), QStringLiteral("مذخر النور"));
        // This is the opening debt behind the expected balances: a receipt of 25000 leaves 40000 -
        // 25000 = 15000. It adds a party row without a cash row, so counts of cash_ledger start at
        // 0.
        ledger(QStringLiteral("charge"), QStringLiteral("customer"), QStringLiteral("c1"), 40000,
               at(1), QStringLiteral("sale"));
        // The id matches the supplier's, but here it names a shift; a shift is open unless a
        // second argument says otherwise.
        shift(QStringLiteral("s1"));
    }

    // Posts and returns the voucher's id. The default note is padded so that tests can see it
    // trimmed; passing an id repeats an earlier posting, otherwise a new one is made for each
    // call.
    QString post(std::int64_t amount, PartyKind kind = PartyKind::customer,
                 const QString& party = QStringLiteral("c1"),
                 const QString& actor = QStringLiteral("m1"),
                 const QString& note = QStringLiteral(" دفعة أولى "),
                 std::optional<QString> id = std::nullopt,
                 const QString& shiftId = QStringLiteral("s1")) {
        const QString voucherId = id.value_or(newId());
        auto task =
            m_vouchers->postPayment(amount, context(actor, shiftId), note, party, kind, voucherId);
        return await(std::move(task)).id;
    }
    // The shift and date are those of the void, not of the voucher, so a test can void on a later
    // day in another shift.
    void voidIt(const QString& id, const QString& reason = QStringLiteral("  خطأ  "),
                const QString& actor = QStringLiteral("m1"),
                const QString& shiftId = QStringLiteral("s1"),
                const QString& date = QStringLiteral("2026-03-10")) {
        auto task = m_vouchers->voidVoucher(context(actor, shiftId, date), id, reason);
        await(std::move(task));
    }
    // Returns how many fields the correction changed: 0 when nothing differs, 2 when both the
    // external number and the note do.
    int edit(const QString& id, const QString& ext, const QString& note,
             const QString& actor = QStringLiteral("m1")) {
        auto task = m_vouchers->edit(context(actor), ext, note, id);
        return await(std::move(task));
    }
    QList<Voucher> listed(std::optional<VoucherDirection> direction = std::nullopt,
                          int limit = 200) {
        return settled(m_vouchers->watchVouchers(direction, limit));
    }
    // Looks the voucher up through the listing, so it checks what the user would see and still
    // finds a voided one. A missing id fails the test but does not stop it: the caller goes on
    // with an empty Voucher.
    Voucher only(const QString& id) {
        for (const Voucher& v : listed()) {
            if (v.id == id)
                return v;
        }
        ADD_FAILURE() << "voucher not listed";
        return {};
    }
    QString row(const std::string& sql, db::SqlArgs args) {
        const auto v = value(sql, std::move(args));
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<none>");
    }
    // Gives "code|message", or an empty string when nothing was refused, so a missing refusal
    // shows up as a mismatch. Exceptions of another type pass through and fail the test.
    template <class F>
    static QString saleRefusal(F run) {
        try {
            run();
        } catch (const SaleFailure& failure) {
            return failure.code() + QLatin1Char('|') + failure.message();
        }
        return {};
    }
    // Does the same for VoucherFailure, compared by its message alone. Using the helper that fits
    // also pins down which type of failure a refusal uses.
    template <class F>
    static QString voucherRefusal(F run) {
        try {
            run();
        } catch (const VoucherFailure& failure) {
            return failure.message();
        }
        return {};
    }

    std::unique_ptr<VoucherRepository> m_vouchers;
    std::unique_ptr<PartyRepository> m_parties;
};

TEST_F(VoucherRepositoryTest, ReceiptAndItsVoidWriteTheReversingPair) {
    // Must exist before the posting, or its log line would be lost.
    VoucherLogCapture log;
    const QString id = post(25000);
    // The voucher's id is the id of its cash row. Money in is positive, and the two trailing 1s
    // say that both times are equal and that the row reverses nothing.
    EXPECT_EQ(row("SELECT amount_iqd || '|' || entry_type || '|' || memo || '|' || party_kind || "
                  "'|' || party_id || '|' || shift_id || '|' || terminal_id || '|' || "
                  "business_date || '|' || created_by || '|' || (occurred_at = created_at) || "
                  "'|' || (reverses_entry_id IS NULL) FROM cash_ledger WHERE id = ?",
                  {id}),
              QStringLiteral("25000|customer_payment_in|RCV-T-000001|customer|c1|s1|t1|"
                             "2026-03-10|m1|1|1"));
    // The party row is tied to the cash row by cash_entry_id and has the opposite sign: 25000
    // enters the drawer and c1's debt falls by 25000. The note is kept here, while the cash row's
    // memo holds the document number.
    EXPECT_EQ(row("SELECT amount_iqd || '|' || memo || '|' || party_kind || '|' || shift_id || "
                  "'|' || (doc_type IS NULL AND doc_id IS NULL) FROM party_ledger "
                  "WHERE cash_entry_id = ?",
                  {id}),
              QStringLiteral("-25000|دفعة أولى|customer|s1|1"));
    // An assertion, because last() must not be called on an empty list.
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().endsWith(QStringLiteral(", balance now 15000")))
        << log.lines().last().toStdString();
    EXPECT_EQ(log.lines().last(),
              QStringLiteral("Voucher RCV-T-000001: وصل قبض 25000 for c1, balance now 15000"));
    EXPECT_GT(outboxRows(), 0);

    Voucher listedReceipt = only(id);
    EXPECT_EQ(listedReceipt.docNo, QStringLiteral("RCV-T-000001"));
    EXPECT_EQ(listedReceipt.amountIqd, 25000);
    EXPECT_EQ(listedReceipt.balanceAfterIqd, 15000);
    EXPECT_EQ(listedReceipt.partyName, QStringLiteral("أحمد"));
    EXPECT_EQ(listedReceipt.userName, QStringLiteral("name of m1"));
    EXPECT_EQ(listedReceipt.note, QStringLiteral("دفعة أولى"));
    EXPECT_FALSE(listedReceipt.voided);
    // Totals are receipts first, then payments.
    EXPECT_EQ(settled(m_vouchers->watchTotals()), (VoucherTotals{25000, 0}));

    // Gives the void a time of its own, one minute after the posting; voidedAt is compared with it
    // below.
    m_clock.advance(60000);
    voidIt(id, QStringLiteral("  خطأ  "));
    // The reversal keeps the entry type and document number and only negates the amount, so sums
    // by type come back to 25000 - 25000 = 0. It points at the original through reverses_entry_id,
    // and the original row stays.
    EXPECT_EQ(row("SELECT amount_iqd || '|' || entry_type || '|' || memo || '|' || party_id || "
                  "'|' || shift_id FROM cash_ledger WHERE reverses_entry_id = ?",
                  {id}),
              QStringLiteral("-25000|customer_payment_in|RCV-T-000001|c1|s1"));
    // The reversal has a party row of its own, reached through the reversal's cash id. Its +25000
    // puts the debt back.
    EXPECT_EQ(row("SELECT pl.amount_iqd || '|' || pl.memo FROM party_ledger pl JOIN cash_ledger "
                  "r ON r.id = pl.cash_entry_id WHERE r.reverses_entry_id = ?",
                  {id}),
              QStringLiteral("25000|إلغاء RCV-T-000001"));
    // The void also leaves a row in document_edits: old state, new state with the trimmed reason,
    // document number and actor.
    EXPECT_EQ(row("SELECT field || '|' || old_value || '|' || new_value || '|' || doc_no || '|' "
                  "|| edited_by FROM document_edits WHERE doc_id = ?",
                  {id}),
              QStringLiteral("void|نشط|ملغى · خطأ|RCV-T-000001|m1"));
    EXPECT_TRUE(
        log.lines().last().startsWith(QStringLiteral("Voucher RCV-T-000001 voided: 25000")));
    EXPECT_EQ(settled(m_vouchers->watchTotals()), (VoucherTotals{0, 0}));

    const QList<Voucher> after = listed();
    ASSERT_EQ(after.size(), 1) << "the reversal is never listed itself";
    // Must hold before the lines below dereference the optional.
    ASSERT_TRUE(after[0].voided);
    EXPECT_EQ(after[0].voided->voidedBy, QStringLiteral("name of m1"));
    EXPECT_EQ(after[0].voided->reason, QStringLiteral("خطأ"));
    EXPECT_EQ(after[0].voided->voidedAt, m_clock.now());
    // 40000 - 25000 + 25000: the void brings the balance back by adding a row, not by deleting
    // one.
    EXPECT_EQ(count("SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_id = 'c1'"),
              40000);
}

TEST_F(VoucherRepositoryTest, PaymentTakesMoneyOutAndAnInactiveSupplierCanBePaid) {
    // Has no WHERE, so s1 is inactive when the payment below is posted.
    sql("UPDATE suppliers SET is_active = 0");
    // A positive supplier balance is money owed to the supplier; paying 10000 of 60000 leaves the
    // 50000 checked below.
    ledger(QStringLiteral("owed"), QStringLiteral("supplier"), QStringLiteral("s1"), 60000, at(2),
           QStringLiteral("purchase"));
    const QString id = post(10000, PartyKind::supplier, QStringLiteral("s1"), QStringLiteral("m1"),
                            QStringLiteral("   "));
    // For a payment both rows are negative: cash leaves the drawer and the debt to the supplier
    // shrinks. A receipt has opposite signs instead.
    EXPECT_EQ(row("SELECT amount_iqd || '|' || entry_type || '|' || memo FROM cash_ledger "
                  "WHERE id = ?",
                  {id}),
              QStringLiteral("-10000|supplier_payment_out|PAY-T-000001"));
    // A note of blanks only is stored as NULL, not as an empty string.
    EXPECT_EQ(row("SELECT amount_iqd || '|' || (memo IS NULL) FROM party_ledger "
                  "WHERE cash_entry_id = ?",
                  {id}),
              QStringLiteral("-10000|1"));
    const Voucher v = only(id);
    EXPECT_EQ(v.direction, VoucherDirection::payment);
    // The listing shows the amount without its sign; the direction says which way the money went.
    EXPECT_EQ(v.amountIqd, 10000);
    EXPECT_EQ(v.balanceAfterIqd, 50000);
    EXPECT_EQ(v.note, std::nullopt);
    EXPECT_EQ(settled(m_vouchers->watchTotals()), (VoucherTotals{0, 10000}));
    // A blank note reads as an account movement in the statement.
    auto statement = m_parties->statement(PartyKind::supplier, QStringLiteral("s1"));
    EXPECT_EQ(await(std::move(statement)).last().label, QStringLiteral("حركة حساب"));
}

TEST_F(VoucherRepositoryTest, ReplayedIdWritesOnePairEvenAfterTheShiftClosed) {
    const QString id = post(5000);
    // Closes the shift, so a new posting would be refused. The repeat must still return the same
    // id, which means a known id is recognised without failing on the shift's present state.
    sql("UPDATE shifts SET status = 'closed'");
    EXPECT_EQ(
        post(5000, PartyKind::customer, QStringLiteral("c1"), QStringLiteral("m1"), QString(), id),
        id);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 1);
    // The filter leaves out the opening charge, which has no cash row. The repeat also carried a
    // different note, and that added nothing either.
    EXPECT_EQ(count("SELECT count(*) FROM party_ledger WHERE cash_entry_id IS NOT NULL"), 1);
}

TEST_F(VoucherRepositoryTest, RefusedPostingsWriteNothing) {
    shift(QStringLiteral("closed"), QStringLiteral("closed"));
    // Only this day is sealed; the sealed-day case uses it with the open shift s1, so the shift
    // cannot be what refuses it.
    seal(QStringLiteral("2026-03-09"));
    struct Case {
        const char* what;
        std::int64_t amount;
        QString party;
        QString shiftId;
        QString date;
        QString refusal;
    };
    const QString today = QStringLiteral("2026-03-10");
    // Each case spoils one thing in an otherwise valid posting, so the refusal can only come from
    // that. The text compared is "code|message", as saleRefusal builds it.
    const QList<Case> cases = {
        {"zero", 0, "c1", "s1", today,
         "ledger_imbalance|خلل في توازن القيود: مبلغ الوصل يجب أن يكون أكبر من صفر"},
        {"negative", -100, "c1", "s1", today,
         "ledger_imbalance|خلل في توازن القيود: مبلغ الوصل يجب أن يكون أكبر من صفر"},
        {"closed shift", 100, "c1", "closed", today, "no_open_shift|لا توجد جلسة نقدية مفتوحة"},
        {"no such shift", 100, "c1", "nope", today, "no_open_shift|لا توجد جلسة نقدية مفتوحة"},
        {"sealed day", 100, "c1", "s1", "2026-03-09",
         "day_closed|" + SaleFailure::dayClosed(QStringLiteral("2026-03-09")).message()},
        {"missing customer", 100, "gone", "s1", today,
         "ledger_imbalance|خلل في توازن القيود: لم يعد هذا الحساب موجوداً"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saleRefusal([&] {
                      // Calls the repository directly because the post helper takes no business
                      // date.
                      auto task = m_vouchers->postPayment(
                          c.amount, context(QStringLiteral("m1"), c.shiftId, c.date), QString(),
                          c.party, PartyKind::customer, newId());
                      await(std::move(task));
                  }),
                  c.refusal)
            << c.what;
    }
    // A supplier id is not a customer.
    EXPECT_EQ(saleRefusal([&] { post(100, PartyKind::supplier, QStringLiteral("c1")); }),
              QStringLiteral("ledger_imbalance|خلل في توازن القيود: لم يعد هذا الحساب موجوداً"));
    // Checked once after all the refusals, so a row left behind by one of them would show here.
    // The outbox must be empty too, or a refused posting would still leave a change queued.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);
    EXPECT_EQ(outboxRows(), 0);
    // Marks the lower bound: 0 is refused above and 1 is accepted. It runs last because it writes
    // rows.
    EXPECT_FALSE(post(1).isEmpty()) << "one dinar is enough";
}

// Paying drawer cash to a supplier is the parties manager's; taking a
// customer's money in is the till's; corrections and voids have their rights.
TEST_F(VoucherRepositoryTest, EveryVoucherWriteAsksForItsRightInsideTheTransaction) {
    // n1 has a profile but no rights, so the refusal further down is about the missing right and
    // not an unknown user.
    person(QStringLiteral("n1"), QStringLiteral("pharmacist"), {});
    // The expected texts are built from the permission labels, so each check also shows which
    // right was asked for.
    const QString receiptLabel =
        SaleFailure::notPermitted(permissions::label(Permission::sell)).message();
    const QString partiesLabel =
        SaleFailure::notPermitted(permissions::label(Permission::manageParties)).message();
    const QString voidLabel =
        SaleFailure::notPermitted(permissions::label(Permission::voidVoucher)).message();

    // u1 may sell but does not manage parties, which is not enough to pay a supplier.
    EXPECT_EQ(saleRefusal([&] {
                  post(1000, PartyKind::supplier, QStringLiteral("s1"), QStringLiteral("u1"));
              }),
              QStringLiteral("not_permitted|") + partiesLabel);
    EXPECT_EQ(saleRefusal([&] {
                  post(1000, PartyKind::customer, QStringLiteral("c1"), QStringLiteral("n1"));
              }),
              QStringLiteral("not_permitted|") + receiptLabel);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);

    // The same u1 may take a customer's money. This receipt is then the target of the refused
    // correction and void.
    const QString receipt =
        post(1000, PartyKind::customer, QStringLiteral("c1"), QStringLiteral("u1"));
    EXPECT_EQ(
        saleRefusal([&] { edit(receipt, QString(), QStringLiteral("x"), QStringLiteral("u1")); }),
        QStringLiteral("not_permitted|") + partiesLabel);
    EXPECT_EQ(saleRefusal([&] { voidIt(receipt, QStringLiteral("خطأ"), QStringLiteral("u1")); }),
              QStringLiteral("not_permitted|") + voidLabel);
    // Neither refused call left an edit or a reversal, so the receipt is still the only cash row.
    EXPECT_EQ(count("SELECT count(*) FROM document_edits"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 1);

    // Held, each goes through.
    EXPECT_FALSE(
        post(1000, PartyKind::supplier, QStringLiteral("s1"), QStringLiteral("m1")).isEmpty());
    EXPECT_EQ(edit(receipt, QString(), QStringLiteral("مصحح")), 1);
    voidIt(receipt);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 3) << "receipt, payment, reversal";
}

TEST_F(VoucherRepositoryTest, CorrectionsWriteOnlyWhatChanged) {
    const QString receipt = post(2000);
    // A receipt has no external number; the same note after trimming is no change.
    EXPECT_EQ(edit(receipt, QStringLiteral("EXT-1"), QStringLiteral("  دفعة أولى ")), 0);
    EXPECT_EQ(count("SELECT count(*) FROM document_edits"), 0);
    // Clearing the note: a row with NULL, and the listing shows no note.
    EXPECT_EQ(edit(receipt, QString(), QStringLiteral("   ")), 1);
    // The trailing 1 means new_value is NULL: a cleared note is recorded as none, not as empty
    // text.
    EXPECT_EQ(row("SELECT field || '|' || old_value || '|' || (new_value IS NULL) FROM "
                  "document_edits",
                  {}),
              QStringLiteral("note|دفعة أولى|1"));
    EXPECT_EQ(only(receipt).note, std::nullopt);
    // The ledger row keeps its first memo. A correction lives in document_edits, and the listing
    // takes the current note from there.
    EXPECT_EQ(row("SELECT memo FROM party_ledger WHERE cash_entry_id = ?", {receipt}),
              QStringLiteral("دفعة أولى"));
    EXPECT_EQ(edit(receipt, QString(), QString()), 0) << "none equals none";

    const QString payment = post(3000, PartyKind::supplier, QStringLiteral("s1"));
    // Moving the clock gives the two corrections different times, so which one is latest is clear.
    m_clock.advance(1000);
    // Both fields change, so the result is 2. In the next correction the note is the same and only
    // the number differs, which gives 1.
    EXPECT_EQ(edit(payment, QStringLiteral(" R-77 "), QStringLiteral("نقداً")), 2);
    m_clock.advance(1000);
    EXPECT_EQ(edit(payment, QStringLiteral("R-78"), QStringLiteral("نقداً")), 1);
    const Voucher v = only(payment);
    EXPECT_EQ(v.extNo, QStringLiteral("R-78")) << "the latest correction wins";
    EXPECT_EQ(v.note, QStringLiteral("نقداً"));

    // From here the payment is voided, and a correction that would otherwise be valid must be
    // refused.
    voidIt(payment);
    EXPECT_EQ(voucherRefusal([&] { edit(payment, QString(), QStringLiteral("y")); }),
              QStringLiteral("الوصل ملغى — لا يُعدَّل"));
    EXPECT_EQ(voucherRefusal([&] { edit(QStringLiteral("nope"), QString(), QStringLiteral("y")); }),
              QStringLiteral("لم يعد هذا الوصل موجوداً"));
}

TEST_F(VoucherRepositoryTest, VoidNeedsAReasonAnOpenShiftAndHappensOnce) {
    const QString id = post(25000);
    // Trimmed, " ab " has two characters and is refused, while " abc " with three is accepted
    // further down. The length counts after trimming.
    EXPECT_EQ(voucherRefusal([&] { voidIt(id, QStringLiteral(" ab ")); }),
              QStringLiteral("اكتب سبب الإلغاء"));
    shift(QStringLiteral("closed"), QStringLiteral("closed"));
    // The reason and the right are both good here, so the closed shift alone causes the refusal,
    // and the receipt stays the only cash row.
    EXPECT_EQ(saleRefusal([&] {
                  voidIt(id, QStringLiteral("خطأ"), QStringLiteral("m1"), QStringLiteral("closed"));
              }),
              QStringLiteral("no_open_shift|لا توجد جلسة نقدية مفتوحة"));
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 1);
    // The reversal belongs to the shift and day of the void.
    shift(QStringLiteral("s2"));
    // The void is made on day 11 in shift s2, while the receipt belongs to day 10 and s1. Copying
    // either value from the original would fail the check below.
    m_clock.setNow(onDay(11));
    voidIt(id, QStringLiteral(" abc "), QStringLiteral("m1"), QStringLiteral("s2"),
           QStringLiteral("2026-03-11"));
    EXPECT_EQ(row("SELECT shift_id || '|' || business_date FROM cash_ledger WHERE "
                  "reverses_entry_id = ?",
                  {id}),
              QStringLiteral("s2|2026-03-11"));
    EXPECT_EQ(row("SELECT new_value FROM document_edits WHERE field = 'void'", {}),
              QStringLiteral("ملغى · abc"));
    // The shift, right and reason are valid again, so only the earlier void stands in the way. A
    // second reversal would take the 25000 out twice.
    EXPECT_EQ(voucherRefusal([&] { voidIt(id); }), QStringLiteral("الوصل ملغى مسبقاً"));
    EXPECT_EQ(voucherRefusal([&] { voidIt(QStringLiteral("nope")); }),
              QStringLiteral("لم يعد هذا الوصل موجوداً"));
    // Who voided it reads "—" once that profile is gone.
    sql("DELETE FROM profiles WHERE id = 'm1'");
    ASSERT_TRUE(only(id).voided);
    // The void must stay listed although the profile that made it no longer exists; only the name
    // is replaced.
    EXPECT_EQ(only(id).voided->voidedBy, QStringLiteral("—"));
}

// Charge, receipt and its void on days 1, 2 and 3: the reversal is no new
// charge, so the debt is still owed since day 1.
TEST_F(VoucherRepositoryTest, AVoidedReceiptDoesNotRestartTheDebtsAge) {
    // The receipt covers the whole charge: counted as a charge, the reversal
    // would be the first one the payments do not reach.
    m_clock.setNow(onDay(2));
    // Equal to the whole opening charge, so on day 2 the debt is 0 until the void.
    const QString id = post(40000);
    m_clock.setNow(onDay(3));
    voidIt(id);
    const QList<CustomerSummary> list = settled(m_parties->watchCustomers());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].debtIqd, 40000);
    // The reversal is dated day 3 and must not count as a charge; the debt keeps the date of the
    // first charge, and day 3 - day 1 gives the 2 days checked next.
    EXPECT_EQ(list[0].owingSince, onDay(1));
    EXPECT_EQ(list[0].daysOwing(m_clock.now().date()), 2);

    // An active receipt still settles the oldest charge first.
    ledger(QStringLiteral("charge2"), QStringLiteral("customer"), QStringLiteral("c1"), 10000,
           at(4), QStringLiteral("sale"));
    m_clock.setNow(onDay(5));
    // The voided receipt and its reversal cancel out, leaving charges of 40000 on day 1 and 10000
    // on day 4. This 40000 covers the first one exactly, so 10000 is owed since day 4.
    post(40000);
    const QList<CustomerSummary> later = settled(m_parties->watchCustomers());
    EXPECT_EQ(later[0].debtIqd, 10000);
    EXPECT_EQ(later[0].owingSince, onDay(4));
}

TEST_F(VoucherRepositoryTest, ListingFiltersOrdersAndSearchesLiterally) {
    // The name holds both "_" and "%", the wildcards of SQL LIKE, so the search cases can tell a
    // literal match from a pattern.
    supplier(QStringLiteral("s2"), QStringLiteral("خصم_50%"));
    // The three vouchers are an hour apart, so newest first is a single definite order.
    m_clock.setNow(onDay(10, QTime(9, 0)));
    const QString r1 = post(1000);
    m_clock.setNow(onDay(10, QTime(10, 0)));
    const QString p1 = post(2000, PartyKind::supplier, QStringLiteral("s1"));
    m_clock.setNow(onDay(10, QTime(11, 0)));
    // The third voucher but the second payment: receipts and payments are numbered separately, so
    // this one is PAY-T-000002.
    const QString p2 = post(3000, PartyKind::supplier, QStringLiteral("s2"));

    auto ids = [](const QList<Voucher>& list) {
        QStringList out;
        for (const Voucher& v : list)
            out << v.id;
        return out;
    };
    EXPECT_EQ(ids(listed()), (QStringList{p2, p1, r1}));
    EXPECT_EQ(ids(listed(VoucherDirection::payment)), (QStringList{p2, p1}));
    EXPECT_EQ(ids(listed(VoucherDirection::receipt)), (QStringList{r1}));
    // The limit applies after ordering: the two newest stay and the oldest, r1, drops out.
    EXPECT_EQ(ids(listed(std::nullopt, 2)), (QStringList{p2, p1}));
    EXPECT_EQ(only(r1).occurredAt, onDay(10, QTime(9, 0)));

    struct Case {
        QString text;
        std::optional<VoucherDirection> direction;
        QStringList found;
    };
    // Text and direction must both match, so "RCV" among payments finds nothing. "T_0" read as a
    // pattern would match the "T-0" in the document numbers; taken literally, it finds nothing. A
    // lone backslash must likewise be plain text and not break the search.
    const QList<Case> cases = {
        {"000002", std::nullopt, {p2}},     // the last digits of PAY-T-000002
        {"pay-t", std::nullopt, {p2, p1}},  // ASCII letters without regard to case
        {"النور", std::nullopt, {p1}},     {"RCV", VoucherDirection::payment, {}},
        {"%", std::nullopt, {p2}},  // only the name that holds a "%"
        {"_", std::nullopt, {p2}},         {"T_0", std::nullopt, {}},
        {"\\", std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(settled(m_vouchers->searchVouchers(c.text, c.direction))), c.found)
            << c.text.toStdString();
}

TEST_F(VoucherRepositoryTest, SearchProviderWaitsForTheTypingToSettle) {
    const QString id = post(1000);
    // The providers get the test's database and clock, so the wait before a search moves only when
    // the test advances the clock.
    ProviderContainer container(
        {databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock)});
    // An optional tells "no value delivered yet" from an empty list, which is a valid answer here.
    std::optional<QList<Voucher>> blank;
    auto blankSub = container.listen(
        voucherSearchProvider(VoucherSearchKey{QStringLiteral("   "), std::nullopt}),
        [&](const AsyncValue<QList<Voucher>>& v) {
            if (const auto* list = v.valueOrNull())
                blank = *list;
        },
        ListenOptions{true});
    EXPECT_TRUE(blank && blank->isEmpty()) << "an empty text is an empty list at once";
    // A blank text must not start the wait either, so no timer is left behind.
    EXPECT_EQ(m_clock.pendingTimers(), 0);

    std::optional<QList<Voucher>> found;
    auto sub = container.listen(
        voucherSearchProvider(VoucherSearchKey{QStringLiteral(" RCV "), std::nullopt}),
        [&](const AsyncValue<QList<Voucher>>& v) {
            if (const auto* list = v.valueOrNull())
                found = *list;
        },
        ListenOptions{true});
    // The padded text is not blank once trimmed, so this search does start its timer.
    EXPECT_EQ(m_clock.pendingTimers(), 1);
    // The wait is 250 ms: after 249 nothing may have arrived, and the single millisecond below
    // completes it.
    m_clock.advance(249);
    // Lets queued events run first; otherwise a result that came too early could sit undelivered
    // and the check would pass wrongly.
    drainEvents();
    EXPECT_FALSE(found) << "nothing before the wait is over";
    m_clock.advance(1);
    // The query finishes asynchronously after the timer fires, so the result is waited for.
    ASSERT_TRUE(waitUntil([&] { return found && found->size() == 1; }));
    EXPECT_EQ(found->first().id, id);
    // It follows the search as it changes.
    post(500);
    ASSERT_TRUE(waitUntil([&] { return found && found->size() == 2; }));

    // Released during its wait (the text changed again), a search starts nothing.
    {
        // The subscription ends with this block, which stands for the text changing before the
        // wait is over.
        auto gone = container.listen(
            voucherSearchProvider(VoucherSearchKey{QStringLiteral("PAY"), std::nullopt}),
            [](const AsyncValue<QList<Voucher>>&) {});
        // Only this search is waiting; the timer of the earlier one has already fired.
        EXPECT_EQ(m_clock.pendingTimers(), 1);
    }
    // The release may be handled through the event loop, so events run before the timers are
    // counted.
    drainEvents();
    EXPECT_EQ(m_clock.pendingTimers(), 0);
}

}  // namespace
}  // namespace velora::testing
