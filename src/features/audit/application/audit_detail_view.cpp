/*
 * Turns one audit event into the plain data of its detail pane: a header and an ordered list of
 * parts. auditDetailView fills the header, then visits the event so that the body function for its
 * exact type appends parts to one shared Body. Body's take() must run last, because whether a row
 * closes its group depends on the part that follows it. Nothing here draws or reads the clock;
 * `now` comes from the caller and only decides how times are worded. The icon and time helpers at
 * the top serve the list of events as well.
 */
#include "features/audit/application/audit_detail_view.h"

#include "domain/audit/audit_sentence.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "kit/text/figure_text.h"

#include <cstdlib>

namespace velora {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added. The return after it answers for a value that no case names.
PosIcon auditTypeIcon(AuditType type) {
    switch (type) {
        case AuditType::reopen:
            return PosIcon::lock;
        case AuditType::price:
            return PosIcon::tag;
        case AuditType::refund:
            return PosIcon::receipt;
        case AuditType::login:
            return PosIcon::user;
        case AuditType::discount:
            return PosIcon::percent;
        case AuditType::override:
            return PosIcon::alert;
    }
    return PosIcon::user;
}

// The failed PIN is tested first: it is a login event, and by its type alone it would get the
// ordinary user icon.
PosIcon auditEventIcon(const AuditEvent& event) {
    return audit_event::isFailedPin(event) ? PosIcon::lock
                                           : auditTypeIcon(audit_event::type(event));
}

// Both instants are turned to local time before their dates are compared. It is the date that
// counts, not the time passed: an event at 23:50 seen at 00:10 gets its day in front, though it is
// only twenty minutes old.
QString auditWhen(const QDateTime& at, const QDateTime& now) {
    const QString day = at.toLocalTime().date().toString(Qt::ISODate);
    if (day == now.toLocalTime().date().toString(Qt::ISODate))
        return clock12(at);
    return dayMonth(day) + QStringLiteral(" · ") + clock12(at);
}

namespace {

const QString kDevice = QStringLiteral("الجهاز");
const QString kTime = QStringLiteral("الوقت");
const QString kSelfApproved = QStringLiteral("بنفسه — دون شخص ثانٍ");
const QString kManager = QStringLiteral("المسؤول");

// Collects the body's parts: a section that opens the body stands without a
// rule, and a row followed by anything but a row (or by nothing) closes its
// group.
class Body {
public:
    explicit Body(const QDateTime& now) : m_now(now) {}

    void section(const QString& title) {
        // `first` is true only while nothing has been added. A body that opens with a note or with
        // the two people therefore gives even its first section a rule above.
        m_parts.push_back(AuditPaneSection{title, m_parts.empty()});
    }
    void row(const QString& label, const QString& value, bool figures = false, bool ltr = false,
             std::optional<Tone> tone = std::nullopt) {
        // `last` stays false here and is settled in take(), since the part that will follow is not
        // known yet.
        m_parts.push_back(AuditPaneRow{label, value, figures, ltr, tone, false});
    }
    void figures(const QString& label, const QString& value) { row(label, value, true); }
    void device(const AuditEventBase& base) {
        // The device row is kept when the event has no till, and says that the device is unknown.
        row(kDevice, base.till.value_or(QStringLiteral("غير معروف")));
    }
    void time(const QDateTime& at) { figures(kTime, when(at)); }
    void link(PosIcon icon, const QString& text, Destination to) {
        m_parts.push_back(AuditPaneLink{icon, text, to});
    }
    void add(AuditPanePart part) { m_parts.push_back(std::move(part)); }
    QString when(const QDateTime& at) const { return auditWhen(at, m_now); }

