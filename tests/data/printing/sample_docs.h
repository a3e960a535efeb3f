/*
 * Builds a complete sale receipt as a PrintDoc for tests that need a realistic document. Blocks
 * are appended in printing order: heading, invoice details, product lines, total, then barcode,
 * signature and closing words. The text mixes Arabic and Latin letters and both kinds of digits,
 * and the number of product lines sets the length.
 */
#pragma once

#include <QString>

#include "data/printing/print_doc.h"

namespace velora::testing {

// A sale receipt of `lines` Arabic product lines, as the counter prints one.
inline PrintDoc arabicReceipt(int lines) {
    PrintDoc doc;
    doc.name = QStringLiteral("INV-T1-000123");
    doc.blocks.push_back(PrintText{QStringLiteral("صيدلية النور"), PrintAlign::center,
                                   PrintSize::title, true, false});
    doc.blocks.push_back(PrintText{QStringLiteral("بغداد — شارع فلسطين · ٠٧٧٠١٢٣٤٥٦٧"),
                                   PrintAlign::center, PrintSize::fine, false, false});
    doc.blocks.push_back(PrintRule{true});
    doc.blocks.push_back(PrintPair{QStringLiteral("رقم الفاتورة"), QStringLiteral("INV-T1-000123"),
                                   PrintSize::body, false});
    doc.blocks.push_back(PrintPair{QStringLiteral("التاريخ"), QStringLiteral("2026-12-15 09:05"),
                                   PrintSize::body, false});
    doc.blocks.push_back(PrintRule{false});
    const QString names[] = {
        QStringLiteral("باراسيتامول ٥٠٠ ملغ أقراص"), QStringLiteral("أموكسيسيلين ٢٥٠ ملغ كبسول"),
        QStringLiteral("شراب السعال للأطفال"), QStringLiteral("Zaromax 500mg Tab"),
        QStringLiteral("فيتامين د ١٠٠٠ وحدة")};
    // Quantities run through 1, 2, 3 and names through the five above, so the output is the same
    // on each run. Line i = 4 has quantity 4 % 3 + 1 = 2, the fifth name and the price 2 * 1250 =
    // 2500. With zero lines the loop adds nothing.
    for (int i = 0; i < lines; ++i) {
        doc.blocks.push_back(PrintPair{QStringLiteral("%1 × %2").arg(i % 3 + 1).arg(names[i % 5]),
                                       QStringLiteral("%1").arg((i % 3 + 1) * 1250),
                                       PrintSize::body, false});
    }
    doc.blocks.push_back(PrintRule{true});
    // The total is a fixed text and does not follow from the lines, so it stays the same for any
    // count.
    doc.blocks.push_back(
        PrintPair{QStringLiteral("الإجمالي"), QStringLiteral("98,750"), PrintSize::strong, true});
    doc.blocks.push_back(PrintGap{12});
    doc.blocks.push_back(PrintBarcode{QStringLiteral("INV-T1-000123")});
    doc.blocks.push_back(PrintSignature{QStringLiteral("توقيع المستلم")});
    doc.blocks.push_back(PrintText{QStringLiteral("شكراً لزيارتكم"), PrintAlign::center,
                                   PrintSize::body, true, false});
    return doc;
}

}  // namespace velora::testing
