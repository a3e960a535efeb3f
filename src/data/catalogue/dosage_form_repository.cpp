#include "data/catalogue/dosage_form_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/instant_text.h"
#include "domain/common/new_id.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace velora {

std::shared_ptr<db::WatchedQuery<QList<FormEntry>>> DosageFormRepository::watchCatalogue() const {
    return m_database->watch<QList<FormEntry>>(
        QStringLiteral("SELECT code, name_ar, sort_order, is_active\n"
                       "FROM dosage_forms\n"
                       "ORDER BY sort_order, code"),
        {}, [](db::Statement& s) {
            QList<FormEntry> entries;
            QSet<DosageForm> taken;
            bool anyRow = false;
            while (s.step()) {
                anyRow = true;
                const auto code = s.columnTextOrNull("code");
                if (!code)
                    continue;
                const auto& forms = dosage_form::values();
                const auto it = std::find_if(forms.begin(), forms.end(), [&](DosageForm f) {
                    return dosage_form::wire(f) == *code;
                });
                if (it == forms.end() || taken.contains(*it))
                    continue;
                taken.insert(*it);
                const auto active = s.columnIntOrNull("is_active");
                entries.append(
                    FormEntry{*it, s.columnTextOrNull("name_ar"), !active || *active == 1});
            }
            if (!anyRow)
                return FormCatalogue::builtIn().entries();
            for (const FormEntry& entry : FormCatalogue::builtIn().entries()) {
                if (!taken.contains(entry.form))
                    entries.append(entry);
            }
            return entries;
        });
}

QCoro::Task<> DosageFormRepository::saveAll(QList<FormEntry> entries, QString pharmacyId) const {
    const QString now = canonicalInstantText(QDateTime::currentDateTimeUtc());
    auto body = [entries, pharmacyId, now](db::Connection& c) {
        QHash<QString, QString> ids;
        {
            db::Statement s = c.prepare("SELECT id, code FROM dosage_forms WHERE pharmacy_id = ?");
            s.bind(1, pharmacyId);
            while (s.step())
                ids.insert(s.columnText(1), s.columnText(0));
        }
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const FormEntry& entry = entries[i];
            const QString trimmedName = entry.name.value_or(QString()).trimmed();
            const db::SqlValue name =
                trimmedName.isEmpty() ? db::SqlValue{nullptr} : db::SqlValue{trimmedName};
            const QString code = dosage_form::wire(entry.form);
            const std::int64_t active = entry.active ? 1 : 0;
            const auto it = ids.constFind(code);
            if (it == ids.constEnd()) {
                c.exec(
                    "INSERT INTO dosage_forms (id, pharmacy_id, code, name_ar,  sort_order, "
                    "is_active, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)",
                    {newId(), pharmacyId, code, name, std::int64_t{i}, active, now, now});
            } else {
                c.exec(
                    "UPDATE dosage_forms SET name_ar = ?, sort_order = ?,  is_active = ?, "
                    "updated_at = ? WHERE id = ?",
                    {name, std::int64_t{i}, active, now, *it});
            }
        }
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    co_await std::move(task);
}

}  // namespace velora
