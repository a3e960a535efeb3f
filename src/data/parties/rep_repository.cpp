/*
 * Reads the representatives as live lists and writes them through a permission-guarded path. Both
 * lists share one row mapper and one list converter, so their queries must select the same
 * columns. Create and update prepare their values first, then hand guardedWrite a body that runs
 * the SQL on the connection it is given. Optional texts pass through one normaliser, so a blank
 * field is stored as null.
 */
#include "data/parties/rep_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"
#include "domain/parties/party_failure.h"

#include <vector>

namespace velora {

namespace {

// Active representatives come first because is_active is 1 or 0 and sorts descending; names order
// each group.
constexpr const char* kRepRepositoryAllSql =
    "SELECT id, name, company, phone, default_supplier_id, notes, is_active FROM reps "
    "ORDER BY is_active DESC, name";
constexpr const char* kRepRepositoryActiveSql =
    "SELECT id, name, company, phone, default_supplier_id, notes, is_active FROM reps "
    "WHERE is_active = 1 ORDER BY name";

// Columns are fetched by name, so a column dropped from either SELECT breaks this mapper. A null
// name becomes empty text, and a null is_active reads as active.
Rep repRowOf(const db::Row& row) {
    Rep r;
    r.id = row.get<QString>("id");
    r.name = row.get<std::optional<QString>>("name").value_or(QString());
    r.company = row.get<std::optional<QString>>("company");
    r.phone = row.get<std::optional<QString>>("phone");
    r.defaultSupplierId = row.get<std::optional<QString>>("default_supplier_id");
    r.notes = row.get<std::optional<QString>>("notes");
    r.active = row.get<std::optional<std::int64_t>>("is_active").value_or(1) == 1;
    return r;
}

// Takes the rows by value so that each Rep can be moved into the QList instead of copied.
QList<Rep> repListOf(std::vector<Rep> rows) {
    return QList<Rep>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

// Trimmed, and none when that leaves nothing.
std::optional<QString> repText(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Both writes share this guard, so creating and editing need the same right, manageParties, with
// refusals expressed through gate::saleRefusals().
gate::WriteGuard repGuard(QString actorId) {
    return gate::WriteGuard::right(std::move(actorId), Permission::manageParties,
                                   gate::saleRefusals());
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<Rep>>> RepRepository::watchAll() const {
    return m_database->watchAll<Rep>(kRepRepositoryAllSql, {}, &repRowOf, &repListOf);
}

std::shared_ptr<db::WatchedQuery<QList<Rep>>> RepRepository::watchActive() const {
    return m_database->watchAll<Rep>(kRepRepositoryActiveSql, {}, &repRowOf, &repListOf);
}

QCoro::Task<QString> RepRepository::create(QString actorId, std::optional<QString> company,
                                           std::optional<QString> defaultSupplierId, bool active,
                                           QString name, std::optional<QString> notes,
                                           QString pharmacyId, std::optional<QString> phone) const {
    const QString id = newId();
    const QString now = canonicalInstantText(m_clock->now());
    // Captures by copy: create is no coroutine itself, so its parameters and locals are gone once
    // it returns the task, which may still have to run the body.
    auto body = [=](db::Connection& c) -> QString {
        c.exec(
            "INSERT INTO reps (id, pharmacy_id, name, company, phone, default_supplier_id, notes, "
            " is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, pharmacyId, name.trimmed(), repText(company), repText(phone),
             repText(defaultSupplierId), repText(notes), std::int64_t{active ? 1 : 0}, now, now});
        return id;
    };
    return gate::guardedWrite(*m_database, repGuard(actorId), std::move(body));
}

// Overwrites every editable column, so the caller passes the full current state: a company left
// out is cleared, not kept.
QCoro::Task<> RepRepository::update(QString actorId, QString repId, QString name,
                                    std::optional<QString> company, std::optional<QString> phone,
                                    std::optional<QString> defaultSupplierId,
                                    bool clearDefaultSupplier, std::optional<QString> notes,
                                    bool active) const {
    const QString now = canonicalInstantText(m_clock->now());
    // The clear flag wins over a given id: true with "s1" stores null. Without the flag, a missing
    // or blank id also stores null, so keeping the supplier means passing its id again.
    const std::optional<QString> supplier =
        clearDefaultSupplier ? std::nullopt : repText(defaultSupplierId);
    auto body = [=](db::Connection& c) {
        // An edit of a representative removed meanwhile would otherwise
        // report success and keep nothing.
        if (!c.queryOne<bool>("SELECT 1 FROM reps WHERE id = ?", {repId}))
            throw PartyFailure::repGone();
        c.exec(
            "UPDATE reps SET name = ?, company = ?, phone = ?, default_supplier_id = ?, "
            "notes = ?, is_active = ?, updated_at = ? WHERE id = ?",
            {name.trimmed(), repText(company), repText(phone), supplier, repText(notes),
             std::int64_t{active ? 1 : 0}, now, repId});
    };
    return gate::guardedWrite(*m_database, repGuard(actorId), std::move(body));
}

}  // namespace velora
