#pragma once

#include "domain/reports/report_kind.h"
#include "domain/reports/sales_records.h"

#include <QString>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The report export dialog: format, period (or the note of the date a
// present-state report describes), detail level and, for best sellers, the
// ranking metric; "تصدير" writes the file, closes the dialog and announces
// the result in the window's snack bar. Closed while the export runs, the
// file is still written and nothing is announced. Returns the dialog's route.
OverlayRoute* showReportExportDialog(QWidget* context, ProviderContainer& container,
                                     ReportKind kind, const QString& title,
                                     BestsellerMetric metric = BestsellerMetric::units);

}  // namespace velora
