#pragma once

#include "data/inventory/shortage_repository.h"
#include "data/purchasing/purchase_repository.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/purchasing/purchase_field_text.h"
#include "features/purchasing/application/purchase_action.h"
#include "kit/catalogue/picker_item.h"
#include "kit/theme/tone.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora::buy_functions {

// A typed expiry, read by the one expiry reading of every buy screen.
inline purchase_field_text::ExpiryReading readExpiry(const QString& text) {
    return purchase_field_text::readExpiry(text);
}

// Whole months from b to a; days do not count.
int monthsUntil(const QDate& a, const QDate& b);

// "03/26".
QString expiryShort(const QDate& date);

// The digits of a box read as a number; 0 when there are none or they do not
// fit 64 bits.
std::int64_t digits(const QString& text);

// The catalogue in shortage-first order for a folded key: the products on the
// shortage list that match, then the others that match, each in catalogue
// order. An empty key keeps every product.
CatalogueList shortageFirst(const CatalogueList& catalogue, const QList<ShortageRow>& shortages,
                            const QString& key);

// The product picker's rows for a folded key, in shortage-first order.
QList<PickerItem> pickerItems(const CatalogueList& catalogue, const QList<ShortageRow>& shortages,
                              const QHash<QString, std::int64_t>& lastBoxCosts, const QString& key);

// A snack bar the posting leaves behind.
struct BuyMessage {
    QString text;
    Tone tone = Tone::ok;
    int width = 420;
    int durationMs = 3000;
    friend bool operator==(const BuyMessage&, const BuyMessage&) = default;
};

// What a posting that succeeded says: the posted line, and a second message
// when the cost variance is above 100 dinars either way.
QList<BuyMessage> postedMessages(const PostedPurchase& posted);

// What follows a posting that gave nothing.
struct SubmitRefusal {
    // The supplier's paper number is already posted: ask whether this is a
    // further part of it.
    bool askDocClash = false;
    std::optional<BuyMessage> message;
    friend bool operator==(const SubmitRefusal&, const SubmitRefusal&) = default;
};

SubmitRefusal refusalOf(const PurchaseState& state, bool continuing);

}  // namespace velora::buy_functions
