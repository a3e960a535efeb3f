/*
 * Lays out a receipt as print blocks, top to bottom in the order they are appended: header, title,
 * document details, items, totals, tenders and a closing barcode. Optional parts are left out when
 * they are absent or zero. Whether the record is a return changes the title, the caption of the
 * total and the batch text.
 */
#include "data/documents/receipt_doc.h"

#include "data/documents/document_parts_p.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"

namespace velora {

using document_parts::pair;
using document_parts::text;

namespace {

// Reads batchNumber without a check, so it may be called only for a line that has one; build tests
// this first. Returns also show the expiry as month and year: 31 March 2026 prints as 03/2026.
QString batchText(const ReceiptLine& line, bool isReturn) {
    QString s = QStringLiteral("تشغيلة ") + displayBatchNumber(*line.batchNumber);
    if (isReturn && line.expiryDate) {
        s += QStringLiteral(" · انتهاء ") + line.expiryDate->toString(QStringLiteral("MM/yyyy"));
    }
    return s;
}

}  // namespace

PrintDoc ReceiptDoc::build(const ReceiptData& d) {
    // The block list starts with the pharmacy's header, and everything below is appended after it.
    PrintDoc doc{d.docNo, document_parts::header(d.pharmacyName, d.pharmacyAddress, d.pharmacyPhone,
                                                 d.licenseNo)};
    auto& b = doc.blocks;
    const bool isReturn = d.isReturn();
    b.emplace_back(text(isReturn ? QStringLiteral("إشعار إرجاع") : QStringLiteral("فاتورة بيع"),
                        PrintSize::strong, PrintAlign::center, true));
    if (d.isReprint) {
        b.emplace_back(text(QStringLiteral("نسخة مكرّرة"), PrintSize::fine, PrintAlign::center));
    }
    b.emplace_back(PrintRule{true});
    b.emplace_back(pair(QStringLiteral("رقم"), d.docNo, PrintSize::body, true));
    b.emplace_back(
        pair(QStringLiteral("التاريخ"), document_parts::stamp(d.occurredAt), PrintSize::body));
    b.emplace_back(pair(QStringLiteral("الكاشير"), d.cashierName, PrintSize::body));
    b.emplace_back(pair(QStringLiteral("الجهاز"), d.terminalCode, PrintSize::body));
    // An empty name is treated like a missing one, so the caption does not print with nothing
    // beside it.
    if (d.partyName && !d.partyName->isEmpty()) {
        b.emplace_back(pair(QStringLiteral("العميل"), *d.partyName, PrintSize::body));
    }
    if (d.parentDocNo) {
        b.emplace_back(pair(QStringLiteral("عن الفاتورة"), *d.parentDocNo, PrintSize::body, true));
    }
    b.emplace_back(PrintRule{false});
    for (const ReceiptLine& line : d.lines) {
        b.emplace_back(text(line.productName, PrintSize::body, PrintAlign::start, false, true));
        // The label shows whole units or pieces with their price, or a fraction of a unit without
        // one. The line total stands beside it in each case.
        b.emplace_back(
            pair(line.quantityLabel(), Iqd::grouped(line.lineTotalIqd), PrintSize::body));
        if (line.discountIqd != 0) {
            b.emplace_back(pair(QStringLiteral("خصم"),
                                QLatin1Char('-') + Iqd::grouped(line.discountIqd),
                                PrintSize::fine));
        }
        if (line.batchNumber) {
            b.emplace_back(text(batchText(line, isReturn), PrintSize::fine));
        }
    }
    b.emplace_back(PrintRule{false});
    // Counts lines as they stand in the record, after merging: two batches of one product joined
    // into a single line count once. The next row adds up units instead.
    b.emplace_back(
        pair(QStringLiteral("عدد الأصناف"), Iqd::grouped(d.lines.size()), PrintSize::fine));
    b.emplace_back(
        pair(QStringLiteral("عدد الوحدات"), Iqd::grouped(d.unitCount()), PrintSize::fine));
    b.emplace_back(pair(QStringLiteral("المجموع"), Iqd::grouped(d.subtotalIqd), PrintSize::body));
    if (d.discountIqd != 0) {
        b.emplace_back(pair(QStringLiteral("الخصم"), QLatin1Char('-') + Iqd::grouped(d.discountIqd),
                            PrintSize::body));
    }
    if (d.roundingIqd != 0) {
        // The sign is written by hand and the amount made positive, so 250 prints as +250 and -250
        // as -250, and the reader sees which way the total was moved.
        const QChar sign = d.roundingIqd > 0 ? QLatin1Char('+') : QLatin1Char('-');
        b.emplace_back(pair(QStringLiteral("التقريب"),
                            sign + Iqd::grouped(d.roundingIqd > 0 ? d.roundingIqd : -d.roundingIqd),
                            PrintSize::fine));
    }
    b.emplace_back(pair(isReturn ? QStringLiteral("المبلغ المرجَع") : QStringLiteral("الإجمالي"),
                        Iqd::withSymbolGrouped(d.totalIqd), PrintSize::strong, true));
    for (const ReceiptTender& t : d.tenders) {
        b.emplace_back(pair(t.label, Iqd::grouped(t.amountIqd), PrintSize::body));
    }
    // Left out when the receipt is fully paid. A total of 10,000 with 7,500 paid shows 2,500.
    if (d.totalIqd != d.paidIqd) {
        b.emplace_back(pair(QStringLiteral("المتبقّي"), Iqd::grouped(d.totalIqd - d.paidIqd),
                            PrintSize::body, true));
    }
    if (d.note && !d.note->isEmpty()) {
        b.emplace_back(PrintRule{false});
        b.emplace_back(text(*d.note, PrintSize::fine));
    }
    b.emplace_back(PrintRule{true});
    b.emplace_back(PrintGap{8});
    // Carries the same document number as the row near the top, with a gap on either side to keep
    // the bars apart from the rule and the text.
    b.emplace_back(PrintBarcode{d.docNo});
    b.emplace_back(PrintGap{8});
    b.emplace_back(text(QStringLiteral("شكراً لزيارتكم"), PrintSize::body, PrintAlign::center));
    b.emplace_back(text(QStringLiteral("يُرجى الاحتفاظ بالفاتورة للإرجاع أو الاستبدال"),
                        PrintSize::fine, PrintAlign::center));
    return doc;
}

}  // namespace velora
