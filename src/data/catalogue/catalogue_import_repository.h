#pragma once

#include "core/database/connection_pool.h"
#include "data/catalogue/catalogue_bulk_writer.h"
#include "data/catalogue/category_repository.h"
#include "data/catalogue/product_draft.h"
#include "data/catalogue/product_editor_repository.h"
#include "domain/catalogue/catalogue_import/import_lookups.h"
#include "domain/catalogue/catalogue_import/import_plan.h"
#include "domain/catalogue/catalogue_import/import_row.h"
#include "domain/catalogue/catalogue_import/import_summary.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velora {

class Clock;

// Why a product list could not be read or the template not made; the
// message is shown as it stands.
class CatalogueImportFailure : public std::runtime_error {
public:
    explicit CatalogueImportFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The catalogue import: a chosen file becomes rows (parseWorkbook, off the UI
// thread), the rows a checked plan against the catalogue (buildPlan: three
// reads, then the checks on a background worker), and an accepted plan is
// written through the product editor (commit). Nothing is kept between calls.
//
// commit writes in this order, each step after the previous one: categories,
// new products, barcodes, reference costs, pack counts, label fills; the
// product editor writes in chunks of 250, each its own synchronised
// transaction, so an error that ends the commit leaves the chunks before it
// written (an import of the same file again matches or refuses those rows).
// Its progress is one running count of rows: each row of the plan's `ready`
// counts once, in the first step that touches it, and the count ends at the
// length of `ready`.
class CatalogueImportRepository {
public:
    using Progress = std::function<void(int rowsDone)>;

    CatalogueImportRepository(std::shared_ptr<db::ConnectionPool> database,
                              std::shared_ptr<ProductEditorRepository> editor,
                              std::shared_ptr<CategoryRepository> categories, const Clock& clock);

    // The product rows of an XLSX or CSV file; CatalogueImportFailure for a
    // file that cannot be read as a product list.
    static QList<ImportRow> parseWorkbook(const QByteArray& bytes);
    // parseWorkbook on a background worker.
    static QCoro::Task<QList<ImportRow>> parseWorkbookOffThread(QByteArray bytes);

    QCoro::Task<ImportPlan> buildPlan(QList<ImportRow> rows) const;

    QCoro::Task<ImportSummary> commit(ImportPlan plan, PostingContext context,
                                      Progress onProgress) const;

    // The product a new row makes. A box of several strips with a price
    // sells by the strip at the box price shared out, rounded up to a whole
    // dinar and then to the next 250; otherwise the strip is the box.
    static ProductDraft draftFor(const ImportedProduct& product, std::optional<QString> categoryId);

    // The template workbook's bytes: one sheet "المواد" of text cells, the
    // headers and one example row.
    static QByteArray buildTemplate();

private:
    static QCoro::Task<QList<ImportRowResult>> _validateOffThread(QList<ImportRow> rows,
                                                                  ImportBarcodeOwners barcodeOwners,
                                                                  ImportActiveNames activeNames,
                                                                  ImportNameIndex nameIndex,
                                                                  ImportPackRecords packRecords);
    // An active category of the pharmacy with exactly this trimmed name, else
    // a new one.
    QCoro::Task<QString> _resolveCategory(QString name, QString pharmacyId, QString actorId) const;

    std::shared_ptr<db::ConnectionPool> m_database;
    std::shared_ptr<ProductEditorRepository> m_editor;
    std::shared_ptr<CategoryRepository> m_categories;
    CatalogueBulkWriter m_writer;
};

}  // namespace velora
