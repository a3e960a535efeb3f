// The detail pane of each kind of audit event as its view words it: the
// header, the parts in order, which rows stand, their faces and colours, and
// where the links go. Times are local; "now" is 10 March 2026, 10:00.

#include "features/audit/application/audit_detail_view.h"

#include "support/print_to.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace velora::audit_detail_view_test {
namespace {

// Takes the time in the machine's zone and gives it in UTC, so the expected texts below hold in
// whatever zone the tests run.
QDateTime local(int day, int h, int m = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(h, m)).toUTC();
}
// The views get this moment as an argument and don't read the clock, so the texts don't depend on
// the day the tests run.
const QDateTime kNow = local(10, 10);

// The shared fields of an event at 09:05 today on "Till 1". The actor can be changed because the
// views compare the actor's id with the approver's to tell whether somebody approved their own
// request.
template <class Event>
Event by(const char* actor = "u1", const char* who = "سارة") {
    Event e;
    e.id = QStringLiteral("e1");
    e.at = local(10, 9, 5);
    e.actorId = QString::fromLatin1(actor);
    e.who = QString::fromUtf8(who);
    e.terminalId = QStringLiteral("t1");
    e.till = QStringLiteral("Till 1");
    return e;
}

// The muted tone reads as "plain" as well, so an expected line can't tell these two apart.
QString toneName(Tone tone) {
    switch (tone) {
        case Tone::danger:
            return QStringLiteral("danger");
        case Tone::warn:
            return QStringLiteral("warn");
        case Tone::ok:
            return QStringLiteral("ok");
        case Tone::accent:
            return QStringLiteral("accent");
        case Tone::plain:
        case Tone::muted:
            break;
    }
    return QStringLiteral("plain");
}

// One line per part: "§ title" (with "—" before a ruled one), "label = value"
// with its marks (figures "#", left to right ">", a tone in brackets, "." for
// the row that closes its group), the people, the boxes, notes, texts and
// links.
QStringList describe(const AuditDetailView& view) {
    // Flattens the view's parts into text, one line per part except for the people, who give two.
    // Comparing the whole list checks the order of the parts and the absence of unexpected ones
    // together with the wording.
    QStringList lines;
    // A part holds exactly one of the alternatives, so one get_if at most gives a pointer and the
    // branches can stand in whatever order.
    for (const AuditPanePart& p : view.parts) {
        if (const auto* s = std::get_if<AuditPaneSection>(&p)) {
            lines << (s->first ? QStringLiteral("§ ") : QStringLiteral("—§ ")) + s->title;
        } else if (const auto* r = std::get_if<AuditPaneRow>(&p)) {
            // The marks come in a fixed order: "#", ">", the tone, then ".". A row with figures
            // and a danger tone that does not close its group ends in "#[danger]"; one without
            // marks gets no trailing space.
            QString marks =
                (r->figures ? QStringLiteral("#") : QString()) +
                (r->ltr ? QStringLiteral(">") : QString()) +
                (r->tone ? QLatin1Char('[') + toneName(*r->tone) + QLatin1Char(']') : QString()) +
                (r->last ? QStringLiteral(".") : QString());
            lines << r->label + QStringLiteral(" = ") + r->value +
                         (marks.isEmpty() ? QString() : QLatin1Char(' ') + marks);
        } else if (const auto* pp = std::get_if<AuditPanePeople>(&p)) {
            // The first card comes before the second, and " *" marks the accented one. In the
            // tests below that is the person who approved or gave back, not the cashier.
            for (const AuditPaneCard* c : {&pp->first, &pp->second})
                lines << QStringLiteral("card ") + c->label + QStringLiteral(": ") + c->name +
                             QStringLiteral(" / ") + c->sub +
                             (c->accent ? QStringLiteral(" *") : QString());
        } else if (const auto* ba = std::get_if<AuditPaneBeforeAfter>(&p)) {
            lines << ba->beforeLabel + QStringLiteral(" ") + ba->before + QStringLiteral(" → ") +
                         ba->afterLabel + QStringLiteral(" ") + ba->after;
        } else if (const auto* b = std::get_if<AuditPaneBox>(&p)) {
            lines << QStringLiteral("box ") + b->text;
        } else if (const auto* n = std::get_if<AuditPaneNote>(&p)) {
            lines << QStringLiteral("note[") + toneName(n->tone) + QStringLiteral("] ") + n->text;
        } else if (const auto* t = std::get_if<AuditPaneText>(&p)) {
            lines << (t->muted ? QStringLiteral("grey ") : QStringLiteral("text ")) + t->text;
        } else if (const auto* l = std::get_if<AuditPaneLink>(&p)) {
            // The destination is written by its name, so a link to the wrong screen shows as a
            // plain difference in text.
            lines << QStringLiteral("link ") + l->text + QStringLiteral(" -> ") +
                         destinations::name(l->to);
        }
    }
    // The direction marks around figures are the screen's business.
    for (QString& line : lines)
        line.remove(QChar(0x2066)).remove(QChar(0x2068)).remove(QChar(0x2069));
    return lines;
}

