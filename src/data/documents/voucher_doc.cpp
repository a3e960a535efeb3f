/*
 * Turns one voucher's data into a list of print blocks, appended from the title down to the
 * closing note. Receipts and payments share a single layout, and one flag picks the wording that
 * differs. Amounts and balances are only formatted here, never calculated or checked against each
 * other, so the caller must supply figures that agree.
 */
#include "data/documents/voucher_doc.h"

#include "data/documents/document_parts_p.h"
#include "domain/common/iqd.h"

namespace velora {

using document_parts::pair;
using document_parts::text;

PrintDoc VoucherDoc::build(const VoucherData& d) {
    PrintDoc doc{d.docNo, document_parts::header(d.pharmacyName, d.pharmacyAddress, d.pharmacyPhone,
                                                 d.licenseNo)};
    // A reference, so that each append below lands in the returned document; a copy would lose
    // them.
    auto& b = doc.blocks;
    b.emplace_back(text(d.isReceipt ? QStringLiteral("وصل قبض") : QStringLiteral("وصل دفع"),
                        PrintSize::strong, PrintAlign::center, true));
    b.emplace_back(text(d.docNo, PrintSize::body, PrintAlign::center, true, true));
    b.emplace_back(text(QStringLiteral("نسخة مكرّرة"), PrintSize::fine, PrintAlign::center));
    b.emplace_back(PrintRule{true});
    // Must follow the same flag as the title, or the paper would name the wrong direction of
    // payment.
    b.emplace_back(pair(d.isReceipt ? QStringLiteral("استلمنا من") : QStringLiteral("دفعنا إلى"),
                        d.partyName, PrintSize::body, true));
    b.emplace_back(
        pair(QStringLiteral("التاريخ"), document_parts::stamp(d.occurredAt), PrintSize::body));
    b.emplace_back(pair(QStringLiteral("المستلم"), d.cashierName, PrintSize::body));
    b.emplace_back(pair(QStringLiteral("الجهاز"), d.terminalCode, PrintSize::body));
    b.emplace_back(PrintRule{false});
    b.emplace_back(text(QStringLiteral("المبلغ"), PrintSize::fine, PrintAlign::center));
    // Grouped without a symbol because the next text line spells out the currency.
    b.emplace_back(text(Iqd::grouped(d.amountIqd), PrintSize::strong, PrintAlign::center, true));
    b.emplace_back(text(QStringLiteral("دينار عراقي"), PrintSize::fine, PrintAlign::center));
    b.emplace_back(PrintRule{false});
    // Both balances come straight from the data; neither is derived from the amount.
    b.emplace_back(
        pair(QStringLiteral("الرصيد قبل"), Iqd::grouped(d.balanceBeforeIqd), PrintSize::fine));
    b.emplace_back(pair(QStringLiteral("الرصيد بعد الوصل"),
                        Iqd::withSymbolGrouped(d.balanceAfterIqd), PrintSize::body, true));
    b.emplace_back(PrintRule{true});
    b.emplace_back(PrintGap{8});
    // Encodes the same number that is printed under the title, so the two must stay in step.
    b.emplace_back(PrintBarcode{d.docNo});
    b.emplace_back(PrintGap{10});
    b.emplace_back(PrintSignature{QStringLiteral("توقيع المستلِم")});
    b.emplace_back(PrintGap{8});
    b.emplace_back(text(QStringLiteral("هذا الوصل سند قبض نقدي — يُحفظ للمراجعة"), PrintSize::fine,
                        PrintAlign::center));
    return doc;
}

}  // namespace velora
