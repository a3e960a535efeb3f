#include "data/catalogue/generic_alias_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/instant_text.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/text_classes.h"
#include "domain/common/new_id.h"

#include <QDateTime>
#include <QSet>

namespace velora {

std::shared_ptr<db::WatchedQuery<QList<GenericAliases>>> GenericAliasRepository::watchGenerics()
    const {
    return m_database->watch<QList<GenericAliases>>(
        QStringLiteral("WITH g AS (SELECT velora_key_of(generic_name) AS k,"
                       " MIN(trim(generic_name)) AS generic, COUNT(*) AS n FROM products"
                       " WHERE is_active = 1 AND trim(COALESCE(generic_name, '')) <> ''"
                       " GROUP BY velora_key_of(generic_name))"
                       " SELECT g.k, g.generic, g.n, a.alias FROM g"
                       " LEFT JOIN generic_aliases a ON velora_key_of(a.generic_name) = g.k"
                       " ORDER BY g.generic COLLATE NOCASE, g.k, a.created_at, a.id"),
        {}, [](db::Statement& s) {
            QList<GenericAliases> list;
            std::optional<QString> key;
            QSet<QString> keys;
            while (s.step()) {
                const QString k = s.columnText("k");
                if (!key || *key != k) {
                    key = k;
                    keys.clear();
                    list.append(GenericAliases{s.columnText("generic"), s.columnInt("n"), {}});
                }
                const QString alias =
                    text_classes::trimmed(s.columnTextOrNull("alias").value_or(QString()));
                if (alias.isEmpty())
                    continue;
                const QString aliasK = aliasKey(alias);
                if (keys.contains(aliasK))
                    continue;
                keys.insert(aliasK);
                list.back().aliases.append(alias);
            }
            return list;
        });
}

QCoro::Task<bool> GenericAliasRepository::addAlias(QString alias, QString genericName,
                                                   QString pharmacyId) const {
    const QString a = text_classes::trimmed(alias);
    const QString key = aliasKey(a);
    if (key.isEmpty())
        throw GenericAliasFailure(QStringLiteral("اكتب الاسم المختصر"));
    const QString g = text_classes::trimmed(genericName);
    if (g.isEmpty())
        throw GenericAliasFailure(QStringLiteral("اختر الاسم العلمي أولاً"));
    const QString now = canonicalInstantText(QDateTime::currentDateTimeUtc());
    auto body = [a, key, g, pharmacyId, now](db::Connection& c) {
        db::Statement s =
            c.prepare("SELECT alias FROM generic_aliases WHERE velora_key_of(generic_name) = ?");
        s.bind(1, GenericAliases::keyOf(g));
        while (s.step()) {
            if (aliasKey(s.columnText(0)) == key)
                return false;
        }
        c.exec(
            "INSERT INTO generic_aliases (id, pharmacy_id, generic_name, alias, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
            {newId(), pharmacyId, g, a, now, now});
        return true;
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    co_return co_await std::move(task);
}

QCoro::Task<> GenericAliasRepository::removeAlias(QString alias, QString genericName) const {
    const QString key = aliasKey(alias);
    const QString generic = GenericAliases::keyOf(genericName);
    auto body = [key, generic](db::Connection& c) {
        QStringList doomed;
        {
            db::Statement s = c.prepare(
                "SELECT id, alias FROM generic_aliases WHERE velora_key_of(generic_name) = ?");
            s.bind(1, generic);
            while (s.step()) {
                if (aliasKey(s.columnText(1)) == key)
                    doomed.append(s.columnText(0));
            }
        }
        for (const QString& id : doomed)
            c.exec("DELETE FROM generic_aliases WHERE id = ?", {id});
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    co_await std::move(task);
}

}  // namespace velora
