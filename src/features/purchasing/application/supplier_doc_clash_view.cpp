/*
 * Builds what the dialog shows when a supplier's invoice number has already been posted. of() maps
 * the state of the read onto loading, failed, none or shown, and makes one card for each posted
 * part. The button for a further part depends only on whether the read has delivered a value.
 */
#include "features/purchasing/application/supplier_doc_clash_view.h"

#include "domain/common/iqd.h"

namespace velora::supplier_doc_clash_view {

SupplierDocClashView of(const QString& supplierDocNo, const QString& supplierName,
                        const AsyncValue<QList<SupplierDocPart>>& parts) {
    SupplierDocClashView v;
    v.title =
        QStringLiteral("رقم القائمة ") + supplierDocNo.trimmed() + QStringLiteral(" مُدخل مسبقاً");
    if (!supplierName.isEmpty())
        v.subtitle = QStringLiteral("من ") + supplierName +
                     QStringLiteral(" — راجع ما أُدخل منها قبل المتابعة");
    const auto* read = parts.valueOrNull();
    // Without a value and without an error the read is still running, so the defaults stand:
    // loading, with the further part disabled.
    if (!read) {
        if (parts.hasError()) {
            v.parts = SupplierDocClashView::Parts::failed;
            v.partsText = QStringLiteral("تعذّر قراءة الفاتورة السابقة");
        }
        return v;
    }
    // Set before the empty check, so a finished read that found nothing also lets the person go
    // on.
    v.furtherEnabled = true;
    if (read->isEmpty()) {
        v.parts = SupplierDocClashView::Parts::none;
        v.partsText = QStringLiteral("لم تعد الفاتورة السابقة موجودة على هذا الجهاز");
        return v;
    }
    v.parts = SupplierDocClashView::Parts::shown;
    const bool several = read->size() > 1;
    for (const SupplierDocPart& part : *read) {
        SupplierDocClashCard card;
        card.docNo = part.docNo;
        if (several)
            card.partLabel = QStringLiteral("الجزء ") + QString::number(part.part);
        card.businessDate = part.businessDate;
        card.total = Iqd::withSymbol(part.totalIqd);
        for (const SupplierDocLine& line : part.lines) {
            // A missing and an empty unit name are treated alike: a quantity of 12 then reads "12
            // وحدة".
            const QString unit = line.unitName.value_or(QString());
            card.lines.append(
                {line.productName, Iqd::format(line.qty) + QLatin1Char(' ') +
                                       (unit.isEmpty() ? QStringLiteral("وحدة") : unit)});
        }
        v.cards.append(std::move(card));
    }
    return v;
}

QString warning() {
    return QStringLiteral(
        "إذا كانت هذه نفس القائمة فلا تُدخلها مرة ثانية — ستتضاعف الكميات في المخزن. إذا نسيت "
        "مادة منها، أدخلها كجزء جديد من نفس القائمة؛ الفاتورة الأولى لا تتغيّر.");
}

}  // namespace velora::supplier_doc_clash_view
