/*
 * Builds a fixed sample document of text, pair, rule and barcode blocks, in which only the printed
 * time changes between calls.
 */
#include "data/printing/printer_test_page.h"

namespace velora {

PrintDoc printerTestPage(const QTime& builtAt) {
    PrintDoc doc;
    doc.name = QStringLiteral("printer-test");
    // The last two flags of a PrintText are bold and ltr: only the title is bold, and only the
    // Latin line forces its direction. Gaps and signatures are not part of the page.
    doc.blocks = {
        PrintText{QStringLiteral("اختبار الطابعة"), PrintAlign::center, PrintSize::title, true,
                  false},
        PrintRule{true},
        PrintText{QStringLiteral("نص عربي متصل — صيدلية النور"), PrintAlign::start, PrintSize::body,
                  false, false},
        PrintText{QStringLiteral("Latin text — Zaromax 500mg Tab"), PrintAlign::start,
                  PrintSize::body, false, true},
        PrintPair{QStringLiteral("مبلغ"), QStringLiteral("1,234,500"), PrintSize::body, true},
        PrintPair{QStringLiteral("تشغيلة"), QStringLiteral("B-2231-A"), PrintSize::body, false},
        PrintRule{false},
        PrintBarcode{QStringLiteral("TEST-0001")},
        PrintText{builtAt.toString(QStringLiteral("HH:mm")), PrintAlign::center, PrintSize::fine,
                  false, false},
    };
    return doc;
}

}  // namespace velora
