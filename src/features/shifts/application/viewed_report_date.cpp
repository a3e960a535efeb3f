/*
 * Defines the app-wide holder of the picked report date, which starts with none picked.
 */
#include "features/shifts/application/viewed_report_date.h"

namespace velora {

const StateHolderProvider<ViewedReportDate> viewedReportDateProvider{
    QStringLiteral("viewedReportDateProvider"),
    [](Ref&) { return std::make_unique<ViewedReportDate>(); }};

}  // namespace velora
