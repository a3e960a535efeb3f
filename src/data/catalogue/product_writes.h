#pragma once

#include "core/database/connection.h"
#include "data/gate/write_guard.h"
#include "domain/session/posting_gate.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velora {

// The active product that already bears a trade name.
struct ProductClash {
    QString id;
    QString name;
    friend bool operator==(const ProductClash&, const ProductClash&) = default;
};

// A refused product write; the message is shown as it stands.
class ProductEditorFailure : public std::runtime_error {
public:
    explicit ProductEditorFailure(const QString& message,
                                  std::optional<ProductClash> clash = std::nullopt)
        : std::runtime_error(message.toStdString()),
          m_message(message),
          m_clash(std::move(clash)) {}
    const QString& message() const { return m_message; }
    const std::optional<ProductClash>& clash() const { return m_clash; }

private:
    QString m_message;
    std::optional<ProductClash> m_clash;
};

// The steps every product write shares, the editor's and the bulk writer's,
// inside the caller's transaction.
namespace product_writes {

// The guard of every product write: the right to manage products, refused
// with the editor's own failure.
gate::WriteGuard manageProductsGuard(const PostingContext& context);
// Trimmed, blanks dropped, repeats dropped, order kept; compared as exact
// text (whether a code is taken is refuseIfTaken's question).
QStringList cleanBarcodes(const QStringList& barcodes);
// Refuses a barcode that another product (active or not) already holds under
// any of its matching forms (barcodeMatchForms: every GTIN spelling of an
// all-digit code, other codes as they stand), with the message that names
// that product. The product's own rows never count.
void refuseIfTaken(db::Connection& transaction, const QString& barcode, const QString& productId);

}  // namespace product_writes

}  // namespace velora
