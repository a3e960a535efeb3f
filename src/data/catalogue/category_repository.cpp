/*
 * Reads and writes product categories: watched lists and counts on one side, a guarded save and a
 * name check on the other. Each watched query pairs its SQL with a row reader and a function that
 * turns what was read into the value handed on, so column aliases in the SQL and names in the
 * reader must change together. The save and the name check share one lookup; the save runs it on
 * the connection it then writes with. Refusals leave the write as a thrown CategoryFailure.
 */
#include "data/catalogue/category_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"

namespace velora {

namespace {

const char* const kNameTakenSql =
    "SELECT id FROM categories  WHERE pharmacy_id = ? AND name = ? AND id <> ? LIMIT 1";
const char* const kActiveNameTakenSql =
    "SELECT id FROM categories  WHERE pharmacy_id = ? AND name = ? AND id <> ? AND is_active = 1 "
    "LIMIT 1";

bool nameTakenIn(db::Connection& c, const QString& pharmacyId, const QString& name,
                 const std::optional<QString>& excludedId, bool activeOnly = false) {
    return c
        .queryValue(activeOnly ? kActiveNameTakenSql : kNameTakenSql,
                    {pharmacyId, name, excludedId.value_or(QString())})
        .has_value();
}

CategorySummary categoryOf(const db::Row& row) {
    CategorySummary c;
    c.id = row.get<QString>("id");
    c.name = row.get<std::optional<QString>>("name").value_or(QString());
    c.note = row.get<std::optional<QString>>("note");
    c.colorHex = row.get<std::optional<QString>>("color_hex");
    c.itemCount = row.get<std::optional<std::int64_t>>("item_count").value_or(0);
    // GROUP_CONCAT yields NULL for a category without active products; the empty text then splits
    // into one empty piece, which the check below drops, so forms stays empty.
    for (const QString& piece :
         row.get<std::optional<QString>>("forms").value_or(QString()).split(QLatin1Char(','))) {
        const QString code = piece.trimmed();
        if (code.isEmpty())
            continue;
        const DosageForm form = dosage_form::fromWire(code);
        // DISTINCT in the query compares stored texts, so two texts that read as one form still
        // arrive as two pieces and are joined here.
        if (!c.forms.contains(form))
            c.forms.append(form);
    }
    return c;
}

QList<CategorySummary> categoryListOf(std::vector<CategorySummary> rows) {
    QList<CategorySummary> list;
    for (CategorySummary& c : rows)
        list.append(std::move(c));
    return list;
}

// One dosage form's count of active products.
std::pair<DosageForm, std::int64_t> formCountOf(const db::Row& row) {
    return {dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form")),
            row.get<std::optional<std::int64_t>>("n").value_or(0)};
}

// Adds up by form, since the query groups by stored text and several texts may read as one form.
// Rows (A, 3), (B, 2), (A, 4) become A 7, B 2, with A keeping its first place.
FormCounts formCountsOf(std::vector<std::pair<DosageForm, std::int64_t>> rows) {
    FormCounts counts;
    for (const auto& [form, n] : rows) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [form](const auto& entry) { return entry.first == form; });
        if (it == counts.end())
            counts.append({form, n});
        else
            it->second += n;
    }
    return counts;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<CategorySummary>>> CategoryRepository::watchCategories()
    const {
    // The active-product test sits in the join condition: in WHERE it would drop categories that
    // have no active product. COUNT(p.id) skips the NULL such a category gets from the join, so it
    // counts 0.
    return m_database->watchAll<CategorySummary>(
        "SELECT c.id, c.name, c.note, c.color_hex,"
        " COUNT(p.id) AS item_count,"
        " GROUP_CONCAT(DISTINCT p.dosage_form) AS forms"
        " FROM categories c"
        " LEFT JOIN products p"
        " ON p.category_id = c.id AND p.is_active = 1"
        " WHERE c.is_active = 1"
        " GROUP BY c.id, c.name, c.note, c.color_hex, c.sort_order"
        " ORDER BY c.sort_order, c.name",
        {}, &categoryOf, &categoryListOf);
}

std::shared_ptr<db::WatchedQuery<std::int64_t>> CategoryRepository::watchUnfiledCount() const {
    return m_database->watchOne<std::int64_t>(
        "SELECT COUNT(*) AS n FROM products WHERE is_active = 1 AND "
        "COALESCE(category_id, '') = ''",
        {},
        [](const db::Row& row) { return row.get<std::optional<std::int64_t>>("n").value_or(0); },
        [](std::optional<std::int64_t> n) { return n.value_or(0); });
}

std::shared_ptr<db::WatchedQuery<FormCounts>> CategoryRepository::watchFormCounts() const {
    return m_database->watchAll<std::pair<DosageForm, std::int64_t>>(
        "SELECT dosage_form, COUNT(*) AS n FROM products WHERE is_active = 1 "
        "GROUP BY dosage_form",
        {}, &formCountOf, &formCountsOf);
}

// The dosage-form repository throws this same failure and the alias repository reuses its text, so
// a change of wording shows in all three.
CategoryFailure CategoryFailure::notAllowed() {
    return CategoryFailure(QStringLiteral("التعديل يحتاج صلاحية إدارة المواد."));
}

QCoro::Task<QString> CategoryRepository::save(QString name, QString pharmacyId, QString actorId,
                                              CategorySaveOptions options) const {
    const QString now = canonicalInstantText(m_clock->now());
    const QString id = options.id.value_or(newId());
    const bool creating = !options.id.has_value();
    // The parameters end when save returns its task, so the body holds copies of all it needs.
    auto body = [name, pharmacyId, options, id, creating, now](db::Connection& c) {
        if (nameTakenIn(c, pharmacyId, name, options.id, options.activeOnly))
            throw CategoryFailure(QStringLiteral("يوجد تصنيف بهذا الاسم. اختر اسماً مختلفاً."));
        if (creating) {
            // A new category starts active with sort_order 0, so watchCategories lists it by name
            // among the others at 0, ahead of higher orders.
            c.exec(
                "INSERT INTO categories (id, pharmacy_id, name, color_hex, note, sort_order, "
                "is_active, created_at, updated_at) VALUES (?,?,?,?,?,0,1,?,?)",
                {id, pharmacyId, name, options.colorHex, options.note, now, now});
        } else {
            // Colour and note are overwritten even when the options leave them unset, so a caller
            // must pass the present values to keep them. The sort order and active flag stay as
            // stored.
            c.exec(
                "UPDATE categories SET name = ?, color_hex = ?, note = ?, updated_at = ? WHERE "
                "id = ?",
                {name, options.colorHex, options.note, now, id});
        }
        return id;
    };
    auto refuse = [](gate::Refusal, Permission, const QString&) {
        throw CategoryFailure::notAllowed();
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::right(std::move(actorId), Permission::manageProducts, refuse),
        std::move(body));
}

// A plain read for asking ahead of a save. Its answer can be out of date by the time of the write,
// which is why save looks again for itself.
QCoro::Task<bool> CategoryRepository::nameTaken(std::optional<QString> excludedId, QString name,
                                                QString pharmacyId) const {
    auto body = [excludedId, name, pharmacyId](db::Connection& c) {
        return nameTakenIn(c, pharmacyId, name, excludedId);
    };
    return m_database->read(std::move(body));
}

}  // namespace velora
