/*
 * Stores a PrinterConfig as key and value rows of device_state and builds it back from them.
 * keys() fixes the set and order of the rows: save() pairs its values with them by position, and
 * watch() selects the same keys and passes what it finds to fromRows(). Absent rows take defaults
 * there, so a device with nothing stored still gets a complete configuration.
 */
#include "data/printing/printer_settings_repository.h"

#include <climits>

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/gate/guarded_write.h"
#include "domain/common/digits.h"

namespace velora {

namespace {

const QString kKind = QStringLiteral("printer_kind");
const QString kTarget = QStringLiteral("printer_target");
const QString kPort = QStringLiteral("printer_port");
const QString kPaper = QStringLiteral("printer_paper");
const QString kCut = QStringLiteral("printer_cut");
const QString kDrawer = QStringLiteral("printer_drawer");
const QString kAutoReceipt = QStringLiteral("printer_auto_receipt");
const QString kCopies = QStringLiteral("printer_copies");

// Writes one mark for each key, so eight keys end in "IN (?,?,?,?,?,?,?,?)". watch() must bind
// exactly as many arguments.
QString selectSql() {
    QStringList marks;
    for (int i = 0; i < PrinterSettingsRepository::keys().size(); ++i) {
        marks << QStringLiteral("?");
    }
    return QStringLiteral("SELECT id, value FROM device_state WHERE id IN (") +
           marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The default is for an absent key only; a stored text other than "1" reads as off.
bool flag(const QMap<QString, QString>& rows, const QString& key, bool absent) {
    const auto it = rows.constFind(key);
    return it == rows.constEnd() ? absent : *it == QStringLiteral("1");
}

int number(const QMap<QString, QString>& rows, const QString& key, int absent) {
    const auto it = rows.constFind(key);
    if (it == rows.constEnd()) {
        return absent;
    }
    const auto parsed = tryParseDigits(*it);
    // The range is tested before the narrowing cast: 3000000000 does not fit an int and gives the
    // default instead of a wrapped number.
    if (!parsed || *parsed < INT_MIN || *parsed > INT_MAX) {
        return absent;
    }
    return static_cast<int>(*parsed);
}

QString bit(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// The order is a contract with save(), whose values are matched to these keys by index. A new key
// needs its value at the same position there, and a line in fromRows().
const QStringList& PrinterSettingsRepository::keys() {
    static const QStringList list{kKind, kTarget, kPort,        kPaper,
                                  kCut,  kDrawer, kAutoReceipt, kCopies};
    return list;
}

PrinterConfig PrinterSettingsRepository::fromRows(const QMap<QString, QString>& rows) {
    PrinterConfig config;
    // A missing row gives an empty name, which matches no kind and so becomes none.
    config.kind = printerKindByName(rows.value(kKind));
    config.target = rows.value(kTarget);
    config.port = number(rows, kPort, 9100);
    config.paper = PaperProfile::byName(rows.value(kPaper));
    config.cut = flag(rows, kCut, true);
    config.kickDrawerOnCash = flag(rows, kDrawer, true);
    config.autoPrintReceipt = flag(rows, kAutoReceipt, false);
    // Kept as stored: 9 stays 9 here and is limited to 3 by PrinterService::copiesOf() when
    // printing.
    config.copies = number(rows, kCopies, 1);
    return config;
}

std::shared_ptr<db::WatchedQuery<PrinterConfig>> PrinterSettingsRepository::watch() const {
    db::SqlArgs args;
    for (const QString& key : keys()) {
        args.emplace_back(key);
    }
    // The string_view below borrows these bytes, which last only until watch() returns.
    const QByteArray sql = selectSql().toUtf8();
    return m_db->watchAll<std::pair<QString, std::optional<QString>>>(
        std::string_view(sql.constData(), sql.size()), std::move(args),
        [](const db::Row& row) {
            return std::pair(row.get<QString>("id"), row.get<std::optional<QString>>("value"));
        },
        [](const std::vector<std::pair<QString, std::optional<QString>>>& stored) {
            QMap<QString, QString> rows;
            for (const auto& [key, value] : stored) {
                // A null value is left out of the map, so its key counts as absent and takes the
                // default.
                if (value) {
                    rows.insert(key, *value);
                }
            }
            return fromRows(rows);
        });
}

QCoro::Task<> PrinterSettingsRepository::save(QString actorId, PrinterConfig config) const {
    const QString now = canonicalInstantText(m_clock->now());
    const QStringList values{nameOf(config.kind),
                             config.target,
                             QString::number(config.port),
                             config.paper.name,
                             bit(config.cut),
                             bit(config.kickDrawerOnCash),
                             bit(config.autoPrintReceipt),
                             QString::number(config.copies)};
    // Captures copies because save() is a plain function that returns the task: its locals are
    // gone by the time a suspended write resumes.
    auto body = [values, now](db::Connection& connection) {
        // The upsert inserts a key on the first save and overwrites it on later ones, so saving
        // again adds no second row.
        for (int i = 0; i < keys().size(); ++i) {
            connection.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, ?) "
                "ON CONFLICT(id) DO UPDATE SET value = excluded.value, "
                "updated_at = excluded.updated_at",
                {keys().at(i), values.at(i), now});
        }
    };
    return gate::guardedWrite(
        *m_db,
        gate::WriteGuard::right(std::move(actorId), Permission::manageSettings,
                                gate::saleRefusals()),
        std::move(body));
}

}  // namespace velora
