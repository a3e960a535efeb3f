// The audit's kinds, the figures its events derive, and each event's Arabic
// sentence with grouped and plain money.

#include "domain/audit/audit_sentence.h"

#include "support/print_to.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>

namespace velora {
namespace {

// Stands in for the grouped formatter. It has the same shape as Iqd::grouped, so auditSentence
// takes either by pointer and each tabled event is read both ways: 1500 comes out as 1500 here and
// as 1,500 there.
QString plainMoney(std::int64_t amount) {
    return QString::number(amount);
}

QDateTime sentenceAt() {
    return QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toUTC();
}

// Fills the fields that the event types share, so a builder below sets just what its own type
// adds. The default actor u1 matters: an approver id of u1 makes a self-approval, and u2 makes an
// approval by someone else.
template <class Event>
Event by(const char* actor = "u1", const char* who = "سارة") {
    Event e;
    e.id = QStringLiteral("e1");
    e.at = sentenceAt();
    // Ids are plain ASCII, so Latin-1 is enough. The name on the next line is Arabic in UTF-8 and
    // would be garbled if it were read the same way.
    e.actorId = QString::fromLatin1(actor);
    e.who = QString::fromUtf8(who);
    return e;
}

// The percent is not passed in, because the event derives it from the two amounts: 1500 of 20000
// reads as 7.5%. When approvedBy is u1 the sentence joins request and approval under one name.
DiscountEvent discount(std::int64_t amount, std::int64_t subtotal, const char* approvedBy) {
    auto e = by<DiscountEvent>();
    e.docNo = QStringLiteral("S-1");
    e.subtotalIqd = subtotal;
    e.discountIqd = amount;
    e.approvedBy = QString::fromLatin1(approvedBy);
    // The approver's name is set even for a self-approval, so those cases also prove that the
    // sentence leaves it out.
    e.approver = QStringLiteral("المالك");
    return e;
}

// A missing price on either side is a valid state, not an error: the sentence then says where the
// price is derived from, and percent() has no value.
PriceEvent priceChange(PriceKind field, std::optional<std::int64_t> from,
                       std::optional<std::int64_t> to) {
    auto e = by<PriceEvent>();
    e.product = QStringLiteral("باراسيتامول");
    e.field = field;
    e.oldPriceIqd = from;
    e.newPriceIqd = to;
    return e;
}

// The wording depends on how the two amounts compare. 20000 of 20000 reads as a cancelled invoice,
// 5000 of 20000 as a partial return.
RefundEvent refund(std::int64_t amount, std::int64_t total) {
    auto e = by<RefundEvent>();
    e.returnDocNo = QStringLiteral("R-1");
    e.invoiceDocNo = QStringLiteral("S-9");
    e.amountIqd = amount;
    e.invoiceTotalIqd = total;
    return e;
}

// The name is legal because override is a keyword only after a member function's declarator.
// Passing std::nullopt as docNo gives an override without a sale, and the sentence then drops the
// part that names the document.
OverrideEvent override(SaleOverrideKind kind, const char* detailJson,
                       std::optional<QString> docNo = QStringLiteral("S-3"),
                       const char* approvedBy = "u2") {
    auto e = by<OverrideEvent>();
    e.kind = kind;
    e.docNo = docNo;
    // Malformed JSON does not fail here: Qt returns a null document and object() is then empty. A
    // typing slip in a case's JSON therefore shows up as missing figures in the sentence, not as a
    // parse error.
    e.detail = QJsonDocument::fromJson(QByteArray(detailJson)).object();
    // The product name is copied into the event because the builder starts from the JSON alone.
    // Without a text under this key, as in the credit limit cases, productName keeps its default.
    if (const auto name = e.detail.value(QStringLiteral("product_name")); name.isString())
        e.productName = name.toString();
    e.approvedBy = QString::fromLatin1(approvedBy);
    e.approver = QStringLiteral("المالك");
    return e;
}

// The table sets forApproval just for a failed PIN, where it adds the words about the approval
// window to the sentence.
LoginEvent login(LoginKind kind, bool forApproval = false) {
    auto e = by<LoginEvent>();
    e.kind = kind;
    e.forApproval = forApproval;
    return e;
}

// The business date is ISO text, year first, and differs from the event's own time. The sentence
// shows it as 02/11, so a mix-up of the two dates would be seen.
ReopenEvent reopen() {
    auto e = by<ReopenEvent>();
    e.businessDate = QStringLiteral("2025-11-02");
    return e;
}

// The name doubles as the gtest case name, so it must be unique and hold only ASCII letters,
// digits and underscores.
struct SentenceCase {
    const char* name;
    AuditEvent event;
    const char* grouped;
    const char* plain;  // null when the sentence holds no figure above 999
};

class AuditSentences : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(AuditSentences, ReadsAsTabled) {
    const SentenceCase& c = GetParam();
    EXPECT_EQ(auditSentence(c.event, &Iqd::grouped), QString::fromUtf8(c.grouped));
    // With no plain text given, the grouped one is expected again. Such a case thus asserts that
    // the formatter makes no difference to the sentence.
    EXPECT_EQ(auditSentence(c.event, &plainMoney),
              QString::fromUtf8(c.plain ? c.plain : c.grouped));
}

// Some rows rest on how the detail is read. A loss of 1250.4 is rounded to 1,250. A credit limit
// without the balance falls back to general words, since one number alone cannot make the
// comparison. A requested quantity given as the text "12" counts as absent, so the quantities are
// left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuditSentences,
    ::testing::Values(
        SentenceCase{"discount_approved_by_another", discount(1500, 20000, "u2"),
                     "خصم 7.5% (1,500 د.ع) على S-1 — طلب سارة وموافقة المالك",
                     "خصم 7.5% (1500 د.ع) على S-1 — طلب سارة وموافقة المالك"},
        SentenceCase{"discount_of_nothing_self_approved", discount(0, 0, "u1"),
                     "خصم 0% (0 د.ع) على S-1 — طلب وموافقة: سارة", nullptr},
        SentenceCase{"strip_price_rise", priceChange(PriceKind::strip, 2000, 2300),
                     "تعديل سعر باراسيتامول من 2,000 إلى 2,300 (+15%) — سارة",
                     "تعديل سعر باراسيتامول من 2000 إلى 2300 (+15%) — سارة"},
        SentenceCase{"piece_price_to_absent", priceChange(PriceKind::piece, 1250, std::nullopt),
                     "تعديل سعر الحبة لـباراسيتامول من 1,250 إلى حسب الهامش — سارة",
                     "تعديل سعر الحبة لـباراسيتامول من 1250 إلى حسب الهامش — سارة"},
        SentenceCase{"box_price_fall", priceChange(PriceKind::box, std::nullopt, 900),
                     "تعديل سعر العلبة لـباراسيتامول من حسب الشريط إلى 900 — سارة", nullptr},
        SentenceCase{"whole_return", refund(20000, 20000),
                     "إلغاء الفاتورة S-9 بقيمة 20,000 د.ع — سارة",
                     "إلغاء الفاتورة S-9 بقيمة 20000 د.ع — سارة"},
        SentenceCase{"partial_return", refund(5000, 20000),
                     "إرجاع 5,000 د.ع من الفاتورة S-9 — سارة",
                     "إرجاع 5000 د.ع من الفاتورة S-9 — سارة"},
        SentenceCase{"below_cost_self_approved",
                     override(SaleOverrideKind::belowCost,
                              R"({"product_name":"باراسيتامول","loss_iqd":1250.4})",
                              QStringLiteral("S-3"), "u1"),
                     "بيع بأقل من الكلفة: باراسيتامول — خسارة 1,250 د.ع على S-3 — سارة",
                     "بيع بأقل من الكلفة: باراسيتامول — خسارة 1250 د.ع على S-3 — سارة"},
        SentenceCase{"below_cost_without_loss_or_sale",
                     override(SaleOverrideKind::belowCost, R"({"product_name":"باراسيتامول"})",
                              std::nullopt),
                     "بيع بأقل من الكلفة: باراسيتامول — طلب سارة وموافقة المالك", nullptr},
        SentenceCase{"credit_limit_without_its_numbers",
                     override(SaleOverrideKind::creditLimit, R"({"limit":50000})"),
                     "تجاوز حد الدين: تجاوز حد دين العميل على S-3 — طلب سارة وموافقة المالك",
                     nullptr},
        SentenceCase{
            "credit_limit_with_its_numbers",
            override(SaleOverrideKind::creditLimit, R"({"balance_after":62000,"limit":50000})"),
            "تجاوز حد الدين: الدين 62,000 وحدّه 50,000 على S-3 — طلب سارة وموافقة "
            "المالك",
            "تجاوز حد الدين: الدين 62000 وحدّه 50000 على S-3 — طلب سارة وموافقة "
            "المالك"},
        SentenceCase{"negative_stock_with_quantities",
                     override(SaleOverrideKind::negativeStock,
                              R"({"product_name":"أموكسيسيلين","requested":1200,"available":3})"),
                     "بيع بأكثر من المخزون: أموكسيسيلين — المطلوب 1,200 والمتوفر 3 على S-3 — "
                     "طلب سارة وموافقة المالك",
                     "بيع بأكثر من المخزون: أموكسيسيلين — المطلوب 1200 والمتوفر 3 على S-3 — "
                     "طلب سارة وموافقة المالك"},
        SentenceCase{"negative_stock_without_quantities",
                     override(SaleOverrideKind::negativeStock,
                              R"({"product_name":"أموكسيسيلين","requested":"12"})"),
                     "بيع بأكثر من المخزون: أموكسيسيلين — على S-3 — طلب سارة وموافقة المالك",
                     nullptr},
        SentenceCase{
            "expired_with_batch",
            override(SaleOverrideKind::expired, R"({"product_name":"شراب","batch_number":"L-77"})"),
            "صرف مادة منتهية الصلاحية: شراب — دفعة L-77 — على S-3 — طلب سارة وموافقة "
            "المالك",
            nullptr},
        SentenceCase{"password_sign_in", login(LoginKind::passwordSignIn), "دخول سارة إلى النظام",
                     nullptr},
        SentenceCase{"pin_unlock", login(LoginKind::pinUnlock), "فتح القفل بـ PIN — سارة", nullptr},
        SentenceCase{"pin_failed", login(LoginKind::pinFailed), "محاولة PIN فاشلة باسم سارة",
                     nullptr},
        SentenceCase{"pin_failed_for_approval", login(LoginKind::pinFailed, true),
                     "محاولة PIN فاشلة في نافذة موافقة باسم سارة", nullptr},
        SentenceCase{"lock", login(LoginKind::lock), "قفل الجهاز — سارة", nullptr},
        SentenceCase{"sign_out", login(LoginKind::signOut), "خروج سارة من النظام", nullptr},
        SentenceCase{"reopen", reopen(), "إعادة فتح يوم 02/11 — سارة", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the call without a formatter, which follows the Iqd::groupThousands switch at the moment
// of the call.
TEST(AuditSentenceMoney, DefaultsToThePharmacysFormat) {
    const AuditEvent e = refund(5000, 20000);
    Iqd::groupThousands = false;
    const QString plain = auditSentence(e);
    // The switch is shared by the whole process, so it is set back before the first expectation.
    // The plain sentence was already taken above, and later tests find grouping on whatever the
    // outcome here.
    Iqd::groupThousands = true;
    EXPECT_EQ(plain, QStringLiteral("إرجاع 5000 د.ع من الفاتورة S-9 — سارة"));
    EXPECT_EQ(auditSentence(e), QStringLiteral("إرجاع 5,000 د.ع من الفاتورة S-9 — سارة"));
}

// A plus sign is written just for a rise, zero has no sign, and a whole percent drops its decimal:
// 20.0 gives +20%.
TEST(AuditFormatting, SignedPercentClockAndDayMonth) {
    EXPECT_EQ(signedPercent(7.5), QStringLiteral("+7.5%"));
    EXPECT_EQ(signedPercent(20.0), QStringLiteral("+20%"));
    EXPECT_EQ(signedPercent(-4.0), QStringLiteral("-4%"));
    EXPECT_EQ(signedPercent(-0.5), QStringLiteral("-0.5%"));
    EXPECT_EQ(signedPercent(0.0), QStringLiteral("0%"));

    // The hour is given in local time and then turned into UTC, so the expected clock texts also
    // prove the way back to local time. That keeps them independent of the machine's time zone.
    const auto at = [](int h, int m) { return QDateTime(QDate(2026, 3, 10), QTime(h, m)).toUTC(); };
    // Noon and midnight are the edges of a 12-hour clock: both show 12, never 00, and differ in
    // the suffix alone.
    EXPECT_EQ(clock12(at(12, 0)), QStringLiteral("12:00 م"));
    EXPECT_EQ(clock12(at(14, 20)), QStringLiteral("02:20 م"));
    EXPECT_EQ(clock12(at(0, 45)), QStringLiteral("12:45 ص"));
    EXPECT_EQ(clock12(at(11, 59)), QStringLiteral("11:59 ص"));

    EXPECT_EQ(dayMonth(QStringLiteral("2025-11-02")), QStringLiteral("02/11"));
}

// The percent keeps one decimal, and exact halves move away from zero. 1 of 80 is 12.5 per mille,
// which becomes 13 and so 1.3; a fall from 80 to 79 gives -1.3 in the same way.
TEST(AuditFigures, PercentsRoundHalfAwayFromZero) {
    EXPECT_EQ(discount(2500, 20000, "u1").percent(), 12.5);
    EXPECT_EQ(discount(1, 80, "u1").percent(), 1.3) << "12.5 per mille rounds up, exactly";
    // A zero subtotal yields 0 instead of a division by zero. A price change from zero, further
    // down, yields no value at all, because a rise from nothing has no percent.
    EXPECT_EQ(discount(0, 0, "u1").percent(), 0.0);
    EXPECT_EQ(priceChange(PriceKind::strip, 1000, 1250).percent(), 25.0);
    EXPECT_EQ(priceChange(PriceKind::strip, 80, 79).percent(), -1.3);
    EXPECT_EQ(priceChange(PriceKind::strip, 0, 500).percent(), std::nullopt);
    EXPECT_EQ(priceChange(PriceKind::strip, 1000, std::nullopt).percent(), std::nullopt);
}

TEST(AuditFigures, OverrideDetailIsReadByKeyAndRounded) {
    const OverrideEvent e =
        override(SaleOverrideKind::expired,
                 R"({"requested":2.5,"available":-2.5,"blocked_qty":"4","batch_number":7,)"
                 R"("unit_cost_iqd":1200,"qty":3,"net_iqd":900.49,"loss_iqd":null})");
    EXPECT_EQ(e.requested(), 3);
    EXPECT_EQ(e.available(), -3);
    EXPECT_EQ(e.blockedQty(), std::nullopt) << "a text is not a number";
    EXPECT_EQ(e.batchNumber(), std::nullopt) << "a number is not a batch text";
    EXPECT_EQ(e.unitCostIqd(), 1200);
    EXPECT_EQ(e.qty(), 3);
    EXPECT_EQ(e.netIqd(), 900);
    // A JSON null and a missing key, as for the limit on the next line, both read as no value and
    // not as zero.
    EXPECT_EQ(e.lossIqd(), std::nullopt);
    EXPECT_EQ(e.limitIqd(), std::nullopt);
    EXPECT_FALSE(e.selfApproved());
    EXPECT_EQ(override(SaleOverrideKind::expired, "{}", std::nullopt, "u1").selfApproved(), true);
}

// The loops walk the `all` lists, so a kind added there is checked without touching this test: its
// wire text must lead back to the same kind.
TEST(AuditKinds, WiresLabelsAndInvolvedPeople) {
    for (LoginKind k : login_kind::all)
        EXPECT_EQ(login_kind::fromWire(login_kind::wire(k)), k);
    for (SaleOverrideKind k : sale_override_kind::all)
        EXPECT_EQ(sale_override_kind::fromWire(sale_override_kind::wire(k)), k);
    EXPECT_EQ(price_kind::fromWire(QStringLiteral("default")), PriceKind::strip);
    // Unknown wire text gives no value instead of a fallback kind, and the match is
    // case-sensitive, as the next line shows.
    EXPECT_EQ(sale_override_kind::fromWire(QStringLiteral("batch_substitution")), std::nullopt);
    EXPECT_EQ(login_kind::fromWire(QStringLiteral("PIN_FAILED")), std::nullopt);
    EXPECT_EQ(price_kind::derivedText(PriceKind::piece), QStringLiteral("حسب الهامش"));
    // Pins the order of the list: the reopened day stands first.
    EXPECT_EQ(audit_type::label(audit_type::all.front()), QStringLiteral("إعادة فتح يوم"));

    // Who counts as involved differs by event. An override adds its approver to the actor, a
    // refund its cashier, and a reopened day the person who closed it again, once that is set.
    EXPECT_EQ(audit_event::involvedIds(override(SaleOverrideKind::belowCost, "{}")),
              (QSet<QString>{QStringLiteral("u1"), QStringLiteral("u2")}));
    RefundEvent r = refund(1, 2);
    r.cashierId = QStringLiteral("u3");
    EXPECT_EQ(audit_event::involvedIds(r),
              (QSet<QString>{QStringLiteral("u1"), QStringLiteral("u3")}));
    ReopenEvent d = reopen();
    EXPECT_EQ(audit_event::involvedIds(d), QSet<QString>{QStringLiteral("u1")});
    d.reclosedBy = QStringLiteral("u4");
    EXPECT_EQ(audit_event::involvedIds(d),
              (QSet<QString>{QStringLiteral("u1"), QStringLiteral("u4")}));
    // Unlike an override, a discount reports its actor alone, though u2 approved it.
    EXPECT_EQ(audit_event::involvedIds(discount(1, 2, "u2")), QSet<QString>{QStringLiteral("u1")});
    EXPECT_EQ(audit_event::type(d), AuditType::reopen);
}

}  // namespace
}  // namespace velora
