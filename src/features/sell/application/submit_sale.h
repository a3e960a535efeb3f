#pragma once

#include "data/printing/printer_config.h"
#include "domain/sale/posted_sale.h"
#include "features/sell/application/checkout.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

namespace velora {

class ProviderContainer;

// The message a sell screen shows after pressing complete sale.
struct SubmitNotice {
    static constexpr int kWidth = 340;
    static constexpr int kPostedMs = 2600;
    static constexpr int kRefusedMs = 4000;

    QString text;
    bool warning = false;  // on the warning colour
    int durationMs = kPostedMs;
    int width = kWidth;

    friend bool operator==(const SubmitNotice&, const SubmitNotice&) = default;
};

inline const QString kCheckoutBlockedText =
    QStringLiteral("لا يمكن الترحيل حالياً — تحقّق من الجلسة");

// What the screen shows for the state a submit left: a posted sale's number
// and total, a refusal's message, the closed gate; none for the others. A
// notice of the checkout (grants it dropped) follows on a line of its own.
std::optional<SubmitNotice> submitNoticeFor(const CheckoutState& state);

// What goes to the printer after a posted sale: the automatic receipt (with
// the drawer for a sale that took cash), the drawer alone for a cash sale
// when no receipt goes out, or nothing. Nothing while the printer settings
// have not been read or no printer is set.
enum class AfterSalePrint { nothing, receipt, drawerOnly };
AfterSalePrint afterSalePrint(const std::optional<PrinterConfig>& config, bool tookCash);

struct SubmitOutcome {
    std::optional<PostedSale> sale;
    std::optional<SubmitNotice> notice;
};

// The complete-sale action of the sell screens, without the screen: notes
// whether the bill takes cash now, submits, and after a posted sale closes
// the phone layout's cart sheet and starts the print (not awaited). The
// caller shows the notice while its screen is still there.
QCoro::Task<SubmitOutcome> runSubmitSale(ProviderContainer& container);

// The same, with the notice handed to `tell` (the screen shows it while it is
// still there); completes with the posted sale, if any.
QCoro::Task<std::optional<PostedSale>> submitSale(ProviderContainer& container,
                                                  std::function<void(const SubmitNotice&)> tell);

}  // namespace velora
