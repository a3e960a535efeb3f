#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/catalogue/product_draft.h"
#include "data/catalogue/product_writes.h"
#include "data/gate/write_guard.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velora {

class Clock;

// One stored barcode of a product.
struct ProductBarcode {
    QString barcode;
    QString id;
    bool isPrimary = false;
    friend bool operator==(const ProductBarcode&, const ProductBarcode&) = default;
};

// The product that carries a code.
struct BarcodeOwner {
    QString name;
    QString productId;
    friend bool operator==(const BarcodeOwner&, const BarcodeOwner&) = default;
};

// The stored values of the form's fields that the live catalogue does not
// carry, so that an edit never clears them unseen.
struct ProductEditorFields {
    std::optional<QString> manufacturer;
    std::optional<QString> categoryId;
    friend bool operator==(const ProductEditorFields&, const ProductEditorFields&) = default;
};

// The code at which an adoption stopped, and why (BarcodeLinkInvalid or
// BarcodeLinkTaken). Nothing of the adoption was written.
struct BarcodeAdoptionRefused {
    QString code;
    BarcodeLinkOutcome outcome;
    friend bool operator==(const BarcodeAdoptionRefused&, const BarcodeAdoptionRefused&) = default;
};

// The one writer of product rows. Every write runs in one synchronised
// transaction and first asks whether the acting person holds the right to
// manage products; a refusal leaves no row, no outbox entry and no price row.
class ProductEditorRepository {
public:
    ProductEditorRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // A new product with its barcodes; returns its id.
    QCoro::Task<QString> create(PostingContext context, ProductDraft draft) const;
    // Rewrites the editable columns, logs the price changes and brings the
    // barcodes in line with the draft.
    QCoro::Task<> update(PostingContext context, ProductDraft draft, QString productId) const;
    // Links every code to an existing product in one transaction, or none of
    // them: none on success, else the first refused code.
    QCoro::Task<std::optional<BarcodeAdoptionRefused>> adoptBarcodes(PostingContext context,
                                                                     QStringList codes,
                                                                     QString productId) const;

    // The catalogue import's new products, in chunks of 250 (one synchronised
    // transaction each): the checks and insert of `create`, with a sale price
    // of 0 allowed, and names unique among active products across the call.
    // One result per draft in input order, none for a created product; a
    // refused draft writes nothing and never stops the others. `progress`
    // gets the drafts handled so far after each chunk.
    QCoro::Task<QList<std::optional<ProductEditorFailure>>> createMany(
        PostingContext context, QList<ProductDraft> drafts,
        std::function<void(int handled)> progress) const;

    // Primary first, then in the order they were stored.
    QCoro::Task<QList<ProductBarcode>> barcodesFor(QString productId) const;
    // The product holding the code, active or not; an all-digit code is found
    // under every GTIN spelling. None for a blank code (without a query).
    QCoro::Task<std::optional<BarcodeOwner>> ownerOf(QString code) const;
    // Whether any stock movement or snapshot names the product.
    QCoro::Task<bool> hasStockHistory(QString productId) const;
    // The stored manufacturer and category; none when the product is gone.
    QCoro::Task<std::optional<ProductEditorFields>> editorFields(QString productId) const;

    // The reason the product cannot be deleted now, or none; re-read whenever
    // a table that can refer to it changes.
    std::shared_ptr<db::WatchedQuery<std::optional<QString>>> watchDeleteBlocker(
        const QString& productId) const;
    // Deletes the product and its barcodes after asking the blockers again
    // inside the transaction.
    QCoro::Task<> deleteProduct(PostingContext context, QString productId) const;

    // The blocker query itself, once, on a transaction's connection.
    static std::optional<QString> deleteBlocker(db::Connection& transaction,
                                                const QString& productId);

    // The steps shared with bulk writes, inside the caller's transaction.
    // The draft's own checks; returns the trimmed name.
    static QString checkDraft(const ProductDraft& draft, bool allowUnpriced = false);
    // Inserts a checked product and its barcodes.
    static void insertNew(db::Connection& transaction, const QString& now,
                          const PostingContext& context, const ProductDraft& draft,
                          const QString& id, const QString& name);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
