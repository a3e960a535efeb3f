#include "features/parties/application/voucher_edit_view.h"

#include "domain/common/iqd.h"

namespace velora::voucher_edit {

VoucherEditInput start(const Voucher& voucher) {
    VoucherEditInput in;
    in.extNo = voucher.extNo.value_or(QString());
    in.note = voucher.note.value_or(QString());
    return in;
}

QString partyName(const Voucher& voucher) {
    return voucher.partyName.isEmpty() ? QStringLiteral("الحساب") : voucher.partyName;
}

bool changes(const Voucher& voucher, const VoucherEditInput& in) {
    if (in.note.trimmed() != voucher.note.value_or(QString()).trimmed())
        return true;
    return voucher.direction == VoucherDirection::payment &&
           in.extNo.trimmed() != voucher.extNo.value_or(QString()).trimmed();
}

bool reasonReady(const QString& reason) {
    return reason.trimmed().size() >= 3;
}

QList<VoidEffect> effects(const Voucher& voucher, const QString& businessDate) {
    const bool receipt = voucher.direction == VoucherDirection::receipt;
    const QString amount = voidFigure(Iqd::format(voucher.amountIqd));
    const QString party = voidEscaped(partyName(voucher));
    QList<VoidEffect> rows;
    rows.append({PosIcon::users, QStringLiteral("يعود ") + amount +
                                     (receipt ? QStringLiteral(" د.ع ديناً على ")
                                              : QStringLiteral(" د.ع مستحقاً لـ ")) +
                                     party + QStringLiteral(".")});
    if (voucher.businessDate == businessDate) {
        rows.append({PosIcon::wallet, (receipt ? QStringLiteral("يخرج") : QStringLiteral("يدخل")) +
                                          QStringLiteral(" المبلغ من الصندوق في جلسة اليوم.")});
    } else {
        rows.append({PosIcon::wallet,
                     QStringLiteral("الوصل من يوم مختوم (") + voidEscaped(voucher.businessDate) +
                         QStringLiteral("). لا يُعدَّل صندوق ذلك اليوم، ويُسجَّل العكس في "
                                        "الجلسة الحالية.")});
    }
    rows.append({PosIcon::receipt, QStringLiteral("يبقى الوصل في السجل بختم «ملغى» مع السبب "
                                                  "واسمك والوقت. لا يمكن التراجع.")});
    return rows;
}

VoucherEditView of(const Voucher& voucher, const QString& businessDate, bool voidMode,
                   const VoucherEditInput& in) {
    VoucherEditView v;
    v.subtitle = voucher.docNo + QStringLiteral(" · ") + partyName(voucher);
    v.busy = in.busy;
    v.backEnabled = !in.busy;
    v.error = in.error;
    v.danger = voidMode;
    if (voidMode) {
        v.title = QStringLiteral("إلغاء الوصل");
        v.actionLabel = QStringLiteral("تأكيد الإلغاء");
        v.actionEnabled = !in.busy && reasonReady(in.reason);
        v.effects = effects(voucher, businessDate);
    } else {
        v.title = QStringLiteral("تعديل الوصل");
        v.actionLabel = QStringLiteral("حفظ التعديلات");
        v.actionEnabled = !in.busy && changes(voucher, in);
        v.extShown = voucher.direction == VoucherDirection::payment;
    }
    return v;
}

QString savedText(int count, const QString& docNo) {
    return QStringLiteral("تم حفظ ") + QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? QStringLiteral("تعديل") : QStringLiteral("تعديلات")) +
           QStringLiteral(" على ") + docNo;
}

QString voidedText(const Voucher& voucher) {
    return QStringLiteral("أُلغي ") + voucher.docNo + QStringLiteral(" — عُكس ") +
           Iqd::format(voucher.amountIqd) + QStringLiteral(" د.ع على ") + voucher.partyName;
}

}  // namespace velora::voucher_edit
