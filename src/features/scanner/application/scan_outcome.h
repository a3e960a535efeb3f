#pragma once

#include "domain/catalogue/catalogue_item.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace velora {

// What became of one scan (or of linking a waiting code). Every case carries
// the trimmed code; the outcome of a link carries the code that waited.

// The product went into the active bill.
struct ScanAdded {
    QString code;
    friend bool operator==(const ScanAdded&, const ScanAdded&) = default;
};
// The product was counted into the purchase being entered.
struct ScanAddedToList {
    QString code;
    CatalogueItem item;
    friend bool operator==(const ScanAddedToList&, const ScanAddedToList&) = default;
};
// One product, but selling is not possible now (no posting context).
struct ScanBlocked {
    QString code;
    friend bool operator==(const ScanBlocked&, const ScanBlocked&) = default;
};
// One product that this warehouse's catalogue does not hold.
struct ScanUnstocked {
    QString code;
    friend bool operator==(const ScanUnstocked&, const ScanUnstocked&) = default;
};
// Several products carry the code; the names of those in the catalogue.
struct ScanAmbiguous {
    QString code;
    QStringList names;
    friend bool operator==(const ScanAmbiguous&, const ScanAmbiguous&) = default;
};
// The code cannot be a product barcode, or a link was refused as invalid.
struct ScanUnreadable {
    QString code;
    QString reason;
    friend bool operator==(const ScanUnreadable&, const ScanUnreadable&) = default;
};
// No product carries the code, or the scan was empty.
struct ScanUnknown {
    QString code;
    friend bool operator==(const ScanUnknown&, const ScanUnknown&) = default;
};
// A carton's batch and expiry went onto the purchase line just counted.
struct ScanDetailsApplied {
    QString code;
    QString productName;
    std::optional<QString> batch;
    std::optional<QDate> expiry;
    friend bool operator==(const ScanDetailsApplied&, const ScanDetailsApplied&) = default;
};
// A carton's batch or expiry with nowhere to go.
struct ScanDetailsUnmatched {
    QString code;
    std::optional<QString> batch;
    std::optional<QDate> expiry;
    friend bool operator==(const ScanDetailsUnmatched&, const ScanDetailsUnmatched&) = default;
};
// Handed to the open stock screen as its search.
struct ScanSentToScreen {
    QString code;
    friend bool operator==(const ScanSentToScreen&, const ScanSentToScreen&) = default;
};
// A posted document's number: the receipts page shows it.
struct ScanOpenedReceipt {
    QString code;
    friend bool operator==(const ScanOpenedReceipt&, const ScanOpenedReceipt&) = default;
};
// The scanner test was capturing: only recorded.
struct ScanObserved {
    QString code;
    friend bool operator==(const ScanObserved&, const ScanObserved&) = default;
};
// The waiting code already belongs to another product.
struct ScanLinkRefused {
    QString code;
    QString holderName;
    friend bool operator==(const ScanLinkRefused&, const ScanLinkRefused&) = default;
};
// The person at the till may not link codes to products.
struct ScanLinkNotPermitted {
    QString code;
    QString reason;
    friend bool operator==(const ScanLinkNotPermitted&, const ScanLinkNotPermitted&) = default;
};

using ScanOutcome = std::variant<ScanAdded, ScanAddedToList, ScanBlocked, ScanUnstocked,
                                 ScanAmbiguous, ScanUnreadable, ScanUnknown, ScanDetailsApplied,
                                 ScanDetailsUnmatched, ScanSentToScreen, ScanOpenedReceipt,
                                 ScanObserved, ScanLinkRefused, ScanLinkNotPermitted>;

namespace scan_outcome {
// The code an outcome carries.
QString codeOf(const ScanOutcome& outcome);
// Whether the terminal plays the alert (else the click) after it.
bool alerts(const ScanOutcome& outcome);
}  // namespace scan_outcome

}  // namespace velora
