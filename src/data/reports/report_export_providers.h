#pragma once

#include "core/providers/provider.h"
#include "data/reports/report_export_repository.h"

#include <memory>

namespace velora {

// The export documents over the open database; kept for the life of the
// container, made again with the database.
extern const Provider<std::shared_ptr<ReportExportRepository>> reportExportRepositoryProvider;

}  // namespace velora
