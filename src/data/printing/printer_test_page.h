#pragma once

#include <QTime>

#include "data/printing/print_doc.h"

namespace velora {

// The printer test page ("printer-test"): joined Arabic, Latin, figures, both
// rules, a barcode, and the time it was built on a 24-hour clock.
PrintDoc printerTestPage(const QTime& builtAt);

}  // namespace velora
