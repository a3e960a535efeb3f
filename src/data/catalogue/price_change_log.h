#pragma once

#include "core/database/connection.h"
#include "domain/session/posting_gate.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velora {

// Which selling price changed.
enum class PriceField { strip, box, piece };
// What caused the change.
enum class PriceChangeSource { productForm, purchase, openingBalance };

namespace price_field {
QString wire(PriceField field);  // "default", "box", "piece"
QString toString(PriceField field);
}  // namespace price_field
namespace price_change_source {
QString wire(PriceChangeSource source);  // "product_form", "purchase", "opening_balance"
QString toString(PriceChangeSource source);
}  // namespace price_change_source

// (old, new) prices in IQD; none for a price that is not set.
using PricePair = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
// In the order the rows are written.
using PriceChanges = std::vector<std::pair<PriceField, PricePair>>;

// A call that breaks the log's contract: a programming error of the caller.
class PriceChangeArgumentError : public std::invalid_argument {
public:
    PriceChangeArgumentError(QString name, const QString& message)
        : std::invalid_argument(message.toStdString()), m_name(std::move(name)) {}
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

// The one writer of price_changes. Runs inside the caller's synchronised
// transaction, so a price is never stored without its log rows or the other
// way round.
class PriceChangeLog {
public:
    // One row per field whose old and new prices differ, stamped with the
    // context's pharmacy, actor and terminal and with `occurredAt`. The
    // purchase invoice id is given exactly for a purchase, else
    // PriceChangeArgumentError before anything is written. Returns the rows
    // written.
    static int record(db::Connection& transaction, const PostingContext& context,
                      const QString& occurredAt, const PriceChanges& changes,
                      const QString& productId, PriceChangeSource source,
                      const std::optional<QString>& purchaseInvoiceId = std::nullopt);
};

}  // namespace velora