    // Marks the closing row of each group, then hands the parts over. For section, row, row, link
    // the second row is marked, because a link follows it. The size test must come first: it
    // covers a row at the very end and keeps i + 1 from being read past the vector. Call it once,
    // when the body is complete.
    std::vector<AuditPanePart> take() {
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            if (auto* r = std::get_if<AuditPaneRow>(&m_parts[i]))
                r->last = i + 1 == m_parts.size() ||
                          !std::holds_alternative<AuditPaneRow>(m_parts[i + 1]);
        }
        // m_parts is a member, so a plain return would copy it; the move leaves the Body without
        // its parts.
        return std::move(m_parts);
    }

private:
    QDateTime m_now;
    std::vector<AuditPanePart> m_parts;
};

// Removes the first plus wherever it stands, not only at the front, so it also works when other
// characters come before the sign. A text without a plus comes back unchanged.
QString withoutFirstPlus(QString text) {
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        text.remove(plus, 1);
    return text;
}

// An amount of money: its figure left to right, " د.ع" after it.
QString auditMoney(std::int64_t amount) {
    return figureText(amount, {.currency = true});
}

// A signed figure or a percentage kept left to right inside the Arabic line,
// so that its sign stays in front of it.
QString figure(const QString& text) {
    return isolate(text, {.leftToRight = true});
}

QString invoiceLink(const QString& docNo) {
    return QStringLiteral("فتح الفاتورة ") + docNo;
}

// Only a failed PIN puts an explaining note above the section, with a longer wording when the PIN
// was entered to approve a sale. The other login kinds open with the section itself.
void loginBody(Body& body, const LoginEvent& e) {
    if (e.kind == LoginKind::pinFailed) {
        const QString text =
            e.forApproval ? QStringLiteral("أُدخل PIN خاطئ لحساب ") + e.who +
                                QStringLiteral(" في نافذة موافقة على البيع. لا يُسجَّل الرقم المُدخل.")
                          : QStringLiteral("أُدخل PIN خاطئ لحساب ") + e.who +
                                QStringLiteral(". لا يُسجَّل الرقم المُدخل.");
        body.add(AuditPaneNote{text, Tone::danger, PosIcon::lock});
    }
    body.section(QStringLiteral("الحدث"));
    body.row(QStringLiteral("الطريقة"), login_kind::label(e.kind));
    body.row(QStringLiteral("الحساب"), e.who);
    body.device(e);
    // The attempt number and the lock time are optional, and each row is left out when its value
    // is missing. The lock time is shown as a clock time alone, without a day.
    if (e.attempt)
        body.figures(QStringLiteral("المحاولة المتتالية"), Iqd::format(*e.attempt));
    if (e.lockedUntil)
        body.figures(QStringLiteral("أُقفل الاسم حتى"), clock12(*e.lockedUntil));
    body.time(e.at);
}

// Adds the figures that show why this kind of sale needed an override. The values are tested one
// by one and a missing one drops only its own row, so older or thinner events still give a usable
// pane.
void overrideKindRows(Body& body, const OverrideEvent& e) {
    switch (e.kind) {
        case SaleOverrideKind::belowCost:
            // The cost row shows a product, so it needs both factors: a unit cost of 1,000 and a
            // quantity of 3 are shown as 3,000.
            if (e.unitCostIqd() && e.qty())
                body.figures(QStringLiteral("كلفة الشراء"),
                             auditMoney(*e.unitCostIqd() * *e.qty()));
            if (e.netIqd())
                body.figures(QStringLiteral("صافي البيع"), auditMoney(*e.netIqd()));
            // The loss comes from the event's own lossIqd() and is not subtracted from the two
            // rows above, so it can appear even when one of those is missing.
            if (e.lossIqd())
                body.row(QStringLiteral("الخسارة"), auditMoney(*e.lossIqd()), true, false,
                         Tone::danger);
            break;
        case SaleOverrideKind::creditLimit:
            if (e.balanceAfterIqd())
                body.row(QStringLiteral("دين العميل بعد البيع"), auditMoney(*e.balanceAfterIqd()),
                         true, false, Tone::danger);
            if (e.limitIqd())
                body.figures(QStringLiteral("حد الدين"), auditMoney(*e.limitIqd()));
            break;
        case SaleOverrideKind::negativeStock:
            if (e.requested())
                body.figures(QStringLiteral("المطلوب"), Iqd::format(*e.requested()));
            if (e.available())
                body.figures(QStringLiteral("المتوفر في المخزون"), Iqd::format(*e.available()));
            break;
        case SaleOverrideKind::expired:
            // The second `true` asks for left to right as well as figures, which the amounts in
            // this switch do not need because auditMoney already takes care of their direction.
            if (e.batchNumber())
                body.row(QStringLiteral("الدفعة"), *e.batchNumber(), true, true);
            if (e.blockedQty())
                body.figures(QStringLiteral("الكمية المصروفة"), Iqd::format(*e.blockedQty()));
            break;
    }
}

void overrideBody(Body& body, const OverrideEvent& e) {
    // Only the approver's card carries an accent, so it alone is tinted. Its sub-line changes when
    // the seller approved the override without a second person.
    body.add(AuditPanePeople{
        {QStringLiteral("البائع"), e.who, QStringLiteral("على هذا الجهاز"), std::nullopt},
        {QStringLiteral("التجاوز بيد"), e.approver, e.selfApproved() ? kSelfApproved : kManager,
         AuditType::override}});
    body.section(sale_override_kind::label(e.kind));
    if (e.productName)
        body.row(QStringLiteral("المادة"), *e.productName, true, true);
    overrideKindRows(body, e);
    if (e.docNo)
        body.figures(QStringLiteral("الفاتورة"), *e.docNo);
    body.time(e.at);
    body.device(e);
    // The document number is tested a second time because the link has to close the body, after
    // the time and the device, while its row stands among the facts above.
    if (e.docNo)
        body.link(PosIcon::receipt, invoiceLink(*e.docNo), Destination::receipts);
}

void discountBody(Body& body, const DiscountEvent& e) {
    body.add(AuditPanePeople{
        {QStringLiteral("طلب الخصم"), e.who, QStringLiteral("الكاشير"), std::nullopt},
        {QStringLiteral("وافق عليه"), e.approver, e.selfApproved() ? kSelfApproved : kManager,
         AuditType::discount}});
    body.section(QStringLiteral("إجمالي الفاتورة"));
    // The value after the discount is worked out here: a subtotal of 20,000 with a discount of
    // 1,500 gives 20,000 before and 18,500 after.
    body.add(AuditPaneBeforeAfter{Iqd::format(e.subtotalIqd),
                                  Iqd::format(e.subtotalIqd - e.discountIqd),
                                  QStringLiteral("قبل الخصم"), QStringLiteral("بعد الخصم")});
    // The label already says that this is a discount, so a plus sign on the percentage would
    // mislead and is taken off before the figure is isolated.
    body.figures(QStringLiteral("الخصم"), auditMoney(e.discountIqd) + QStringLiteral(" · ") +
                                              figure(withoutFirstPlus(signedPercent(e.percent()))));
    body.figures(QStringLiteral("الفاتورة"), e.docNo);
    body.time(e.at);
    body.device(e);
    body.link(PosIcon::receipt, invoiceLink(e.docNo), Destination::receipts);
}

void refundBody(Body& body, const RefundEvent& e) {
    // An amount below the invoice total is a partial return; an equal or larger one reads as a
    // cancelled invoice. With a total of 10,000, returning 4,000 is partial and returning 10,000
    // cancels. titleOf makes the same comparison, so the two must change together or the title
    // will contradict the body.
    const bool partial = e.amountIqd < e.invoiceTotalIqd;
    body.add(AuditPanePeople{
        {QStringLiteral("سجّل الفاتورة"), e.cashier, body.when(e.soldAt), std::nullopt},
        {partial ? QStringLiteral("أرجع منها") : QStringLiteral("ألغاها"), e.who, body.when(e.at),
         AuditType::refund}});
    body.section(QStringLiteral("الفاتورة الأصلية"));
    body.figures(QStringLiteral("الرقم"), e.invoiceDocNo);
    body.figures(QStringLiteral("الإجمالي"), auditMoney(e.invoiceTotalIqd));
    body.figures(partial ? QStringLiteral("المُرجَع") : QStringLiteral("أُعيد كاملاً"),
                 auditMoney(e.amountIqd));
    body.figures(QStringLiteral("مستند الإرجاع"), e.returnDocNo);
    body.device(e);
    // A written reason gets a section of its own. Without one a muted line says so, with no title
    // above it.
    if (e.note) {
        body.section(QStringLiteral("السبب"));
        body.add(AuditPaneText{*e.note, false});
    } else {
        body.add(AuditPaneText{QStringLiteral("لم يُكتب سبب للإرجاع."), true});
    }
    body.link(PosIcon::receipt, invoiceLink(e.invoiceDocNo), Destination::receipts);
}

void priceBody(Body& body, const PriceEvent& e) {
    body.section(price_kind::label(e.field));
    body.add(AuditPaneBeforeAfter{priceOrDerived(e.oldPriceIqd, e.field),
                                  priceOrDerived(e.newPriceIqd, e.field), QStringLiteral("قبل"),
                                  QStringLiteral("بعد")});
    // A difference needs both prices; when either is missing the change is a dash. From 1,000 to
    // 1,250 the row shows +250 in the warn tone, and from 1,000 to 900 it shows -100 in the ok
    // tone. The tone follows the prices themselves, not the percentage.
    if (e.oldPriceIqd && e.newPriceIqd) {
        const bool rise = *e.newPriceIqd > *e.oldPriceIqd;
        QString change =
            figureText(*e.newPriceIqd - *e.oldPriceIqd, {.plus = true, .currency = true});
        // The percentage is optional on its own, so the row may hold the amount alone.
        if (const auto percent = e.percent())
            change += QStringLiteral(" · ") + figure(signedPercent(*percent));
        body.row(QStringLiteral("التغيير"), change, true, false, rise ? Tone::warn : Tone::ok);
    } else {
        body.figures(QStringLiteral("التغيير"), QStringLiteral("—"));
    }
    body.section(QStringLiteral("الحدث"));
    body.row(QStringLiteral("المادة"), e.product, true, true);
    body.row(QStringLiteral("عدّله"), e.who);
    body.time(e.at);
    if (e.purchaseDocNo)
        body.figures(QStringLiteral("مع قائمة الشراء"), *e.purchaseDocNo);
    body.device(e);
    body.link(PosIcon::box, QStringLiteral("المواد"), Destination::materials);
}

void reopenBody(Body& body, const ReopenEvent& e) {
    body.section(QStringLiteral("السبب كما كُتب"));
    // An empty reason becomes a dash, so that the panel is never blank.
    body.add(AuditPaneBox{e.reason.isEmpty() ? QStringLiteral("—") : e.reason});
    body.section(QStringLiteral("الحدث"));
    // businessDate is a text that begins with the year: dayMonth gives the day and month, and the
    // first four characters are put after them.
    body.figures(QStringLiteral("اليوم المُعاد فتحه"),
                 dayMonth(e.businessDate) + QLatin1Char('/') + e.businessDate.left(4));
    body.row(QStringLiteral("أعاد فتحه"), e.who);
    body.figures(QStringLiteral("وقت إعادة الفتح"), body.when(e.at));
    body.section(QStringLiteral("بعد إعادة الفتح"));
    // reclosedAt alone decides between the two notes. A day closed again by someone whose name is
    // missing still gets the second note, with a dash for the name.
    if (!e.reclosedAt) {
        body.add(AuditPaneNote{QStringLiteral("اليوم ما زال مفتوحاً — لم يُغلق مجدداً بعد."),
                               Tone::warn, PosIcon::alert});
    } else {
        body.add(AuditPaneNote{QStringLiteral("أُغلق اليوم مجدداً بيد ") +
                                   e.reclosedName.value_or(QStringLiteral("—")) +
                                   QStringLiteral(" في ") + body.when(*e.reclosedAt) +
                                   QStringLiteral("، وصدر له تقرير Z جديد."),
                               Tone::accent, PosIcon::check});
    }
    body.section(QStringLiteral("تقرير Z الذي أُبطل"));
    body.figures(QStringLiteral("المبيعات"), auditMoney(e.totalSalesIqd));
    body.figures(QStringLiteral("عدد الفواتير"), Iqd::format(e.invoiceCount));
    body.figures(QStringLiteral("النقد في الدرج"), auditMoney(e.closingCashIqd));
    body.link(PosIcon::lock, QStringLiteral("تقرير يوم ") + dayMonth(e.businessDate),
              Destination::endOfDay);
}

// Logins, overrides and refunds get a title more exact than their type's label; the other types
// fall through to that label.
QString titleOf(const AuditEvent& event) {
    if (const auto* e = std::get_if<LoginEvent>(&event))
        return login_kind::label(e->kind);
    if (const auto* e = std::get_if<OverrideEvent>(&event))
        return sale_override_kind::label(e->kind);
    if (const auto* e = std::get_if<RefundEvent>(&event))
        return e->amountIqd < e->invoiceTotalIqd ? QStringLiteral("إرجاع من فاتورة")
                                                 : QStringLiteral("إلغاء فاتورة");
    return audit_type::label(audit_event::type(event));
}

// Discounts and prices leave the switch by break and share the accent tone at the end. The failed
// PIN is singled out here just as it is for the icon.
Tone toneOf(const AuditEvent& event) {
    switch (audit_event::type(event)) {
        case AuditType::override:
        case AuditType::reopen:
            return Tone::warn;
        case AuditType::refund:
            return Tone::danger;
        case AuditType::login:
            return audit_event::isFailedPin(event) ? Tone::danger : Tone::accent;
        case AuditType::discount:
        case AuditType::price:
            break;
    }
    return Tone::accent;
}

}  // namespace

