/*
 * Registers C++ text folds and a debt-age aggregate as SQL functions on one SQLite connection. The
 * folds share a template that handles NULL and UTF-8. The aggregate gathers charges and payments
 * row by row in a heap object that SQLite's aggregate slot points to, and its final step sorts,
 * computes the answer and frees that object.
 */
#include "core/database/app_functions.h"

#include "core/database/database_error.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/generic_aliases.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velora::db {

namespace {

// Fold is a template argument because SQLite takes a plain function pointer; each fold thus gets
// its own instance.
template <QString (*Fold)(const QString&)>
void fold(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The size is read after the text, since sqlite3_value_text() may convert the value and change
    // its length.
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = Fold(QString::fromUtf8(text, bytes)).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which die with `folded` on return.
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()),
                        SQLITE_TRANSIENT);
}

QString keyOf(const QString& text) {
    return GenericAliases::keyOf(text);
}

QString aliasKeyOf(const QString& text) {
    return aliasKey(text);
}

// One customer's rows so far: the charges that count, their texts kept end
// to end in one buffer, and what the payments that count add up to.
struct OwingSince {
    // Positions are offsets into `texts`, not pointers, because the buffer may move when it grows.
    struct Charge {
        std::size_t at, atSize, id, idSize;
        std::int64_t amount;
    };
    std::string texts;
    std::vector<Charge> charges;
    std::int64_t paid = 0;
    bool overflow = false;

    std::string_view occurredAt(const Charge& c) const { return {texts.data() + c.at, c.atSize}; }
    std::string_view id(const Charge& c) const { return {texts.data() + c.id, c.idSize}; }
    // Appends the text and returns where it starts; the caller gets the length from how far the
    // buffer grew, which is 0 for NULL.
    std::size_t keep(sqlite3_value* value) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        const std::size_t at = texts.size();
        if (text)
            texts.append(text, size);
        return at;
    }
};

// The slot starts zeroed, so a null pointer in it means no state yet. With `create` false nothing
// is allocated, and the result is null for a group that had no rows.
OwingSince* owingSinceOf(sqlite3_context* context, bool create) {
    auto** slot =
        static_cast<OwingSince**>(sqlite3_aggregate_context(context, create ? sizeof(void*) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new OwingSince;
    return *slot;
}

void owingSinceStep(sqlite3_context* context, int, sqlite3_value** argv) {
    OwingSince* state = owingSinceOf(context, true);
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // A NULL amount or a false `counts` leaves the row out of both charges and payments.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_int64(argv[3]) == 0)
        return;
    const std::int64_t amount = sqlite3_value_int64(argv[0]);
    if (amount > 0) {
        OwingSince::Charge charge{};
        charge.at = state->keep(argv[1]);
        charge.atSize = state->texts.size() - charge.at;
        charge.id = state->keep(argv[2]);
        charge.idSize = state->texts.size() - charge.id;
        charge.amount = amount;
        state->charges.push_back(charge);
    } else if (amount < 0) {
        // Subtracting the negative amount adds to `paid`: 0 - (-120) gives 120. Overflow is only
        // noted here and reported in the final step.
        if (__builtin_sub_overflow(state->paid, amount, &state->paid))
            state->overflow = true;
    }
}

// Adds up the charges from the oldest and picks the first one where the sum exceeds the payments.
// With charges of 100, 50 and 70 and 120 paid, the sums are 100 and 150, so the second is the
// answer; with 150 paid it is the third.
void owingSinceFinal(sqlite3_context* context) {
    OwingSince* state = owingSinceOf(context, false);
    if (!state) {
        sqlite3_result_null(context);
        return;
    }
    auto& charges = state->charges;
    // SQLite's BINARY order of texts (bytes, then length) is string_view's.
    auto before = [state](const OwingSince::Charge& a, const OwingSince::Charge& b) {
        const std::string_view atA = state->occurredAt(a), atB = state->occurredAt(b);
        return atA < atB || (atA == atB && state->id(a) < state->id(b));
    };
    // The party index hands the rows over in order; sort only when it did not.
    if (!std::is_sorted(charges.begin(), charges.end(), before))
        std::stable_sort(charges.begin(), charges.end(), before);
    bool overflow = state->overflow;
    std::int64_t chargedSoFar = 0;
    const OwingSince::Charge* first = nullptr;
    // The loop goes on after a match, since a later charge can still overflow the sum, and that
    // turns the result into an error.
    for (const auto& charge : charges) {
        if (__builtin_add_overflow(chargedSoFar, charge.amount, &chargedSoFar)) {
            overflow = true;
            break;
        }
        if (!first && chargedSoFar > state->paid)
            first = &charge;
    }
    if (overflow) {
        sqlite3_result_error(context, "integer overflow", -1);
    } else if (first) {
        const std::string_view at = state->occurredAt(*first);
        sqlite3_result_text(context, at.data(), static_cast<int>(at.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_result_null(context);
    }
    // SQLite frees only the slot, not the object it points to, so the state is deleted here, after
    // the last use of `at`, which points into it.
    delete state;
    *static_cast<OwingSince**>(sqlite3_aggregate_context(context, 0)) = nullptr;
}

void install(sqlite3* db, const char* name, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    const int rc = sqlite3_create_function_v2(
        db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr, fn, nullptr,
        nullptr, nullptr);
    if (rc != SQLITE_OK)
        DatabaseError::raise(db, rc, QStringLiteral("register ") + QString::fromLatin1(name));
}

}  // namespace

// Functions belong to a single connection, so Connection::open() calls this for each handle; a
// failed registration throws and ends that open.
void installAppFunctions(sqlite3* db) {
    install(db, "velora_key_of", &fold<&keyOf>);
    install(db, "velora_alias_key", &fold<&aliasKeyOf>);
    const int rc = sqlite3_create_function_v2(
        db, "velora_owing_since", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
        nullptr, nullptr, &owingSinceStep, &owingSinceFinal, nullptr);
    if (rc != SQLITE_OK)
        DatabaseError::raise(db, rc, QStringLiteral("register velora_owing_since"));
}

}  // namespace velora::db
