#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/database/connection_pool.h"
#include "data/printing/printer_config.h"

namespace velora {

class Clock;

// This device's printer settings: eight rows of `device_state`, never
// synchronised. Read back leniently: anything unknown falls back to the
// default of its field.
class PrinterSettingsRepository {
public:
    // In the order the settings are read and written.
    static const QStringList& keys();

    PrinterSettingsRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // The live configuration: a new value after every change of the rows.
    std::shared_ptr<db::WatchedQuery<PrinterConfig>> watch() const;
    // Stores all eight keys in one write transaction, stamped with one time.
    // The acting profile must hold manageSettings.
    QCoro::Task<> save(QString actorId, PrinterConfig config) const;

    // The configuration of stored (key, value) rows.
    static PrinterConfig fromRows(const QMap<QString, QString>& rows);

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
