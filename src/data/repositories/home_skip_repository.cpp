#include "data/repositories/home_skip_repository.h"

#include "core/display/display_preferences.h"
#include "data/repositories/display_scale_repository.h"

namespace velora {

QCoro::Task<bool> HomeSkipRepository::read(std::shared_ptr<db::ConnectionPool> db) {
    auto readRow = [](db::Connection& connection) {
        db::Statement statement = connection.prepare(DisplayScaleRepository::kSql.toStdString());
        statement.bind(1, kKey);
        // The tender pad's flag rule is the one rule of stored flags.
        return statement.step() &&
               normaliseShowTenderPad(DisplayScaleRepository::storedValue(statement));
    };
    auto reading = db->read(std::move(readRow));
    const bool skip = co_await std::move(reading);
    co_return skip;
}

}  // namespace velora
