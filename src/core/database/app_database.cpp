#include "core/database/app_database.h"

#include "core/config/app_support.h"
#include "core/database/database_error.h"
#include "core/database/database_index_store.h"
#include "core/database/device_state.h"
#include "core/database/outbox_stats.h"
#include "core/database/schema/migrations.h"
#include "core/database/wal_guard.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

namespace velora {

namespace {

const Logger kAppDatabaseLog("db");

std::shared_ptr<AppDatabase>& appDatabaseCurrent() {
    static std::shared_ptr<AppDatabase> instance;
    return instance;
}

struct Tenant {
    std::optional<QString> id;
    std::optional<QString> name;
};

Tenant readTenant(db::Connection& connection) {
    Tenant tenant;
    tenant.id = db::DeviceStateStore::get(connection, QStringLiteral("pharmacy_id"));
    if (tenant.id) {
        const auto name =
            connection.queryValue("SELECT name FROM pharmacies WHERE id = ?", {*tenant.id});
        if (name && std::holds_alternative<QString>(*name)) {
            tenant.name = std::get<QString>(*name);
        }
    }
    return tenant;
}

// A database the index names for a pharmacy has been written before: empty
// (and without a log that could still hold its pages) it is damaged, not new,
// and opening it would silently make a new empty database of it.
void refuseEmptyKnownFile(const DatabaseIndex& index, const QString& fileName,
                          const QString& path) {
    const QFileInfo file(path);
    if (!file.exists() || file.size() != 0) {
        return;
    }
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0) {
        return;
    }
    for (const KnownDatabase& entry : index.entries()) {
        if (entry.file() == fileName) {
            throw db::DatabaseError(
                SQLITE_CORRUPT,
                QStringLiteral("%1 is empty, but it is the database of pharmacy %2; it is left "
                               "as it is")
                    .arg(QDir::toNativeSeparators(path), entry.pharmacyId()));
        }
    }
}

}  // namespace

AppDatabase::AppDatabase(std::shared_ptr<db::ConnectionPool> pool, QString fileName,
                         std::optional<QString> pharmacyId)
    : m_pool(std::move(pool)),
      m_fileName(std::move(fileName)),
      m_pharmacyId(std::move(pharmacyId)) {}

QString AppDatabase::resolve(const DatabaseIndex& index, const std::optional<QString>& pharmacyId) {
    if (pharmacyId) {
        if (const auto entry = index.forPharmacy(pharmacyId)) {
            return entry->file();
        }
        return DatabaseIndexStore::fileNameFor(*pharmacyId);
    }
    if (const auto file = index.defaultFile()) {
        return *file;
    }
    if (index.entries().empty()) {
        return QString::fromLatin1(DatabaseIndexStore::kFirstDatabase);
    }
    throw StateError(QStringLiteral("this device holds %1 pharmacies and none is marked active; "
                                    "open() needs a pharmacyId")
                         .arg(index.entries().size()));
}

QCoro::Task<std::shared_ptr<AppDatabase>> AppDatabase::open(std::optional<QString> key,
                                                            std::optional<QString> pharmacyId) {
    if (appDatabaseCurrent()) {
        // A copy: GCC 12 moves from an lvalue given to co_return, which
        // would empty the instance.
        std::shared_ptr<AppDatabase> open = appDatabaseCurrent();
        co_return open;
    }
    const QString folder = appsupport::ensureFolder();
    const DatabaseIndexStore store(folder);
    const DatabaseIndex index = store.adopt();
    const QString fileName = resolve(index, pharmacyId);
    const QString path = QDir(folder).filePath(fileName);
    kAppDatabaseLog.info(QStringLiteral("Opening local database at %1 (encrypted: %2)")
                             .arg(QDir::toNativeSeparators(path),
                                  key ? QStringLiteral("true") : QStringLiteral("false")));
    refuseEmptyKnownFile(index, fileName, path);

    // Every co_await operand below is a named local: GCC 12 destroys a
    // temporary inside the operand twice (the pool options' path among them).
    db::PoolOptions options{path, std::move(key), 5};
    auto opening = db::ConnectionPool::open(std::move(options));
    std::shared_ptr<db::ConnectionPool> pool = co_await std::move(opening);
    std::exception_ptr failure;
    try {
        // The tenant is read on the write connection that is already open: a
        // read connection would pay a second key derivation at every start.
        auto migrate = [](db::Connection& connection) {
            db::runMigrations(connection);
            return readTenant(connection);
        };
        auto migrating = pool->writeRaw(std::move(migrate));
        const Tenant tenant = co_await std::move(migrating);
        if (tenant.id) {
            store.assign(fileName, *tenant.id, tenant.name);
        }
        if (!appDatabaseCurrent()) {
            appDatabaseCurrent() = std::make_shared<AppDatabase>(pool, fileName, tenant.id);
            std::shared_ptr<AppDatabase> opened = appDatabaseCurrent();
            co_return opened;
        }
        // Another open finished while this one ran: it stays, this pool goes.
    } catch (...) {
        failure = std::current_exception();
    }
    // No half-open database stays behind: the pool's connections and threads
    // go, and the next open starts afresh.
    auto closing = pool->close();
    co_await std::move(closing);
    if (failure) {
        std::rethrow_exception(failure);
    }
    std::shared_ptr<AppDatabase> other = appDatabaseCurrent();
    co_return other;
}

std::shared_ptr<AppDatabase> AppDatabase::instance() {
    if (!appDatabaseCurrent()) {
        throw StateError(QString::fromLatin1(kNotOpen));
    }
    return appDatabaseCurrent();
}

void AppDatabase::acceptDamagedLog(const QString& databasePath, const QString& keptCopy) {
    db::WalGuard::acceptDamage(databasePath, keptCopy);
}

bool AppDatabase::isOpen() {
    return appDatabaseCurrent() != nullptr;
}

QCoro::Task<> AppDatabase::close() {
    // Hold the pool across the await even if the instance lets go of us.
    const std::shared_ptr<db::ConnectionPool> pool = m_pool;
    auto closing = pool->close();
    co_await std::move(closing);
    if (appDatabaseCurrent().get() == this) {
        appDatabaseCurrent().reset();
    }
}

QCoro::Task<std::int64_t> AppDatabase::pendingOperationCount() const {
    auto count = [](db::Connection& connection) { return db::pendingOperationCount(connection); };
    auto reading = m_pool->read(std::move(count));
    const std::int64_t pending = co_await std::move(reading);
    co_return pending;
}

}  // namespace velora