AuditDetailView auditDetailView(const AuditEvent& event, const QDateTime& now) {
    const AuditEventBase& base = audit_event::base(event);
    AuditDetailView view;
    view.title = titleOf(event);
    view.icon = auditEventIcon(event);
    view.tone = toneOf(event);
    // The subtitle names the day even for an event of today, unlike the times in the body, which
    // go through auditWhen.
    view.subtitle = base.who + QStringLiteral(" · ") + dayMonth(base.day()) +
                    QStringLiteral(" · ") + clock12(base.at);
    Body body(now);
    // The branch is chosen at compile time from the event's exact type. The last else takes
    // whatever is not named above it, so a type added to the variant would be passed to reopenBody
    // and fail to compile unless it converts to ReopenEvent; give it a branch of its own.
    std::visit(
        [&body](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LoginEvent>)
                loginBody(body, e);
            else if constexpr (std::is_same_v<E, OverrideEvent>)
                overrideBody(body, e);
            else if constexpr (std::is_same_v<E, DiscountEvent>)
                discountBody(body, e);
            else if constexpr (std::is_same_v<E, RefundEvent>)
                refundBody(body, e);
            else if constexpr (std::is_same_v<E, PriceEvent>)
                priceBody(body, e);
            else
                reopenBody(body, e);
        },
        event);
    view.parts = body.take();
    return view;
}

}  // namespace velora
