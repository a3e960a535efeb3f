/*
 * Asks for confirmation before a bill is discarded and hands back the answer as a coroutine task.
 * An empty cart skips the dialog. Otherwise the message is built from the cart, the dialog shows
 * it as its subtitle, and its two buttons close the route with the answer.
 */
#include "features/sell/presentation/confirm_close_bill.h"

#include "domain/common/iqd.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"

#include <QPointer>

namespace velora {

namespace {

ModalBuilder closeBuilder(const CartState& cart) {
    // Built here and captured by value, so the returned builder holds no reference to the cart and
    // can run after this function has returned.
    const QString message = closeBillMessage(cart);
    return [message](OverlayRoute& route) -> QWidget* {
        // The button callbacks run long after the builder returns; if the route is gone by then,
        // the pointer is null and the tap does nothing.
        QPointer<OverlayRoute> r(&route);
        auto* note = new ModalNote(
            QStringLiteral("سيُمسح محتوى الفاتورة نهائياً — لم تُسجَّل أي حركة مخزون أو نقد لها بعد."),
            Tone::danger, PosIcon::alert);
        auto* keep = new PosModalButton(
            QStringLiteral("تراجع"),
            [r] {
                if (r) {
                    r->closeWith(false);
                }
            },
            Tone::plain);
        keep->setObjectName(QStringLiteral("closeBillCancel"));
        auto* close = new PosModalButton(
            QStringLiteral("إغلاق الفاتورة"),
            [r] {
                if (r) {
                    r->closeWith(true);
                }
            },
            Tone::danger);
        close->setObjectName(QStringLiteral("closeBillConfirm"));
        auto* footer = new PosModalFooter({keep, close});
        auto* modal = new PosModal(
            QStringLiteral("إغلاق الفاتورة؟"), PosIcon::alert, {note}, footer,
            PosModalOptions{
                .subtitle = message, .tone = Tone::danger, .size = PosModalSize::sm, .ltr = false});
        modal->setObjectName(QStringLiteral("confirmCloseBill"));
        return modal;
    };
}

// Wraps a ready answer in a task, so that confirmCloseBill, a plain function without co_return,
// can return the same type on both paths.
QCoro::Task<bool> yes() {
    co_return true;
}

}  // namespace

QString closeBillMessage(const CartState& cart) {
    return Iqd::format(cart.units()) + QStringLiteral(" وحدة · ") + Iqd::format(cart.lineCount()) +
           QStringLiteral(" مادة لم تُرحَّل بعد");
}

QCoro::Task<bool> confirmCloseBill(QWidget* context, CartState cart) {
    if (cart.isEmpty()) {
        return yes();
    }
    auto asking = showPosModal<bool>(context, closeBuilder(cart));
    return answerOr(std::move(asking), false);
}

}  // namespace velora
