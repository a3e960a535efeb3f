#pragma once

#include "data/documents/z_report.h"
#include "data/printing/print_doc.h"

namespace velora {

// The printed Z report: the shared header, who closed the day and when, then
// every section of the layout. Pure.
class ZReportDoc {
public:
    // Named "Z-" and the business date.
    static PrintDoc build(const ZReport& report);
};

}  // namespace velora
