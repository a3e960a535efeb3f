#pragma once

#include <QStringList>

#include "data/documents/z_report.h"

namespace velora {

// The Z report as plain text lines for a fixed-width preview (32 characters
// for 58 mm paper, 48 for 80 mm). Lengths count Unicode code points.
class ZReportText {
public:
    // Every line at most `width` code points, except section titles, which
    // are kept whole. The caller joins the lines with line breaks.
    static QStringList render(const ZReport& report, int width);
};

}  // namespace velora
