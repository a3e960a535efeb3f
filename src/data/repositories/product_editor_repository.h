#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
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

// The one writer of product rows. For now: what keeps a product from being
// deleted, and the deletion itself.
class ProductEditorRepository {
public:
    explicit ProductEditorRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // The Arabic reason the product cannot be deleted now, or none; re-read
    // whenever a table that can refer to it changes.
    std::shared_ptr<db::WatchedQuery<std::optional<QString>>> watchDeleteBlocker(
        const QString& productId) const;

    // Deletes the product and its barcodes in one synchronised transaction
    // after asking the blockers again inside it; ProductEditorFailure when it
    // is gone or something still refers to it.
    QCoro::Task<> deleteProduct(QString productId) const;

    // The blocker query itself, once, on a transaction's connection.
    static std::optional<QString> deleteBlocker(db::Connection& transaction,
                                                const QString& productId);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
