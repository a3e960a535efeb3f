#include "data/preferences/display_scale_repository.h"

#include "core/database/device_state.h"
#include "core/display/display_preferences.h"

namespace velora {

QVariant DisplayScaleRepository::storedValue(db::Statement& row) {
    const db::SqlValue v = row.columnValue(0);
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return QVariant::fromValue<qlonglong>(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* t = std::get_if<QString>(&v)) {
        return *t;
    }
    return {};
}

int DisplayScaleRepository::scaleOfRow(db::Statement& statement) {
    if (!statement.step()) {
        return kDefaultDisplayScale;
    }
    return normaliseDisplayScale(storedValue(statement));
}

QCoro::Task<int> DisplayScaleRepository::read(std::shared_ptr<db::ConnectionPool> db) {
    auto readRow = [](db::Connection& connection) {
        db::Statement statement = connection.prepare(kSql.toStdString());
        statement.bind(1, kKey);
        return scaleOfRow(statement);
    };
    auto reading = db->read(std::move(readRow));
    const int scale = co_await std::move(reading);
    co_return scale;
}

QCoro::Task<> DisplayScaleRepository::save(int percent) const {
    const QString stored = QString::number(normaliseDisplayScale(QVariant(percent)));
    auto writeRow = [stored](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored);
    };
    const std::shared_ptr<db::ConnectionPool> pool = m_db;
    auto writing = pool->write(std::move(writeRow));
    co_await std::move(writing);
}

std::shared_ptr<db::WatchedQuery<int>> DisplayScaleRepository::watch() const {
    return m_db->watch<int>(kSql, db::SqlArgs{kKey},
                            [](db::Statement& statement) { return scaleOfRow(statement); });
}

}  // namespace velora
