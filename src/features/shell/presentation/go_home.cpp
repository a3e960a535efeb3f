/*
 * Asks about the unfinished bill before going to the launcher. `goHome` hands
 * `shell_flows::goHome` a callback that opens the dialog for the cart it is given. The dialog's
 * buttons close its route with true or false, and that answer travels back through the returned
 * task.
 */
#include "features/shell/presentation/go_home.h"

#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/cart_providers.h"
#include "features/shell/application/shell_flows.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"

#include <QPointer>

namespace velora {

namespace {

// The subtitle is formatted before the lambda is made, so the builder holds only a string and not
// the cart. A cart of 7 units on 3 lines shows 7 first, then 3.
ModalBuilder leaveBuilder(const CartState& cart) {
    const QString subtitle = Iqd::format(cart.units()) + QStringLiteral(" وحدة · ") +
                             Iqd::format(cart.lineCount()) + QStringLiteral(" مادة في السلة");
    return [subtitle](OverlayRoute& route) -> QWidget* {
        // The button handlers keep a QPointer to the route, so a tap that arrives once the route
        // is gone does nothing.
        QPointer<OverlayRoute> r(&route);
        auto* note = new ModalNote(
            QStringLiteral("الرجوع إلى الرئيسية يترك السلة كما هي ولا يحذفها — الفاتورة تنتظرك "
                           "على شاشة البيع."),
            Tone::accent, PosIcon::check);
        auto* stay = new PosModalButton(
            QStringLiteral("البقاء هنا"),
            [r] {
                if (r) {
                    r->closeWith(false);
                }
            },
            Tone::plain);
        stay->setObjectName(QStringLiteral("leaveToHomeStay"));
        auto* leave = new PosModalButton(
            QStringLiteral("رجوع إلى الرئيسية"),
            [r] {
                if (r) {
                    r->closeWith(true);
                }
            },
            Tone::accent);
        leave->setObjectName(QStringLiteral("leaveToHomeLeave"));
        auto* footer = new PosModalFooter({stay, leave});
        auto* modal =
            new PosModal(QStringLiteral("الفاتورة غير مكتملة"), PosIcon::cart, {note}, footer,
                         PosModalOptions{.subtitle = subtitle,
                                         .tone = Tone::accent,
                                         .size = PosModalSize::sm,
                                         .ltr = false});
        modal->setObjectName(QStringLiteral("leaveToHome"));
        return modal;
    };
}

}  // namespace

QCoro::Task<bool> confirmLeaveToHome(QWidget* context, CartState cart) {
    // Opened here, outside any coroutine, which only waits.
    auto asking = showPosModal<bool>(context, leaveBuilder(cart));
    // A button supplies the value through `closeWith`; without one the fallback is false, the
    // answer that means staying.
    return answerOr(std::move(asking), false);
}

// The question is passed as a callback, so the flow decides whether it is asked and this function
// only binds the dialog to `context`.
QCoro::Task<> goHome(QWidget* context, ProviderContainer* container) {
    return shell_flows::goHome(
        container, [context](CartState cart) { return confirmLeaveToHome(context, cart); });
}

}  // namespace velora
