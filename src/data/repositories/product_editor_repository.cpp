/*
 * Decides whether a product may be deleted and, if so, deletes it. One SQL query, built once from
 * a table of blockers, yields the first reason against deletion or NULL. The watched query and the
 * delete transaction both run it through the same row reader, so they apply the same rules.
 * Deletion asks again on its own connection, because a watched answer may be stale by then.
 */
#include "data/repositories/product_editor_repository.h"

#include "core/database/synced_transaction.h"

#include <array>
#include <utility>

namespace velora {

namespace {

// In order: the first table that names the product gives the reason.
constexpr std::array<std::pair<const char*, const char16_t*>, 10> kBlockers{{
    {"stock_movements", u"للمادة حركة مخزون"},
    {"stock_snapshots", u"للمادة حركة مخزون"},
    {"batches", u"للمادة دفعات مستلمة"},
    {"invoice_items", u"المادة واردة في فاتورة"},
    {"waste_records", u"للمادة سجل تالف"},
    {"stock_count_lines", u"المادة واردة في جرد"},
    {"price_changes", u"للمادة سجل تغيير سعر"},
    {"pack_corrections", u"للمادة تصحيح تعبئة"},
    {"kit_items", u"المادة ضمن مجموعة"},
    {"rep_bonus_commitments", u"المادة ضمن بونص مندوب"},
}};

// The parked bills are JSON texts: the product blocks only where its id
// stands as a whole JSON string, never as a piece of another text.
const QString& blockerSql() {
    static const QString sql = [] {
        // Each reason is pasted into a quoted SQL literal, so it must hold no single quote. The
        // product id is bound once, as ?1, for all branches.
        QString s = QStringLiteral("SELECT CASE");
        for (const auto& [table, reason] : kBlockers) {
            s += QStringLiteral(" WHEN EXISTS (SELECT 1 FROM ") + QString::fromLatin1(table) +
                 QStringLiteral(" WHERE product_id = ?1) THEN '") + QString::fromUtf16(reason) +
                 QStringLiteral("'");
        }
        // With id p1 the search text is "p1" with its quotes, which "p12" does not contain. There
        // is no ELSE, so an unreferenced product gives NULL.
        s += QStringLiteral(
            " WHEN EXISTS (SELECT 1 FROM parked_bills WHERE instr(payload, '\"' || ?1 || '\"') > "
            "0) THEN 'المادة في فاتورة مفتوحة على هذا الجهاز' END AS blocker");
        return s;
    }();
    return sql;
}

std::optional<QString> readBlocker(db::Statement& s) {
    return s.step() ? s.columnTextOrNull(0) : std::nullopt;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<std::optional<QString>>>
ProductEditorRepository::watchDeleteBlocker(const QString& productId) const {
    return m_database->watch<std::optional<QString>>(blockerSql(), {productId}, &readBlocker);
}

std::optional<QString> ProductEditorRepository::deleteBlocker(db::Connection& transaction,
                                                              const QString& productId) {
    // Held in a named local because the string_view passed to prepare does not own its bytes.
    const QByteArray sql = blockerSql().toUtf8();
    db::Statement s = transaction.prepare(std::string_view(sql.constData(), sql.size()));
    s.bind(1, productId);
    return readBlocker(s);
}

QCoro::Task<> ProductEditorRepository::deleteProduct(QString productId) const {
    auto body = [productId](db::Connection& c) {
        // Both checks come before the first DELETE, so a refusal has removed nothing.
        if (!c.queryValue("SELECT id FROM products WHERE id = ?", {productId}))
            throw ProductEditorFailure(QStringLiteral("لم تعد هذه المادة موجودة"));
        if (const auto reason = deleteBlocker(c, productId))
            throw ProductEditorFailure(*reason + QStringLiteral("، فلا يمكن حذفها"));
        // Barcodes go first, so no barcode row is left naming a deleted product.
        c.exec("DELETE FROM product_barcodes WHERE product_id = ?", {productId});
        c.exec("DELETE FROM products WHERE id = ?", {productId});
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    co_await std::move(task);
}

}  // namespace velora
