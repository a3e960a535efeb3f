/*
 * Guards a product write by throwing ProductEditorFailure, either for a missing right or for a
 * barcode held elsewhere, while the list cleaning only filters and never refuses.
 */
#include "data/catalogue/product_writes.h"

#include "domain/catalogue/gs1.h"

#include <string>

namespace velora::product_writes {

gate::WriteGuard manageProductsGuard(const PostingContext& context) {
    return gate::WriteGuard::right(
        context.actorId, Permission::manageProducts, [](gate::Refusal, Permission, const QString&) {
            // The refusal's kind is ignored, so each one gives the same message.
            throw ProductEditorFailure(QStringLiteral("لا تملك صلاحية إدارة المواد"));
        });
}

QStringList cleanBarcodes(const QStringList& barcodes) {
    QStringList out;
    for (const QString& raw : barcodes) {
        const QString code = raw.trimmed();
        // Trimming comes first, so " 12", "12" and " " leave one "12"; "012" would stay beside it.
        if (!code.isEmpty() && !out.contains(code))
            out.append(code);
    }
    return out;
}

void refuseIfTaken(db::Connection& c, const QString& barcode, const QString& productId) {
    // The same GTIN under another spelling is the same code: a scan finds
    // every spelling, so it must not get a second owner.
    const QStringList forms = barcodeMatchForms(barcode);
    std::string sql =
        "SELECT p.name FROM product_barcodes b JOIN products p ON p.id = b.product_id "
        "WHERE b.product_id <> ? AND b.barcode IN (";
    db::SqlArgs args{productId};
    for (const QString& form : forms) {
        // The product id is already bound, so size 1 means the first form: two forms give "?, ?".
        sql += args.size() == 1 ? "?" : ", ?";
        args.emplace_back(form);
    }
    // The lowest row id decides which owner is named when several match.
    sql += ") ORDER BY b.id LIMIT 1";
    if (auto owner = c.queryOne<QString>(sql, args))
        throw ProductEditorFailure(QStringLiteral("هذا الباركود مسجّل على «") + *owner +
                                   QStringLiteral("»"));
}

}  // namespace velora::product_writes
