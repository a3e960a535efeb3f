/*
 * Builds the Arabic one-line sentence for an audit event, along with the small text pieces it is
 * made of. auditSentence dispatches on the type of event to a sentence function, which puts the
 * fixed words, the names and the formatted numbers together. The caller's `money` function is
 * handed down to the sentences that show amounts, so one event can read differently on screen and
 * in a report. For overrides, overrideBody supplies the middle part between the label and the
 * people.
 */
#include "domain/audit/audit_sentence.h"

#include <QStringList>

#include <cmath>

namespace velora {

namespace {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const QString& auditSentenceDash() {
    static const QString dash = QStringLiteral(" — ");
    return dash;
}

QString withCurrency(const AuditMoney& money, std::int64_t amount) {
    return money(amount) + QLatin1Char(' ') + Iqd::symbol();
}

// Who asked and who approved, as the override and discount sentences end.
QString requestedAndApproved(const QString& who, const QString& approver) {
    return QStringLiteral("طلب ") + who + QStringLiteral(" وموافقة ") + approver;
}

// The details of an override, between its label and the names. Missing details are left out
// together with their separator, because the pieces are collected in `parts` and joined at the
// end.
QString overrideBody(const OverrideEvent& e, const AuditMoney& money) {
    const QString d = e.docNo ? QStringLiteral(" على ") + *e.docNo : QString();
    // The document phrase in two forms: `d` keeps its leading space to follow an amount directly,
    // `dTrimmed` drops it to stand as a part of its own. With a loss the document follows the
    // amount after a space; without one it comes after a dash.
    const QString dTrimmed = d.isEmpty() ? QString() : d.mid(1);
    QStringList parts;
    const auto addDocument = [&] {
        if (!dTrimmed.isEmpty())
            parts << dTrimmed;
    };
    switch (e.kind) {
        case SaleOverrideKind::belowCost:
            if (e.productName)
                parts << *e.productName;
            if (const auto loss = e.lossIqd())
                parts << QStringLiteral("خسارة ") + withCurrency(money, *loss) + d;
            else
                addDocument();
            return parts.join(auditSentenceDash());
        // Joined with a space rather than a dash, as the document continues the phrase. Both
        // figures are needed for the detailed wording; if either is absent, a general phrase takes
        // its place, so `parts` has an entry in both cases.
        case SaleOverrideKind::creditLimit: {
            const auto balance = e.balanceAfterIqd();
            const auto limit = e.limitIqd();
            if (balance && limit)
                parts << QStringLiteral("الدين ") + money(*balance) + QStringLiteral(" وحدّه ") +
                             money(*limit);
            else
                parts << QStringLiteral("تجاوز حد دين العميل");
            addDocument();
            return parts.join(QLatin1Char(' '));
        }
        case SaleOverrideKind::negativeStock: {
            if (e.productName)
                parts << *e.productName;
            const auto requested = e.requested();
            const auto available = e.available();
            // The quantities go through `money` for their digits but get no currency symbol. One
            // without the other is not shown.
            if (requested && available)
                parts << QStringLiteral("المطلوب ") + money(*requested) +
                             QStringLiteral(" والمتوفر ") + money(*available) + d;
            else
                addDocument();
            return parts.join(auditSentenceDash());
        }
        case SaleOverrideKind::expired:
            if (e.productName)
                parts << *e.productName;
            if (const auto batch = e.batchNumber())
                parts << QStringLiteral("دفعة ") + *batch;
            addDocument();
            return parts.join(auditSentenceDash());
    }
    return {};
}

QString loginSentence(const LoginEvent& e) {
    switch (e.kind) {
        case LoginKind::passwordSignIn:
            return QStringLiteral("دخول ") + e.who + QStringLiteral(" إلى النظام");
        case LoginKind::pinUnlock:
            return QStringLiteral("فتح القفل بـ PIN — ") + e.who;
        // A failed PIN has two wordings, depending on whether it was entered in an approval
        // window.
        case LoginKind::pinFailed:
            return (e.forApproval ? QStringLiteral("محاولة PIN فاشلة في نافذة موافقة باسم ")
                                  : QStringLiteral("محاولة PIN فاشلة باسم ")) +
                   e.who;
        case LoginKind::lock:
            return QStringLiteral("قفل الجهاز — ") + e.who;
        case LoginKind::signOut:
            return QStringLiteral("خروج ") + e.who + QStringLiteral(" من النظام");
    }
    return {};
}

QString refundSentence(const RefundEvent& e, const AuditMoney& money) {
    // A refund below the invoice total reads as a return from the invoice, anything else as its
    // cancellation. With a total of 10000, an amount of 3000 is a return and 10000 is a
    // cancellation.
    if (e.amountIqd < e.invoiceTotalIqd)
        return QStringLiteral("إرجاع ") + withCurrency(money, e.amountIqd) +
               QStringLiteral(" من الفاتورة ") + e.invoiceDocNo + auditSentenceDash() + e.who;
    return QStringLiteral("إلغاء الفاتورة ") + e.invoiceDocNo + QStringLiteral(" بقيمة ") +
           withCurrency(money, e.amountIqd) + auditSentenceDash() + e.who;
}

QString priceSentence(const PriceEvent& e, const AuditMoney& money) {
    // A strip price is called simply the price of the product; the other kinds put their label
    // first and join the product with a preposition.
    const QString which = e.field == PriceKind::strip
                              ? QStringLiteral("سعر ")
                              : price_kind::label(e.field) + QStringLiteral(" لـ");
    QString text = QStringLiteral("تعديل ") + which + e.product + QStringLiteral(" من ") +
                   priceOrDerived(e.oldPriceIqd, e.field, money) + QStringLiteral(" إلى ") +
                   priceOrDerived(e.newPriceIqd, e.field, money);
    // Without a percentage the brackets are left out as well.
    if (const auto percent = e.percent())
        text += QStringLiteral(" (") + signedPercent(*percent) + QLatin1Char(')');
    return text + auditSentenceDash() + e.who;
}

QString discountSentence(const DiscountEvent& e, const AuditMoney& money) {
    // signedPercent marks a positive value with a plus, which a discount does not show: 10 gives
    // "+10%" and becomes "10%".
    QString percent = signedPercent(e.percent());
    if (percent.startsWith(QLatin1Char('+')))
        percent.remove(0, 1);
    // Someone who approved their own discount is named once, as both requester and approver;
    // overrideSentence gives just the name in that case.
    const QString by = e.selfApproved() ? QStringLiteral("طلب وموافقة: ") + e.who
                                        : requestedAndApproved(e.who, e.approver);
    return QStringLiteral("خصم ") + percent + QStringLiteral(" (") +
           withCurrency(money, e.discountIqd) + QStringLiteral(") على ") + e.docNo +
           auditSentenceDash() + by;
}

QString overrideSentence(const OverrideEvent& e, const AuditMoney& money) {
    const QString by = e.selfApproved() ? e.who : requestedAndApproved(e.who, e.approver);
    return sale_override_kind::label(e.kind) + QStringLiteral(": ") + overrideBody(e, money) +
           auditSentenceDash() + by;
}

QString twoDigits(int value) {
    // Pads to two places with zeros, so 5 becomes "05"; a longer number is not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString auditSentence(const AuditEvent& event, const AuditMoney& money) {
    // std::visit needs a matching overload for each type AuditEvent can hold, so a new event type
    // does not compile until it has a sentence here. The visitor keeps a reference to `money`,
    // which is enough because it does not outlive the call.
    struct Visitor {
        const AuditMoney& money;
        QString operator()(const LoginEvent& e) const { return loginSentence(e); }
        QString operator()(const RefundEvent& e) const { return refundSentence(e, money); }
        QString operator()(const PriceEvent& e) const { return priceSentence(e, money); }
        QString operator()(const ReopenEvent& e) const {
            return QStringLiteral("إعادة فتح يوم ") + dayMonth(e.businessDate) +
                   auditSentenceDash() + e.who;
        }
        QString operator()(const DiscountEvent& e) const { return discountSentence(e, money); }
        QString operator()(const OverrideEvent& e) const { return overrideSentence(e, money); }
    };
    return std::visit(Visitor{money}, event);
}

QString signedPercent(double percent) {
    const bool whole = std::floor(percent) == percent;
    QString text =
        whole ? QString::number(static_cast<qint64>(percent)) : QString::number(percent, 'f', 1);
    // QString::number writes the minus itself, so just the plus has to be added; zero gets no
    // sign.
    if (percent > 0)
        text.prepend(QLatin1Char('+'));
    return text + QLatin1Char('%');
}

QString priceOrDerived(std::optional<std::int64_t> price, PriceKind kind, const AuditMoney& money) {
    // Tests whether a price is present, not its value: a price set to 0 is shown as 0, not as the
    // derived text.
    return price ? money(*price) : price_kind::derivedText(kind);
}

QString dayMonth(const QString& isoDate) {
    // Cuts by position, so the text must start as yyyy-MM-dd. Anything after the tenth character
    // is ignored, and a text that is too short gives empty parts around the slash.
    return isoDate.mid(8, 2) + QLatin1Char('/') + isoDate.mid(5, 2);
}

QString clock12(const QDateTime& instant) {
    const QTime time = instant.toLocalTime().time();
    const int hour = time.hour();
    // Hours 0 and 12 both have remainder 0 and show as 12; hour 13 shows as 1. The suffix below
    // uses the unreduced hour, which is what tells the two apart.
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return twoDigits(shown) + QLatin1Char(':') + twoDigits(time.minute()) + QLatin1Char(' ') +
           (hour < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

}  // namespace velora
