/*
 * Stores kits and their product lines and reads them back as a live list. Reading joins both
 * tables into flat rows, one per line, which are then folded into kits and depend on the
 * statement's order for that. Saving writes the kit row first and then brings its stored lines
 * into step with the given ones, touching just those that differ. Saving and removing pass through
 * the same guard, which asks for the right to manage kits.
 */
#include "data/kits/kit_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"

#include <QHash>
#include <QSet>

namespace velora {

namespace {

// The LEFT JOINs keep a kit without lines and a line whose product is missing. k.id comes before
// the line columns in the order so that two kits with equal time and name don't interleave their
// rows, which foldKits could not put together again.
const char* const kKitsSql =
    "SELECT k.id, k.name, k.note, k.is_active, ki.product_id, ki.qty,"
    " p.name AS product_name FROM kits k"
    " LEFT JOIN kit_items ki ON ki.kit_id = k.id"
    " LEFT JOIN products p ON p.id = ki.product_id"
    " ORDER BY k.created_at, k.name, k.id, ki.sort_order, ki.created_at";

// A blank note counts as none; any other is returned as stored, with its outer spaces.
std::optional<QString> noteOf(const std::optional<QString>& stored) {
    if (!stored || stored->trimmed().isEmpty())
        return std::nullopt;
    return stored;
}

// One row of kKitsSql: a kit with one of its lines (none for a kit without
// lines).
struct KitRepositoryRow {
    Kit kit;
    std::optional<KitLine> line;
};

KitRepositoryRow kitRowOf(const db::Row& row) {
    // Only a stored 0 makes a kit inactive; null counts as active.
    const auto active = row.get<std::optional<std::int64_t>>("is_active");
    KitRepositoryRow read{Kit{.id = row.get<QString>("id"),
                              .name = row.get<std::optional<QString>>("name").value_or(QString()),
                              .note = noteOf(row.get<std::optional<QString>>("note")),
                              .isActive = !(active && *active == 0),
                              .lines = {}},
                          std::nullopt};
    // A null product id is what the join gives for a kit without lines, so no line is made.
    if (const auto product = row.get<std::optional<QString>>("product_id")) {
        read.line = KitLine{.productId = *product,
                            .qty = row.get<std::optional<std::int64_t>>("qty").value_or(0),
                            .productName = row.get<std::optional<QString>>("product_name")};
    }
    return read;
}

// Starts a new kit whenever the id differs from that of the last one. Rows (A, x), (A, y), (B,
// none) give A with two lines and B with an empty list.
QList<Kit> foldKits(std::vector<KitRepositoryRow> rows) {
    QList<Kit> kits;
    for (KitRepositoryRow& row : rows) {
        if (kits.isEmpty() || kits.last().id != row.kit.id)
            kits.append(std::move(row.kit));
        if (row.line)
            kits.last().lines.append(std::move(*row.line));
    }
    return kits;
}

// Whatever the gate's reason for refusing, the caller sees the one notAllowed failure.
gate::WriteGuard kitGuard(QString actorId) {
    return gate::WriteGuard::right(
        std::move(actorId), Permission::manageKits,
        [](gate::Refusal, Permission, const QString&) { throw KitFailure::notAllowed(); });
}

struct StoredLine {
    QString id;
    QString productId;
    std::int64_t qty = 0;
    std::int64_t sortOrder = 0;
};

}  // namespace

KitFailure KitFailure::notAllowed() {
    return KitFailure(QStringLiteral("حسابك لا يملك صلاحية «%1».")
                          .arg(permissions::label(Permission::manageKits)));
}

std::shared_ptr<db::WatchedQuery<QList<Kit>>> KitRepository::watchKits() const {
    return m_database->watchAll<KitRepositoryRow>(kKitsSql, {}, &kitRowOf, &foldKits);
}

QCoro::Task<QString> KitRepository::save(std::optional<QString> kitId, QString name,
                                         std::optional<QString> note, bool isActive,
                                         QList<KitLineInput> lines, QString pharmacyId,
                                         QString actorId) const {
    const QString now = canonicalInstantText(m_clock->now());
    const QString id = kitId.value_or(newId());
    const bool creating = !kitId.has_value();
    const QList<KitLineInput> merged = mergeKitLines(lines);
    // Captures by copy, because the body may run after this function has returned and its
    // parameters are gone.
    auto body = [=](db::Connection& c) {
        const db::SqlValue noteValue = note;
        if (creating) {
            c.exec(
                "INSERT INTO kits (id, pharmacy_id, name, note, is_active, created_at, "
                "updated_at) VALUES (?,?,?,?,?,?,?)",
                {id, pharmacyId, name, noteValue, isActive ? 1 : 0, now, now});
        } else {
            c.exec("UPDATE kits SET name = ?, note = ?, is_active = ?, updated_at = ? WHERE id = ?",
                   {name, noteValue, isActive ? 1 : 0, now, id});
        }
        // Maps a product to its place in the new list, which also becomes its sort_order. This
        // relies on a product occurring once in merged: a repeated one would overwrite the earlier
        // place.
        QHash<QString, qsizetype> positionOf;
        for (qsizetype i = 0; i < merged.size(); ++i)
            positionOf.insert(merged[i].productId, i);

        const auto stored = c.queryAll(
            "SELECT id, product_id, qty, sort_order FROM kit_items WHERE kit_id = ?", {id},
            [](const db::Row& row) {
                return StoredLine{row.get<QString>("id"), row.get<QString>("product_id"),
                                  row.get<std::optional<std::int64_t>>("qty").value_or(0),
                                  row.get<std::optional<std::int64_t>>("sort_order").value_or(0)};
            });
        QSet<QString> present;
        // Compares stored lines with the new ones by product. If a and b are stored at 0 and 1 and
        // the new list is b, c with b's quantity unchanged, a is deleted, b is updated from place
        // 1 to 0, and the loop below inserts c at 1.
        for (const StoredLine& line : stored) {
            const auto found = positionOf.constFind(line.productId);
            if (found == positionOf.constEnd()) {
                c.exec("DELETE FROM kit_items WHERE id = ?", {line.id});
                continue;
            }
            present.insert(line.productId);
            const std::int64_t qty = merged[*found].qty;
            const std::int64_t position = *found;
            // A line with the same quantity and place is left alone, so its updated_at keeps
            // telling when it last changed.
            if (line.qty != qty || line.sortOrder != position) {
                c.exec("UPDATE kit_items SET qty = ?, sort_order = ?, updated_at = ? WHERE id = ?",
                       {qty, position, now, line.id});
            }
        }
        for (qsizetype i = 0; i < merged.size(); ++i) {
            if (present.contains(merged[i].productId))
                continue;
            c.exec(
                "INSERT INTO kit_items (id, pharmacy_id, kit_id, product_id, qty, sort_order, "
                "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)",
                {newId(), pharmacyId, id, merged[i].productId, merged[i].qty,
                 static_cast<std::int64_t>(i), now, now});
        }
        return id;
    };
    return gate::guardedWrite(*m_database, kitGuard(actorId), std::move(body));
}

QCoro::Task<> KitRepository::remove(QString kitId, QString actorId) const {
    auto body = [kitId](db::Connection& c) {
        // Lines go before their kit, so at no step does a line point to a kit that is already
        // deleted. An unknown id matches nothing in either statement and raises no failure here.
        c.exec("DELETE FROM kit_items WHERE kit_id = ?", {kitId});
        c.exec("DELETE FROM kits WHERE id = ?", {kitId});
    };
    return gate::guardedWrite(*m_database, kitGuard(actorId), std::move(body));
}

}  // namespace velora
