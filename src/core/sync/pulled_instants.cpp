/*
 * Matches exactly one table and column pair, stock_snapshots.as_of; other pairs yield false.
 */
#include "core/sync/pulled_instants.h"

namespace velora::sync {

bool isPulledInstantColumn(const QString& table, std::string_view column) {
    return table == QLatin1String("stock_snapshots") && column == "as_of";
}

}  // namespace velora::sync
