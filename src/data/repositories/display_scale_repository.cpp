/*
 * Reads the display scale from one keyed row, once through read or live through watch. Both go
 * through scaleOfRow, so they share one normalising rule and give the default scale when the row
 * is missing.
 */
#include "data/repositories/display_scale_repository.h"

#include "core/display/display_preferences.h"

namespace velora {

QVariant DisplayScaleRepository::storedValue(db::Statement& row) {
    const db::SqlValue v = row.columnValue(0);
    // std::int64_t is not the same type as qlonglong on every platform; naming the type gives the
    // variant one fixed type.
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return QVariant::fromValue<qlonglong>(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* t = std::get_if<QString>(&v)) {
        return *t;
    }
    // A value of another kind becomes an invalid QVariant.
    return {};
}

int DisplayScaleRepository::scaleOfRow(db::Statement& statement) {
    if (!statement.step()) {
        return kDefaultDisplayScale;
    }
    return normaliseDisplayScale(storedValue(statement));
}

QCoro::Task<int> DisplayScaleRepository::read(std::shared_ptr<db::ConnectionPool> db) {
    co_return co_await db->read([](db::Connection& connection) {
        db::Statement statement = connection.prepare(kSql.toStdString());
        statement.bind(1, kKey);
        return scaleOfRow(statement);
    });
}

std::shared_ptr<db::WatchedQuery<int>> DisplayScaleRepository::watch() const {
    return m_db->watch<int>(kSql, db::SqlArgs{kKey},
                            [](db::Statement& statement) { return scaleOfRow(statement); });
}

}  // namespace velora