// For tests that need only the parts. The title, tone and icon are not in these lines and have to
// be checked on the view itself.
QStringList rowsOf(const AuditEvent& event) {
    return describe(auditDetailView(event, kNow));
}

// The choice rests on the calendar day, not on the hours passed. 23:59 on the 9th is about ten
// hours before now and still gets its date, while midnight on the 10th counts as today. A later
// day gets its date too, and midnight reads as 12:00, not 00:00.
TEST(AuditWhen, TheClockAloneTodayAndTheDayBeforeItOtherwise) {
    EXPECT_EQ(auditWhen(local(10, 9, 5), kNow), QStringLiteral("09:05 ص"));
    EXPECT_EQ(auditWhen(local(10, 0, 0), kNow), QStringLiteral("12:00 ص"));
    EXPECT_EQ(auditWhen(local(9, 23, 59), kNow), QStringLiteral("09/03 · 11:59 م"));
    EXPECT_EQ(auditWhen(local(14, 13, 5), kNow), QStringLiteral("14/03 · 01:05 م"));
}

// The invoice total is fixed at 20,000, so the amount alone decides between a whole refund and a
// lesser one. The cashier who sold (u1) and the person who gives back (u2) differ, which lets the
// two cards be told apart.
RefundEvent refund(std::int64_t amount, std::optional<QString> note = std::nullopt) {
    auto e = by<RefundEvent>("u2", "عمر");
    e.returnDocNo = QStringLiteral("R-7");
    e.invoiceDocNo = QStringLiteral("S-41");
    e.invoiceTotalIqd = 20000;
    e.amountIqd = amount;
    e.cashierId = QStringLiteral("u1");
    e.cashier = QStringLiteral("سارة");
    e.soldAt = local(9, 18, 30);
    e.note = std::move(note);
    return e;
}

