/*
 * Reads one stored rail list by its key, using the SQL and value decoding of the display scale
 * repository. A found row is normalised before it is returned; only a missing row gives the
 * default rail.
 */
#include "data/repositories/rail_keys_repository.h"

#include "core/display/rail_keys.h"
#include "data/repositories/display_scale_repository.h"

namespace velora {

QCoro::Task<QStringList> RailKeysRepository::read(std::shared_ptr<db::ConnectionPool> db,
                                                  QString key) {
    auto readRow = [key](db::Connection& connection) {
        db::Statement statement = connection.prepare(DisplayScaleRepository::kSql.toStdString());
        statement.bind(1, key);
        return statement.step() ? normaliseRailKeys(DisplayScaleRepository::storedValue(statement))
                                : defaultRailKeys();
    };
    auto reading = db->read(std::move(readRow));
    const QStringList keys = co_await std::move(reading);
    co_return keys;
}

}  // namespace velora
