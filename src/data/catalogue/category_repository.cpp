#include "data/catalogue/category_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/instant_text.h"
#include "data/staff/staff_rights.h"
#include "domain/common/new_id.h"

#include <QDateTime>

namespace velora {

namespace {

const char* const kNameTakenSql =
    "SELECT id FROM categories  WHERE pharmacy_id = ? AND name = ? AND id <> ? LIMIT 1";

bool nameTakenIn(db::Connection& c, const QString& pharmacyId, const QString& name,
                 const std::optional<QString>& excludedId) {
    return c.queryValue(kNameTakenSql, {pharmacyId, name, excludedId.value_or(QString())})
        .has_value();
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<CategorySummary>>> CategoryRepository::watchCategories()
    const {
    return m_database->watch<QList<CategorySummary>>(
        QStringLiteral("SELECT c.id, c.name, c.note, c.color_hex,"
                       " COUNT(p.id) AS item_count,"
                       " GROUP_CONCAT(DISTINCT p.dosage_form) AS forms"
                       " FROM categories c"
                       " LEFT JOIN products p"
                       " ON p.category_id = c.id AND p.is_active = 1"
                       " WHERE c.is_active = 1"
                       " GROUP BY c.id, c.name, c.note, c.color_hex, c.sort_order"
                       " ORDER BY c.sort_order, c.name"),
        {}, [](db::Statement& s) {
            QList<CategorySummary> list;
            while (s.step()) {
                CategorySummary c;
                c.id = s.columnText("id");
                c.name = s.columnTextOrNull("name").value_or(QString());
                c.note = s.columnTextOrNull("note");
                c.colorHex = s.columnTextOrNull("color_hex");
                c.itemCount = s.columnIntOrNull("item_count").value_or(0);
                for (const QString& piece :
                     s.columnTextOrNull("forms").value_or(QString()).split(QLatin1Char(','))) {
                    const QString code = piece.trimmed();
                    if (code.isEmpty())
                        continue;
                    const DosageForm form = dosage_form::fromWire(code);
                    if (!c.forms.contains(form))
                        c.forms.append(form);
                }
                list.append(std::move(c));
            }
            return list;
        });
}

std::shared_ptr<db::WatchedQuery<std::int64_t>> CategoryRepository::watchUnfiledCount() const {
    return m_database->watch<std::int64_t>(
        QStringLiteral("SELECT COUNT(*) AS n FROM products WHERE is_active = 1 AND "
                       "COALESCE(category_id, '') = ''"),
        {}, [](db::Statement& s) {
            return s.step() ? s.columnIntOrNull("n").value_or(0) : std::int64_t{0};
        });
}

std::shared_ptr<db::WatchedQuery<FormCounts>> CategoryRepository::watchFormCounts() const {
    return m_database->watch<FormCounts>(
        QStringLiteral("SELECT dosage_form, COUNT(*) AS n FROM products WHERE is_active = 1 "
                       "GROUP BY dosage_form"),
        {}, [](db::Statement& s) {
            FormCounts counts;
            while (s.step()) {
                const DosageForm form = dosage_form::fromWire(s.columnTextOrNull("dosage_form"));
                const std::int64_t n = s.columnIntOrNull("n").value_or(0);
                auto it = std::find_if(counts.begin(), counts.end(),
                                       [form](const auto& entry) { return entry.first == form; });
                if (it == counts.end())
                    counts.append({form, n});
                else
                    it->second += n;
            }
            return counts;
        });
}

CategoryFailure CategoryFailure::notAllowed() {
    return CategoryFailure(QStringLiteral("التعديل يحتاج صلاحية إدارة المواد."));
}

QCoro::Task<QString> CategoryRepository::save(QString name, QString pharmacyId, QString actorId,
                                              CategorySaveOptions options) const {
    const QString now = canonicalInstantText(QDateTime::currentDateTimeUtc());
    const QString id = options.id.value_or(newId());
    const bool creating = !options.id.has_value();
    auto body = [name, pharmacyId, actorId, options, id, creating, now](db::Connection& c) {
        staff_rights::requireRight(c, actorId, Permission::manageProducts,
                                   [] { return CategoryFailure::notAllowed(); });
        if (nameTakenIn(c, pharmacyId, name, options.id))
            throw CategoryFailure(QStringLiteral("يوجد تصنيف بهذا الاسم. اختر اسماً مختلفاً."));
        const auto text = [](const std::optional<QString>& v) {
            return v ? db::SqlValue{*v} : db::SqlValue{nullptr};
        };
        if (creating) {
            c.exec(
                "INSERT INTO categories (id, pharmacy_id, name, color_hex, note, sort_order, "
                "is_active, created_at, updated_at) VALUES (?,?,?,?,?,0,1,?,?)",
                {id, pharmacyId, name, text(options.colorHex), text(options.note), now, now});
        } else {
            c.exec(
                "UPDATE categories SET name = ?, color_hex = ?, note = ?, updated_at = ? WHERE "
                "id = ?",
                {name, text(options.colorHex), text(options.note), now, id});
        }
        return id;
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    co_return co_await std::move(task);
}

QCoro::Task<bool> CategoryRepository::nameTaken(std::optional<QString> excludedId, QString name,
                                                QString pharmacyId) const {
    auto body = [excludedId, name, pharmacyId](db::Connection& c) {
        return nameTakenIn(c, pharmacyId, name, excludedId);
    };
    auto task = m_database->read(std::move(body));
    co_return co_await std::move(task);
}

}  // namespace velora
