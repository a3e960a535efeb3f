/*
 * Builds the paper version as one flat list of print blocks. The pharmacy header goes in first,
 * then the title and closing details, then whatever sections ZReportLayout::of returns, and last
 * the signature spaces and the closing notice. Blocks print in the order they are appended, and
 * the figures arrive already formatted, so nothing is calculated here.
 */
#include "data/documents/z_report_doc.h"

#include "data/documents/document_parts_p.h"
#include "data/documents/z_report_layout.h"

namespace velora {

using document_parts::pair;
using document_parts::text;

PrintDoc ZReportDoc::build(const ZReport& r) {
    PrintDoc doc{QStringLiteral("Z-") + r.businessDate,
                 document_parts::header(r.pharmacyName, r.address, r.phone, r.licenseNo)};
    // A reference, not a copy: each append below must land in the doc that is returned.
    auto& b = doc.blocks;
    b.emplace_back(
        text(QStringLiteral("تقرير إغلاق اليوم"), PrintSize::strong, PrintAlign::center, true));
    b.emplace_back(
        text(QStringLiteral("Z REPORT"), PrintSize::fine, PrintAlign::center, false, true));
    b.emplace_back(PrintRule{true});
    b.emplace_back(pair(QStringLiteral("تاريخ العمل"), r.businessDate, PrintSize::body, true));
    b.emplace_back(
        pair(QStringLiteral("وقت الإغلاق"), document_parts::stamp(r.closedAt), PrintSize::body));
    b.emplace_back(pair(QStringLiteral("أغلقها"), r.closedByName, PrintSize::body));
    b.emplace_back(pair(QStringLiteral("الجهاز"), r.terminalCode, PrintSize::body));
    if (r.firstDocNo) {
        b.emplace_back(pair(QStringLiteral("من"), *r.firstDocNo, PrintSize::body));
    }
    if (r.lastDocNo) {
        b.emplace_back(pair(QStringLiteral("إلى"), *r.lastDocNo, PrintSize::body));
    }
    for (const ZSection& section : ZReportLayout::of(r)) {
        b.emplace_back(PrintRule{false});
        b.emplace_back(text(section.title, PrintSize::strong, PrintAlign::start, true));
        for (const ZLine& line : section.lines) {
            // Emphasis is tested first, so a line with both flags, such as a cash shortage, prints
            // large and bold, while a line with only the warning flag stays at body size and turns
            // bold.
            b.emplace_back(line.emphasis
                               ? pair(line.label, line.value, PrintSize::strong, true)
                               : pair(line.label, line.value, PrintSize::body, line.warning));
        }
    }
    b.emplace_back(PrintRule{true});
    b.emplace_back(PrintGap{16});
    b.emplace_back(PrintSignature{QStringLiteral("التوقيع")});
    b.emplace_back(PrintGap{20});
    b.emplace_back(PrintSignature{QStringLiteral("المراجعة")});
    b.emplace_back(PrintGap{12});
    b.emplace_back(
        text(QStringLiteral("لا يمكن تعديل هذا اليوم"), PrintSize::fine, PrintAlign::center));
    return doc;
}

}  // namespace velora
