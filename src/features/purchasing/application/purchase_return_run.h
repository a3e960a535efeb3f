#pragma once

#include "domain/session/posting_gate.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;

// What a new supplier return came to: the refusal's text, or the line that
// says what was issued; neither when the dialog was closed.
struct PurchaseReturnOutcome {
    std::optional<QString> error;
    std::optional<QString> message;

    friend bool operator==(const PurchaseReturnOutcome&, const PurchaseReturnOutcome&) = default;
};

struct PurchaseReturnRunOptions {
    // Only batches that expire soon or have expired are offered at first.
    bool expiringOnly = false;
    // A scanned code the dialog starts searching for.
    std::optional<QString> scan;
};

// Opens the new-return dialog over `context` and posts what it closes with
// under `posting`, one document per delivery. A refusal comes back as the
// error; any other failure propagates.
QCoro::Task<PurchaseReturnOutcome> runPurchaseReturn(QWidget* context, ProviderContainer& container,
                                                     PostingContext posting,
                                                     PurchaseReturnRunOptions options = {});

namespace purchase_return_run {
// "صدر مستند إرجاع بقيمة 12,500 د.ع", or for more than one document
// "صدرت 2 مستندات إرجاع بقيمة … د.ع".
QString issuedText(int documents, std::int64_t value);
}  // namespace purchase_return_run

}  // namespace velora