// Giving back 20,000 of 20,000 is a cancellation, and 5,000 of the same invoice is a return. The
// title, the second card's label and the amount's label change with it.
TEST(AuditDetailView, AWholeRefundIsACancellationAndALesserOneAReturn) {
    const AuditDetailView whole = auditDetailView(refund(20000), kNow);
    EXPECT_EQ(whole.title, QStringLiteral("إلغاء فاتورة"));
    EXPECT_EQ(whole.tone, Tone::danger);
    EXPECT_EQ(whole.icon, PosIcon::receipt);
    // The subtitle names the day even for an event of today, unlike the card below, which shows
    // the clock alone.
    EXPECT_EQ(whole.subtitle, QStringLiteral("عمر · 10/03 · 09:05 ص"));
    EXPECT_EQ(describe(whole), (QStringList{
                                   "card سجّل الفاتورة: سارة / 09/03 · 06:30 م",
                                   "card ألغاها: عمر / 09:05 ص *",
                                   "—§ الفاتورة الأصلية",
                                   "الرقم = S-41 #",
                                   "الإجمالي = 20,000 د.ع #",
                                   "أُعيد كاملاً = 20,000 د.ع #",
                                   "مستند الإرجاع = R-7 #",
                                   "الجهاز = Till 1 .",
                                   "grey لم يُكتب سبب للإرجاع.",
                                   "link فتح الفاتورة S-41 -> receipts",
                               }));

    // The note holds a line break, which must come through unchanged inside the one text part.
    const AuditDetailView part =
        auditDetailView(refund(5000, QStringLiteral("علبة تالفة\nأعادها الزبون")), kNow);
    EXPECT_EQ(part.title, QStringLiteral("إرجاع من فاتورة"));
    const QStringList lines = describe(part);
    // The indexes follow the list above: 0 and 1 are the cards, 2 the heading, 3 to 6 the number,
    // total, amount and return document, and 7 the till. With a note, the grey line after the till
    // gives way to a heading and the text.
    EXPECT_EQ(lines[1], QStringLiteral("card أرجع منها: عمر / 09:05 ص *"));
    EXPECT_EQ(lines[5], QStringLiteral("المُرجَع = 5,000 د.ع #"));
    EXPECT_EQ(lines.mid(7),
              (QStringList{"الجهاز = Till 1 .", "—§ السبب", "text علبة تالفة\nأعادها الزبون",
                           "link فتح الفاتورة S-41 -> receipts"}));
}

// Builds an override by the seller u1. The approver's name follows from the id: "u1" gives the
// seller's own name, another id gives a second person, so id and name can't disagree.
OverrideEvent overrideOf(SaleOverrideKind kind, QJsonObject detail, const char* approvedBy,
                         std::optional<QString> docNo = QStringLiteral("S-9")) {
    auto e = by<OverrideEvent>();
    e.kind = kind;
    e.docNo = std::move(docNo);
    e.productName = QStringLiteral("Panadol 500");
    e.approvedBy = QString::fromLatin1(approvedBy);
    e.approver = QString::fromLatin1(approvedBy) == e.actorId ? e.who : QStringLiteral("ليلى");
    e.detail = std::move(detail);
    return e;
}

// The purchase cost is worked out from the quantity, 2 × 1,500 = 3,000, while the net and the loss
// are shown as the detail holds them. As the approver is the seller, the second card says that
// there was no second person.
TEST(AuditDetailView, ABelowCostOverrideApprovedByItsSeller) {
    const AuditDetailView view = auditDetailView(
        overrideOf(SaleOverrideKind::belowCost,
                   {{"qty", 2}, {"unit_cost_iqd", 1500}, {"net_iqd", 2500}, {"loss_iqd", 500}},
                   "u1"),
        kNow);
    EXPECT_EQ(view.title, QStringLiteral("بيع بأقل من الكلفة"));
    EXPECT_EQ(view.tone, Tone::warn);
    EXPECT_EQ(view.icon, PosIcon::alert);
    EXPECT_EQ(describe(view), (QStringList{
                                  "card البائع: سارة / على هذا الجهاز",
                                  "card التجاوز بيد: سارة / بنفسه — دون شخص ثانٍ *",
                                  "—§ بيع بأقل من الكلفة",
                                  "المادة = Panadol 500 #>",
                                  "كلفة الشراء = 3,000 د.ع #",
                                  "صافي البيع = 2,500 د.ع #",
                                  "الخسارة = 500 د.ع #[danger]",
                                  "الفاتورة = S-9 #",
                                  "الوقت = 09:05 ص #",
                                  "الجهاز = Till 1 .",
                                  "link فتح الفاتورة S-9 -> receipts",
                              }));
}

