/*
 * Looks up scanned barcodes, links a barcode to a product, starts the live catalogue list and
 * supplies the SQL condition for searching by alias. Both barcode paths first expand a code into
 * its equivalent spellings and match them with an IN list of bound values. Reads go straight to
 * the connection pool, while linking goes through a guarded write that checks the person's rights.
 * Expected refusals come back as outcome values, and other errors are left to propagate.
 */
#include "data/catalogue/catalogue_repository.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "domain/catalogue/gs1.h"
#include "domain/common/new_id.h"

namespace velora {

namespace {

// Makes the marks for an IN list, so that values are bound and never pasted into the SQL: 3 gives
// "?,?,?" and 0 gives an empty text.
QString placeholders(qsizetype n) {
    QString text;
    for (qsizetype i = 0; i < n; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return text;
}

}  // namespace

std::shared_ptr<LiveCatalogue> CatalogueRepository::watchCatalogue(
    const QString& warehouseId) const {
    // Each call makes a separate live list, already started when it is returned.
    auto live = std::make_shared<LiveCatalogue>(m_database, warehouseId, *m_clock);
    live->start();
    return live;
}

QCoro::Task<QList<BarcodeMatch>> CatalogueRepository::resolveBarcode(QString code) const {
    const QStringList forms = gtinSpellings(code);
    const QByteArray sql =
        (QStringLiteral("SELECT product_id, units_per_scan FROM product_barcodes "
                        " WHERE barcode IN (") +
         placeholders(forms.size()) + QStringLiteral(")  ORDER BY product_id"))
            .toUtf8();
    // The SQL bytes and spellings are captured by copy because this function is no coroutine and
    // may return before the body runs; the string_view below points into the captured bytes.
    auto body = [sql, forms](db::Connection& c) {
        const db::SqlArgs args(forms.begin(), forms.end());
        const auto rows =
            c.queryAll(std::string_view(sql.constData(), sql.size()), args, [](const db::Row& row) {
                // A null units_per_scan counts as one unit per scan.
                return BarcodeMatch{
                    row.get<QString>("product_id"),
                    row.get<std::optional<std::int64_t>>("units_per_scan").value_or(1)};
            });
        QList<BarcodeMatch> matches;
        // A product may carry several spellings of one code. The rows are ordered by product id,
        // so comparing with the last match is enough to drop repeats: rows for P1, P1, P2 give two
        // matches, the first row of each product.
        for (const BarcodeMatch& match : rows) {
            if (!matches.isEmpty() && matches.back().productId == match.productId)
                continue;
            matches.append(match);
        }
        return matches;
    };
    return m_database->read(std::move(body));
}

QCoro::Task<BarcodeLinkOutcome> CatalogueRepository::linkBarcode(QString code, QString pharmacyId,
                                                                 QString productId,
                                                                 QString actorId) const {
    if (const auto problem = barcodeLinkProblem(code))
        co_return BarcodeLinkOutcome{BarcodeLinkInvalid{*problem}};
    const QString now = canonicalInstantText(m_clock->now());
    // A number is the same code under each of its GTIN spellings; any other
    // text is compared as it stands.
    const QStringList forms = barcodeMatchForms(code);
    // The search for an owner and the insert share one body, so both happen within the same
    // guarded write.
    auto body = [code, forms, pharmacyId, productId, now](db::Connection& c) -> BarcodeLinkOutcome {
        // The comparison in ORDER BY is 1 for the product being linked, so its own row comes
        // first. If P1 and P2 both carry the code and P2 is being linked, the single row returned
        // is P2's and the outcome is "already", not "taken".
        const QByteArray sql =
            (QStringLiteral("SELECT b.id, b.product_id, p.name FROM product_barcodes b "
                            "  JOIN products p ON p.id = b.product_id "
                            " WHERE b.barcode IN (") +
             placeholders(forms.size()) +
             QStringLiteral(") ORDER BY b.product_id = ? DESC, b.id LIMIT 1"))
                .toUtf8();
        db::SqlArgs args(forms.begin(), forms.end());
        // Bound last, because its mark in ORDER BY follows those of the IN list.
        args.emplace_back(productId);
        const auto owner =
            c.queryOne(std::string_view(sql.constData(), sql.size()), args, [](const db::Row& row) {
                return BarcodeLinkTaken{row.get<QString>("product_id"), row.get<QString>("name")};
            });
        if (owner) {
            if (owner->productId == productId)
                return BarcodeLinkAlready{};
            return *owner;
        }
        // Reached only when no spelling has an owner. The code is stored as given, as a
        // non-primary barcode worth one unit per scan.
        c.exec(
            "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
            "is_primary,  created_at) VALUES (?, ?, ?, ?, ?, 0, ?)",
            {newId(), pharmacyId, productId, code, std::int64_t{1}, now});
        return BarcodeLinkOk{};
    };
    // A link is the receiving person's or the products manager's; a refusal
    // is an outcome of its own, not an error.
    struct Refused {};
    // Throwing a type local to this function carries the refusal out of the write, and the catch
    // below takes nothing else, so a database error still reaches the caller.
    auto refuse = [](gate::Refusal, Permission, const QString&) { throw Refused{}; };
    auto guard = gate::WriteGuard::right(std::move(actorId), Permission::receiveStock, refuse)
                     .orRight(Permission::manageProducts);
    try {
        auto linking = gate::guardedWrite(*m_database, std::move(guard), std::move(body));
        co_return co_await std::move(linking);
    } catch (const Refused&) {
    }
    co_return BarcodeLinkOutcome{
        BarcodeLinkNotPermitted{QStringLiteral("لا تملك صلاحية إدارة المواد")}};
}

// A numbered parameter such as ?3 can appear four times in the condition and yet be bound once.
QString CatalogueRepository::aliasSearchSql(int n) {
    const QString p = QStringLiteral("?") + QString::number(n);
    // Alias separators become commas; the application's own fold does the
    // rest, exactly as aliasKey does in C++.
    const QString list = QStringLiteral(
        "velora_alias_key(replace(replace(replace(replace(COALESCE(pr.search_aliases, ''), "
        "'،', ','), ';', ','), char(10), ','), char(13), ','))");
    // The leading comma on both sides ties a match to the start of an alias: in ",alpha,beta" the
    // key "be" is found as ",be", but "eta" is not. An empty key would match on the comma alone,
    // hence the first test. The generic name's aliases are stored one per row, so there the key is
    // compared with the first characters of each.
    return QStringLiteral("(") + p + QStringLiteral(" <> '' AND (\n     instr(',' || ") + list +
           QStringLiteral(", ',' || ") + p +
           QStringLiteral(
               ") > 0\n  OR EXISTS (SELECT 1 FROM generic_aliases ga\n"
               "              WHERE velora_key_of(ga.generic_name) =\n"
               "                    velora_key_of(pr.generic_name)\n"
               "                AND substr(velora_alias_key(ga.alias), 1, length(") +
           p + QStringLiteral(")) = ") + p + QStringLiteral(")))");
}

}  // namespace velora
