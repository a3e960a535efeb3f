/*
 * Turns the stored dosage_forms rows into a complete form list and writes an edited list back.
 * Reading goes from raw rows, which may hold missing or unknown codes, to entries filled up from
 * the built-in catalogue. Writing matches entries to rows by form code, updating those found and
 * inserting the others, with list position as the order the next read sorts by.
 */
#include "data/catalogue/dosage_form_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/catalogue/category_repository.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"

#include <QHash>
#include <QSet>

namespace velora {

namespace {

// One stored dosage_forms row as read: a code may be missing or unknown.
struct DosageFormRepositoryRow {
    std::optional<QString> code;
    std::optional<QString> nameAr;
    std::optional<std::int64_t> active;
};

DosageFormRepositoryRow dosageFormRowOf(const db::Row& row) {
    return DosageFormRepositoryRow{row.get<std::optional<QString>>("code"),
                                   row.get<std::optional<QString>>("name_ar"),
                                   row.get<std::optional<std::int64_t>>("is_active")};
}

// The stored forms in order (unknown codes and repeats skipped), then the
// built-in ones not stored; the built-in catalogue when nothing is stored.
QList<FormEntry> dosageFormsOf(std::vector<DosageFormRepositoryRow> rows) {
    QList<FormEntry> entries;
    QSet<DosageForm> taken;
    // A shortcut: with nothing taken, the last loop would append the same built-in entries.
    if (rows.empty())
        return FormCatalogue::builtIn().entries();
    for (const DosageFormRepositoryRow& row : rows) {
        const auto& code = row.code;
        if (!code)
            continue;
        // Compares wire codes exactly instead of calling fromWire, which returns a form for
        // whatever it is given and so could not show that a code is unknown.
        const auto& forms = dosage_form::values();
        const auto it = std::find_if(forms.begin(), forms.end(),
                                     [&](DosageForm f) { return dosage_form::wire(f) == *code; });
        // The first row of a form wins. Rows A, unknown, A give one entry for A, with the name and
        // flag of the first.
        if (it == forms.end() || taken.contains(*it))
            continue;
        taken.insert(*it);
        // A missing flag counts as active; a stored value other than 1 counts as inactive.
        entries.append(FormEntry{*it, row.nameAr, !row.active || *row.active == 1});
    }
    for (const FormEntry& entry : FormCatalogue::builtIn().entries()) {
        if (!taken.contains(entry.form))
            entries.append(entry);
    }
    return entries;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<FormEntry>>> DosageFormRepository::watchCatalogue() const {
    // The order reaches dosageFormsOf through the row sequence alone; sort_order itself is not
    // read into the row struct.
    return m_database->watchAll<DosageFormRepositoryRow>(
        "SELECT code, name_ar, sort_order, is_active\n"
        "FROM dosage_forms\n"
        "ORDER BY sort_order, code",
        {}, &dosageFormRowOf, &dosageFormsOf);
}

QCoro::Task<> DosageFormRepository::saveAll(QString actorId, QList<FormEntry> entries,
                                            QString pharmacyId) const {
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [entries, pharmacyId, now](db::Connection& c) {
        // Row ids by form code, read once before the loop and not extended by its inserts, so
        // entries should name each form at most once.
        QHash<QString, QString> ids;
        const auto stored =
            c.queryAll("SELECT id, code FROM dosage_forms WHERE pharmacy_id = ?", {pharmacyId},
                       [](const db::Row& row) {
                           return std::pair(row.get<QString>("code"), row.get<QString>("id"));
                       });
        for (const auto& [code, id] : stored)
            ids.insert(code, id);
        // Forms absent from entries keep their rows untouched, old sort_order included; nothing is
        // deleted here. The first entry gets sort_order 0, the second 1.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const FormEntry& entry = entries[i];
            const QString trimmedName = entry.name.value_or(QString()).trimmed();
            // A blank name is stored as no name, so the reader gets an empty optional and not an
            // empty text.
            const std::optional<QString> name =
                trimmedName.isEmpty() ? std::nullopt : std::optional(trimmedName);
            const QString code = dosage_form::wire(entry.form);
            const std::int64_t active = entry.active ? 1 : 0;
            const auto it = ids.constFind(code);
            if (it == ids.constEnd()) {
                c.exec(
                    "INSERT INTO dosage_forms (id, pharmacy_id, code, name_ar,  sort_order, "
                    "is_active, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)",
                    {newId(), pharmacyId, code, name, std::int64_t{i}, active, now, now});
            } else {
                // Keeps the row's id and created_at, so saving the list again does not make its
                // forms look new.
                c.exec(
                    "UPDATE dosage_forms SET name_ar = ?, sort_order = ?,  is_active = ?, "
                    "updated_at = ? WHERE id = ?",
                    {name, std::int64_t{i}, active, now, *it});
            }
        }
    };
    auto refuse = [](gate::Refusal, Permission, const QString&) {
        throw CategoryFailure::notAllowed();
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::right(std::move(actorId), Permission::manageProducts, refuse),
        std::move(body));
}

}  // namespace velora