TEST(AuditDetailView, OverrideKindsShowOnlyTheRowsTheirDetailHolds) {
    // Without qty no purchase cost; without an invoice no row and no link;
    // an absent till is unknown.
    auto noInvoice = overrideOf(SaleOverrideKind::belowCost,
                                {{"unit_cost_iqd", 1500}, {"net_iqd", 2500}, {"loss_iqd", 500}},
                                "u9", std::nullopt);
    // by() always sets a till, so it has to be taken away to get the row for an unknown one.
    noInvoice.till.reset();
    // The seller's card at index 0 is skipped; the approval card is kept because "u9" is not the
    // seller and reads as the one in charge.
    EXPECT_EQ(rowsOf(noInvoice).mid(1), (QStringList{
                                            "card التجاوز بيد: ليلى / المسؤول *",
                                            "—§ بيع بأقل من الكلفة",
                                            "المادة = Panadol 500 #>",
                                            "صافي البيع = 2,500 د.ع #",
                                            "الخسارة = 500 د.ع #[danger]",
                                            "الوقت = 09:05 ص #",
                                            "الجهاز = غير معروف .",
                                        }));

    // Each case lists only the rows that come from its detail. An empty detail leaves them all out
    // rather than showing zeros, and a batch number given as the number 44 instead of text counts
    // as absent.
    const struct {
        SaleOverrideKind kind;
        QJsonObject detail;
        QStringList rows;
    } cases[] = {
        {SaleOverrideKind::creditLimit,
         {{"balance_after", 260000}, {"limit", 250000}},
         {"دين العميل بعد البيع = 260,000 د.ع #[danger]", "حد الدين = 250,000 د.ع #"}},
        {SaleOverrideKind::creditLimit, {}, {}},
        {SaleOverrideKind::negativeStock,
         {{"requested", 5}, {"available", 2}},
         {"المطلوب = 5 #", "المتوفر في المخزون = 2 #"}},
        {SaleOverrideKind::expired,
         {{"batch_number", "LT-44A"}, {"blocked_qty", 3}},
         {"الدفعة = LT-44A #>", "الكمية المصروفة = 3 #"}},
        {SaleOverrideKind::expired, {{"batch_number", 44}}, {}},
    };
    for (const auto& c : cases) {
        // The invoice number is left at its default here, because the slice below counts on the
        // invoice row and the link being there.
        const QStringList lines = rowsOf(overrideOf(c.kind, c.detail, "u9"));
        // Drops the four lines before the kind's own rows (two cards, the heading, the product)
        // and the four after them (invoice, time, till, link). With an empty detail there are
        // eight lines in all, so the slice has length 0 and must match an empty list.
        const QStringList between = lines.mid(4, lines.size() - 4 - 4);
        EXPECT_EQ(between, c.rows) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

// After the discount 40,000 − 5,000 = 35,000 is left, and 5,000 of 40,000 makes 12.5%. Neither
// figure is in the event; the view derives both.
TEST(AuditDetailView, ADiscountShowsBeforeAndAfterAndWhoApprovedIt) {
    auto e = by<DiscountEvent>();
    e.docNo = QStringLiteral("S-3");
    e.subtotalIqd = 40000;
    e.discountIqd = 5000;
    e.approvedBy = QStringLiteral("u1");
    e.approver = QStringLiteral("سارة");
    const AuditDetailView view = auditDetailView(e, kNow);
    EXPECT_EQ(view.title, QStringLiteral("خصم"));
    EXPECT_EQ(view.tone, Tone::accent);
    EXPECT_EQ(describe(view), (QStringList{
                                  "card طلب الخصم: سارة / الكاشير",
                                  "card وافق عليه: سارة / بنفسه — دون شخص ثانٍ *",
                                  "—§ إجمالي الفاتورة",
                                  "قبل الخصم 40,000 → بعد الخصم 35,000",
                                  "الخصم = 5,000 د.ع · 12.5% #",
                                  "الفاتورة = S-3 #",
                                  "الوقت = 09:05 ص #",
                                  "الجهاز = Till 1 .",
                                  "link فتح الفاتورة S-3 -> receipts",
                              }));
    // Only the approver changes, so the second card must now name another person and drop the
    // remark about self-approval.
    e.approvedBy = QStringLiteral("u2");
    e.approver = QStringLiteral("ليلى");
    EXPECT_EQ(rowsOf(e)[1], QStringLiteral("card وافق عليه: ليلى / المسؤول *"));
}

// Both prices are optional: std::nullopt stands for no price of its own, which the view words
// differently from a price of zero.
PriceEvent price(std::optional<std::int64_t> oldPrice, std::optional<std::int64_t> newPrice,
                 PriceKind field = PriceKind::strip) {
    auto e = by<PriceEvent>();
    e.product = QStringLiteral("Augmentin 1g");
    e.field = field;
    e.oldPriceIqd = oldPrice;
    e.newPriceIqd = newPrice;
    return e;
}

// A rise of 250 on 1,000 is +25% and has the warning tone. A cut of 500 on 2,000 is -25% and has
// the ok tone; its amount carries the typographic minus U+2212, its percentage the plain hyphen.
TEST(AuditDetailView, APriceChangeWithItsDirection) {
    auto rise = price(1000, 1250);
    // The purchase list's row stands only when the change came with one, between the time and the
    // till.
    rise.purchaseDocNo = QStringLiteral("P-12");
    const AuditDetailView view = auditDetailView(rise, kNow);
    EXPECT_EQ(view.title, QStringLiteral("تعديل سعر"));
    EXPECT_EQ(view.tone, Tone::accent);
    EXPECT_EQ(view.icon, PosIcon::tag);
    EXPECT_EQ(describe(view), (QStringList{
                                  "§ سعر البيع",
                                  "قبل 1,000 → بعد 1,250",
                                  "التغيير = +250 د.ع · +25% #[warn].",
                                  "—§ الحدث",
                                  "المادة = Augmentin 1g #>",
                                  "عدّله = سارة",
                                  "الوقت = 09:05 ص #",
                                  "مع قائمة الشراء = P-12 #",
                                  "الجهاز = Till 1 .",
                                  "link المواد -> materials",
                              }));
    // A cut is green with the minus sign; from no price the change is plain.
    EXPECT_EQ(rowsOf(price(2000, 1500, PriceKind::box))[2],
              QStringLiteral("التغيير = \u2212500 د.ع · -25% #[ok]."));
    // Without an old price there is nothing to measure the change against, so the row shows a dash
    // without a tone, and the margin is named in place of the price before. The heading follows
    // the field, here the price of a piece.
    const QStringList fromNone = rowsOf(price(std::nullopt, 750, PriceKind::piece));
    EXPECT_EQ(fromNone[0], QStringLiteral("§ سعر الحبة"));
    EXPECT_EQ(fromNone[1], QStringLiteral("قبل حسب الهامش → بعد 750"));
    EXPECT_EQ(fromNone[2], QStringLiteral("التغيير = — #."));
}

// Leaves the attempt and the lock time unset; the test that needs their rows sets them itself.
LoginEvent login(LoginKind kind, bool forApproval = false) {
    auto e = by<LoginEvent>();
    e.kind = kind;
    e.forApproval = forApproval;
    return e;
}

TEST(AuditDetailView, LoginEventsAndFailedPins) {
    const AuditDetailView plain = auditDetailView(login(LoginKind::passwordSignIn), kNow);
    EXPECT_EQ(plain.title, QStringLiteral("تسجيل دخول كامل"));
    EXPECT_EQ(plain.tone, Tone::accent);
    EXPECT_EQ(plain.icon, PosIcon::user);
    // The heading has no rule because nothing stands above it. For the failed PIN below, the note
    // comes first, and the same heading is ruled.
    EXPECT_EQ(describe(plain), (QStringList{
                                   "§ الحدث",
                                   "الطريقة = تسجيل دخول كامل",
                                   "الحساب = سارة",
                                   "الجهاز = Till 1",
                                   "الوقت = 09:05 ص #.",
                               }));

    // The attempt and the end of the lock each add a row between the till and the time, which
    // stays last and closes the group. The lock ends today, so it shows the clock alone.
    auto failed = login(LoginKind::pinFailed, true);
    failed.attempt = 3;
    failed.lockedUntil = local(10, 9, 10);
    const AuditDetailView view = auditDetailView(failed, kNow);
    EXPECT_EQ(view.title, QStringLiteral("محاولة PIN فاشلة"));
    EXPECT_EQ(view.tone, Tone::danger);
    EXPECT_EQ(view.icon, PosIcon::lock);
    EXPECT_EQ(describe(view),
              (QStringList{
                  "note[danger] أُدخل PIN خاطئ لحساب سارة في نافذة موافقة على البيع. لا يُسجَّل "
                  "الرقم المُدخل.",
                  "—§ الحدث",
                  "الطريقة = محاولة PIN فاشلة",
                  "الحساب = سارة",
                  "الجهاز = Till 1",
                  "المحاولة المتتالية = 3 #",
                  "أُقفل الاسم حتى = 09:10 ص #",
                  "الوقت = 09:05 ص #.",
              }));
    // Outside an approval the note names the account but leaves out the approval window; the rest
    // of the sentence is the same.
    EXPECT_EQ(rowsOf(login(LoginKind::pinFailed))[0],
              QStringLiteral("note[danger] أُدخل PIN خاطئ لحساب سارة. لا يُسجَّل الرقم المُدخل."));
}

// The actor has an empty id and a dash for a name, as when the person isn't known, and the dash
// must reach the row as it is. The fields about closing the day again stay unset, which makes the
// day still open.
ReopenEvent reopen(QString reason) {
    auto e = by<ReopenEvent>("", "—");
    e.terminalId.reset();
    e.till.reset();
    e.businessDate = QStringLiteral("2026-03-08");
    e.reason = std::move(reason);
    e.totalSalesIqd = 1250000;
    e.invoiceCount = 84;
    e.closingCashIqd = 990000;
    return e;
}

TEST(AuditDetailView, AReopenedDayNotClosedAgainAndOneThatWas) {
    const AuditDetailView open = auditDetailView(reopen(QString()), kNow);
    EXPECT_EQ(open.title, QStringLiteral("إعادة فتح يوم"));
    EXPECT_EQ(open.tone, Tone::warn);
    EXPECT_EQ(open.icon, PosIcon::lock);
    // An empty reason leaves a dash in the box, so the heading above it never stands alone. The
    // stored date 2026-03-08 is turned round to 08/03/2026 in the row and shortened to 08/03 in
    // the link. No till row stands, as the event has no till.
    EXPECT_EQ(describe(open), (QStringList{
                                  "§ السبب كما كُتب",
                                  "box —",
                                  "—§ الحدث",
                                  "اليوم المُعاد فتحه = 08/03/2026 #",
                                  "أعاد فتحه = —",
                                  "وقت إعادة الفتح = 09:05 ص #.",
                                  "—§ بعد إعادة الفتح",
                                  "note[warn] اليوم ما زال مفتوحاً — لم يُغلق مجدداً بعد.",
                                  "—§ تقرير Z الذي أُبطل",
                                  "المبيعات = 1,250,000 د.ع #",
                                  "عدد الفواتير = 84 #",
                                  "النقد في الدرج = 990,000 د.ع #.",
                                  "link تقرير يوم 08/03 -> endOfDay",
                              }));

    auto closed = reopen(QStringLiteral("فاتورة نُسيت"));
    // Who closed the day again and when replace the warning that it is still open with a note in
    // the accent tone. The time lies on another day than kNow, so the note names that day as well.
    closed.reclosedBy = QStringLiteral("u2");
    closed.reclosedName = QStringLiteral("عمر");
    closed.reclosedAt = local(9, 21, 15);
    const QStringList lines = rowsOf(closed);
    EXPECT_EQ(lines[1], QStringLiteral("box فاتورة نُسيت"));
    // Index 7 is the note: the reason's heading and box are 0 and 1, the event's heading and three
    // rows 2 to 5, and the heading of the part after reopening 6.
    EXPECT_EQ(lines[7], QStringLiteral("note[accent] أُغلق اليوم مجدداً بيد عمر في 09/03 · 09:15 م، "
                                       "وصدر له تقرير Z جديد."));
}

}  // namespace
}  // namespace velora::audit_detail_view_test
