#include "core/database/app_functions.h"

#include "core/database/database_error.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/generic_aliases.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

namespace velora::db {

namespace {

template <QString (*Fold)(const QString&)>
void fold(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = Fold(QString::fromUtf8(text, bytes)).toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()),
                        SQLITE_TRANSIENT);
}

QString keyOf(const QString& text) {
    return GenericAliases::keyOf(text);
}

QString aliasKeyOf(const QString& text) {
    return aliasKey(text);
}

void install(sqlite3* db, const char* name, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    const int rc = sqlite3_create_function_v2(
        db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr, fn, nullptr,
        nullptr, nullptr);
    if (rc != SQLITE_OK)
        DatabaseError::raise(db, rc, QStringLiteral("register ") + QString::fromLatin1(name));
}

}  // namespace

void installAppFunctions(sqlite3* db) {
    install(db, "velora_key_of", &fold<&keyOf>);
    install(db, "velora_alias_key", &fold<&aliasKeyOf>);
}

}  // namespace velora::db
