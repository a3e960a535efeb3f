/*
 * Provisioning first looks for a stored terminal id and returns it unchanged if there is one.
 * Otherwise one synced transaction checks the profile's role, inserts a terminal or takes over the
 * one with the same code, and records the terminal and profile ids in device_state. The next call
 * finds that terminal id and ends at the first read.
 */
#include "core/database/seeder.h"

#include "core/database/doc_numbering.h"
#include "core/database/synced_transaction.h"
#include "core/utils/logger.h"
#include "domain/common/new_id.h"

namespace velora {

namespace {

const Logger kSeederLog("seed");

const QString kTerminalId = QStringLiteral("terminal_id");
const QString kProfileId = QStringLiteral("profile_id");

std::string refusalText(const std::optional<QString>& role) {
    return "ProvisioningRefused(" +
           (role ? role->toStdString() : std::string("no profile on this device")) + ")";
}

}  // namespace

// The text is built before role is moved from, since the base class is initialised ahead of
// m_role.
ProvisioningRefused::ProvisioningRefused(std::optional<QString> role)
    : std::runtime_error(refusalText(role)), m_role(std::move(role)) {}

// The clock is kept by reference, so it has to outlive this object.
Seeder::Seeder(std::shared_ptr<db::ConnectionPool> pool, const Clock& clock)
    : m_pool(std::move(pool)), m_clock(clock) {}

QCoro::Task<std::optional<QString>> Seeder::deviceState() {
    auto readTerminal = [](db::Connection& connection) {
        return connection.queryOne<QString>("SELECT value FROM device_state WHERE id = ?",
                                            {kTerminalId});
    };
    auto reading = m_pool->read(std::move(readTerminal));
    const std::optional<QString> terminalId = co_await std::move(reading);
    co_return terminalId;
}

// Runs on the caller's connection, so the value is stored or rolled back with the rest of that
// transaction. Relies on id being unique in device_state: writing a key again then replaces its
// row.
void Seeder::putState(db::Connection& connection, const QString& key, const QString& value,
                      const QString& now) {
    connection.exec("INSERT OR REPLACE INTO device_state (id, value, updated_at) VALUES (?, ?, ?)",
                    {key, value, now});
}

// Parameters are taken by value because the coroutine suspends: a reference to a caller's
// temporary could dangle before the transaction uses it.
QCoro::Task<QString> Seeder::provision(QString pharmacyId, QString profileId, QString code,
                                       QString name) {
    auto reading = deviceState();
    const std::optional<QString> existing = co_await std::move(reading);
    if (existing) {
        const QString stored = *existing;
        co_return stored;
    }
    const QString now = m_clock.now().toUTC().toString(Qt::ISODateWithMs);
    const QString newTerminalId = newId();

    // Built as named locals: a capturing lambda or task inside the co_await
    // operand would be destroyed twice under GCC 12.
    auto body = [=](db::Connection& connection) -> QString {
        const std::optional<QString> role =
            connection.queryOne<QString>("SELECT role FROM profiles WHERE id = ?", {profileId});
        // An empty optional differs from both strings, so a missing profile is refused like any
        // other role. The check comes before the first write.
        if (role != QStringLiteral("owner") && role != QStringLiteral("manager")) {
            throw ProvisioningRefused(role);
        }
        const std::optional<QString> warehouse = connection.queryOne<QString>(
            "SELECT id FROM warehouses WHERE kind = 'main' AND "
            "is_active = 1 ORDER BY created_at LIMIT 1");
        // No active main warehouse becomes SQL NULL: a new terminal then has no default, while
        // COALESCE in the take-over keeps the stored one.
        const db::SqlValue warehouseValue =
            warehouse ? db::SqlValue(*warehouse) : db::SqlValue(nullptr);
        const std::optional<QString> taken =
            connection.queryOne<QString>("SELECT id FROM terminals WHERE code = ?", {code});

        QString id;
        if (!taken) {
            id = newTerminalId;
            connection.exec(
                "INSERT INTO terminals (id, pharmacy_id, code, name, platform, device_id, "
                "default_warehouse_id, is_active, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
                {id, pharmacyId, code, name, QStringLiteral("windows"), newTerminalId,
                 warehouseValue, now, now});
        } else {
            // Same code: this device takes the terminal over. Its pharmacy
            // and code stay; a missing main warehouse keeps its old default.
            id = *taken;
            connection.exec(
                "UPDATE terminals SET name = ?, platform = ?, device_id = ?,   "
                "default_warehouse_id = COALESCE(?, default_warehouse_id),   "
                "is_active = 1, updated_at = ? WHERE id = ?",
                {name, QStringLiteral("windows"), newId(), warehouseValue, now, id});
            // The old device's numbers may not all be here yet: nothing is
            // numbered until a download completes after this take-over.
            const std::optional<QString> pulled =
                connection.queryOne<QString>("SELECT pulled_at FROM sync_cursor WHERE id = 1");
            // Keeps pulled_at as it stood at the take-over, or empty text when the query gives
            // none. A newly inserted terminal gets no such entry.
            putState(connection, QString::fromLatin1(db::kNumberingAfterPullKey),
                     pulled.value_or(QString()), now);
        }
        putState(connection, kTerminalId, id, now);
        putState(connection, kProfileId, profileId, now);
        return id;
    };
    auto writing = db::syncedTransaction(*m_pool, std::move(body));
    const QString terminalId = co_await std::move(writing);
    // Reached only after the transaction has succeeded; a refusal or database error leaves through
    // the co_await above.
    kSeederLog.info(QStringLiteral("Provisioned terminal %1 (%2)").arg(code, terminalId));
    co_return terminalId;
}

}  // namespace velora
