#include "data/catalogue/catalogue_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/instant_text.h"
#include "domain/catalogue/gs1.h"
#include "domain/common/new_id.h"

#include <QDateTime>

namespace velora {

namespace {

QString placeholders(qsizetype n) {
    QString text;
    for (qsizetype i = 0; i < n; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return text;
}

}  // namespace

std::shared_ptr<LiveCatalogue> CatalogueRepository::watchCatalogue(
    const QString& warehouseId) const {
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
    auto body = [sql, forms](db::Connection& c) {
        db::Statement s = c.prepare(std::string_view(sql.constData(), sql.size()));
        for (qsizetype i = 0; i < forms.size(); ++i)
            s.bind(static_cast<int>(i + 1), forms[i]);
        QList<BarcodeMatch> matches;
        while (s.step()) {
            const QString product = s.columnText(0);
            if (!matches.isEmpty() && matches.back().productId == product)
                continue;
            matches.append(BarcodeMatch{product, s.columnIntOrNull(1).value_or(1)});
        }
        return matches;
    };
    auto task = m_database->read(std::move(body));
    co_return co_await std::move(task);
}

QCoro::Task<BarcodeLinkOutcome> CatalogueRepository::linkBarcode(QString code, QString pharmacyId,
                                                                 QString productId) const {
    if (const auto problem = barcodeLinkProblem(code))
        co_return BarcodeLinkInvalid{*problem};
    const QString now = canonicalInstantText(QDateTime::currentDateTimeUtc());
    // A number is the same code under each of its GTIN spellings; any other
    // text is compared as it stands.
    const QStringList forms = barcodeMatchForms(code);
    auto body = [code, forms, pharmacyId, productId, now](db::Connection& c) -> BarcodeLinkOutcome {
        const QByteArray sql =
            (QStringLiteral("SELECT b.id, b.product_id, p.name FROM product_barcodes b "
                            "  JOIN products p ON p.id = b.product_id "
                            " WHERE b.barcode IN (") +
             placeholders(forms.size()) +
             QStringLiteral(") ORDER BY b.product_id = ? DESC, b.id LIMIT 1"))
                .toUtf8();
        db::Statement s = c.prepare(std::string_view(sql.constData(), sql.size()));
        int index = 1;
        for (const QString& form : forms)
            s.bind(index++, form);
        s.bind(index, productId);
        if (s.step()) {
            if (s.columnText(1) == productId)
                return BarcodeLinkAlready{};
            return BarcodeLinkTaken{s.columnText(1), s.columnText(2)};
        }
        c.exec(
            "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
            "is_primary,  created_at) VALUES (?, ?, ?, ?, ?, 0, ?)",
            {newId(), pharmacyId, productId, code, std::int64_t{1}, now});
        return BarcodeLinkOk{};
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    co_return co_await std::move(task);
}

QString CatalogueRepository::aliasSearchSql(int n) {
    const QString p = QStringLiteral("?") + QString::number(n);
    // Alias separators become commas; the application's own fold does the
    // rest, exactly as aliasKey does in C++.
    const QString list = QStringLiteral(
        "velora_alias_key(replace(replace(replace(replace(COALESCE(pr.search_aliases, ''), "
        "'،', ','), ';', ','), char(10), ','), char(13), ','))");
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
