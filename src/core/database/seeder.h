#pragma once

#include "core/database/connection_pool.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velora {

// A provisioning the person may not do: only an owner or a manager makes a
// device a terminal. Holds the role as found (none when the person has no
// profile in this database); what() is the text form.
class ProvisioningRefused : public std::runtime_error {
public:
    explicit ProvisioningRefused(std::optional<QString> role);

    const std::optional<QString>& role() const { return m_role; }
    // "ProvisioningRefused(" + role or "no profile on this device" + ")"
    QString toString() const { return QString::fromStdString(what()); }

private:
    std::optional<QString> m_role;
};

// Makes this device a terminal of the pharmacy, once. States: not provisioned
// (no device_state "terminal_id") -> provisioned; nothing here ever removes
// "terminal_id", so a provisioned device keeps its terminal whoever asks.
class Seeder {
public:
    explicit Seeder(std::shared_ptr<db::ConnectionPool> pool, const Clock& clock = Clock::system());

    // The terminal id. `code` arrives trimmed, upper-cased and checked against
    // ^[A-Z0-9]{2,6}$; `name` already defaulted. A terminal of the same code
    // is taken over (renamed, reactivated, given a new device id) rather than
    // duplicated. Throws ProvisioningRefused, or the database's error; either
    // way nothing is stored and the person may try again.
    QCoro::Task<QString> provision(QString pharmacyId, QString profileId, QString code,
                                   QString name);

private:
    QCoro::Task<std::optional<QString>> deviceState();
    static void putState(db::Connection& connection, const QString& key, const QString& value,
                         const QString& now);

    std::shared_ptr<db::ConnectionPool> m_pool;
    const Clock& m_clock;
};

}  // namespace velora
