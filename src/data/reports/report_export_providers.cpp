/*
 * Builds the shared export repository from the database and the clock, watching both, so that it
 * follows the database currently open.
 */
#include "data/reports/report_export_providers.h"

#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<ReportExportRepository>> reportExportRepositoryProvider{
    QStringLiteral("reportExportRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ReportExportRepository>(ref.watch(databaseProvider),
                                                        *ref.watch(clockProvider));
    }};

}  // namespace velora
