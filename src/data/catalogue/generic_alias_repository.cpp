/*
 * Keeps the search aliases of generic names and lists them beside the products' generic names.
 * Names and aliases are stored as typed, apart from trimming, and compared by folded keys computed
 * at each use. SQL narrows rows to a generic name through velora_key_of, then C++ compares aliases
 * by aliasKey. That split needs velora_key_of and GenericAliases::keyOf to fold alike, or lookups
 * would miss stored rows.
 */
#include "data/catalogue/generic_alias_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/category_repository.h"
#include "data/gate/guarded_write.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/text_classes.h"
#include "domain/common/new_id.h"

#include <QSet>

namespace velora {

namespace {

// One row of the generics query: a generic with one of its aliases.
struct GenericAliasRepositoryRow {
    QString key;
    QString generic;
    std::int64_t count = 0;
    QString alias;
};

GenericAliasRepositoryRow genericAliasRowOf(const db::Row& row) {
    return GenericAliasRepositoryRow{
        row.get<QString>("k"), row.get<QString>("generic"), row.get<std::int64_t>("n"),
        text_classes::trimmed(row.get<std::optional<QString>>("alias").value_or(QString()))};
}

// Folds joined rows into one entry per generic key, and needs the rows of a key to be adjacent, as
// the query's ORDER BY leaves them. Rows (k1, a), (k1, b), (k2, empty) give k1 with two aliases
// and k2 with none.
QList<GenericAliases> genericAliasesOf(std::vector<GenericAliasRepositoryRow> rows) {
    QList<GenericAliases> list;
    std::optional<QString> key;
    QSet<QString> keys;
    for (const GenericAliasRepositoryRow& row : rows) {
        if (!key || *key != row.key) {
            key = row.key;
            // Repeats are judged within one generic name; another may carry the same alias.
            keys.clear();
            list.append(GenericAliases{row.generic, row.count, {}});
        }
        const QString& alias = row.alias;
        if (alias.isEmpty())
            continue;
        const QString aliasK = aliasKey(alias);
        // Rows of a key come oldest first, so the earliest spelling is the one shown.
        if (keys.contains(aliasK))
            continue;
        keys.insert(aliasK);
        list.back().aliases.append(alias);
    }
    return list;
}

// Aliases are the catalogue's: the right to manage products.
gate::WriteGuard aliasGuard(QString actorId) {
    return gate::WriteGuard::right(
        std::move(actorId), Permission::manageProducts,
        [](gate::Refusal, Permission, const QString&) {
            // Rethrown as this repository's own type, so callers of addAlias and removeAlias catch
            // one failure class for it.
            throw GenericAliasFailure(CategoryFailure::notAllowed().message());
        });
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<GenericAliases>>> GenericAliasRepository::watchGenerics()
    const {
    // Spellings that share a key form one group: 3 products under one spelling and 2 under another
    // give n = 5, shown under the lowest trimmed spelling. Sorting by g.k after the name keeps two
    // keys apart when their names differ only in case.
    return m_database->watchAll<GenericAliasRepositoryRow>(
        "WITH g AS (SELECT velora_key_of(generic_name) AS k,"
        " MIN(trim(generic_name)) AS generic, COUNT(*) AS n FROM products"
        " WHERE is_active = 1 AND trim(COALESCE(generic_name, '')) <> ''"
        " GROUP BY velora_key_of(generic_name))"
        " SELECT g.k, g.generic, g.n, a.alias FROM g"
        " LEFT JOIN generic_aliases a ON velora_key_of(a.generic_name) = g.k"
        " ORDER BY g.generic COLLATE NOCASE, g.k, a.created_at, a.id",
        {}, &genericAliasRowOf, &genericAliasesOf);
}

QCoro::Task<bool> GenericAliasRepository::addAlias(QString actorId, QString alias,
                                                   QString genericName, QString pharmacyId) const {
    const QString a = text_classes::trimmed(alias);
    const QString key = aliasKey(a);
    // Tests the key and not the text, so an alias that folds to nothing is refused too. This and
    // the next check fail through the returned task, before the right to write is asked.
    if (key.isEmpty())
        return failedTask<bool>(GenericAliasFailure(QStringLiteral("اكتب الاسم المختصر")));
    const QString g = text_classes::trimmed(genericName);
    if (g.isEmpty())
        return failedTask<bool>(GenericAliasFailure(QStringLiteral("اختر الاسم العلمي أولاً")));
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [a, key, g, pharmacyId, now](db::Connection& c) {
        const auto aliases =
            c.queryAll("SELECT alias FROM generic_aliases WHERE velora_key_of(generic_name) = ?",
                       {GenericAliases::keyOf(g)},
                       [](const db::Row& row) { return row.get<QString>("alias"); });
        for (const QString& stored : aliases) {
            // The stored spelling stays as it is; the new one is not written over it.
            if (aliasKey(stored) == key)
                return false;
        }
        c.exec(
            "INSERT INTO generic_aliases (id, pharmacy_id, generic_name, alias, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
            {newId(), pharmacyId, g, a, now, now});
        return true;
    };
    return gate::guardedWrite(*m_database, aliasGuard(std::move(actorId)), std::move(body));
}

QCoro::Task<> GenericAliasRepository::removeAlias(QString actorId, QString alias,
                                                  QString genericName) const {
    const QString key = aliasKey(alias);
    const QString generic = GenericAliases::keyOf(genericName);
    auto body = [key, generic](db::Connection& c) {
        // Matching happens in C++, so the ids are gathered first and the rows deleted one by one.
        // With no match the loop does nothing and the call still succeeds.
        QStringList doomed;
        const auto stored = c.queryAll(
            "SELECT id, alias FROM generic_aliases WHERE velora_key_of(generic_name) = ?",
            {generic}, [](const db::Row& row) {
                return std::pair(row.get<QString>("id"), row.get<QString>("alias"));
            });
        for (const auto& [id, storedAlias] : stored) {
            if (aliasKey(storedAlias) == key)
                doomed.append(id);
        }
        for (const QString& id : doomed)
            c.exec("DELETE FROM generic_aliases WHERE id = ?", {id});
    };
    return gate::guardedWrite(*m_database, aliasGuard(std::move(actorId)), std::move(body));
}

}  // namespace velora
