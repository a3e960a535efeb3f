/*
 * Asks whether to hand the shift over or only lock, and supplies switchShift with the steps it
 * needs. The modal's two buttons close the route with a ShiftSwitchAnswer. askShiftSwitch packs
 * asking, closing the shift and checking the calling widget into three callbacks, and leaves their
 * order to switchShift.
 */
#include "features/shell/application/shift_switch.h"

#include "core/providers/provider_container.h"
#include "features/shifts/presentation/close_shift_dialog.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace velora {

namespace {

// Returns a builder rather than a widget, because the modal needs the route that will show it. The
// strings are captured by value, since the builder outlives this call.
ModalBuilder shiftSwitchBuilder(QString name, QString roleLabel) {
    return [name, roleLabel](OverlayRoute& route) -> QWidget* {
        // The button callbacks hold this guarded pointer, so a tap that arrives after the route is
        // destroyed does nothing.
        QPointer<OverlayRoute> r(&route);
        auto* question = new TextBlock(QStringLiteral("هل تريد إنهاء الجلسة؟"),
                                       AppText::sans(14).withWeight(800).withColor(T::ink));
        question->setObjectName(QStringLiteral("shiftSwitchQuestion"));
        auto* why = new TextBlock(
            QStringLiteral("إنهاء الجلسة يسلّمها للموظف التالي. «قفل فقط» يبقي جلستك مفتوحة "
                           "ويقفل الشاشة."),
            AppText::sans(12.5).withColor(T::muted).withLineHeight(1.6));
        auto* handOver = new PosModalButton(
            QStringLiteral("نعم، إنهاء الجلسة"),
            [r] {
                if (r)
                    r->closeWith(ShiftSwitchAnswer::handOver);
            },
            Tone::accent, PosIcon::check);
        handOver->setObjectName(QStringLiteral("shiftSwitchHandOver"));
        auto* lock = new PosModalButton(
            QStringLiteral("لا، قفل فقط"),
            [r] {
                if (r)
                    r->closeWith(ShiftSwitchAnswer::lock);
            },
            Tone::plain);
        lock->setObjectName(QStringLiteral("shiftSwitchLock"));
        auto* modal =
            new PosModal(QStringLiteral("تبديل الشفت"), PosIcon::clock, {question, why},
                         new PosModalFooter({lock, handOver}),
                         PosModalOptions{.subtitle = name + QStringLiteral(" · ") + roleLabel,
                                         .tone = Tone::accent,
                                         .size = PosModalSize::sm,
                                         .ltr = false});
        modal->setObjectName(QStringLiteral("shiftSwitchModal"));
        return modal;
    };
}

}  // namespace

// The person block of the rail and the launcher. With a shift open for
// posting it asks first whether to hand the shift over; otherwise, or for
// "لا، قفل فقط", it locks at once. Closing the question, or the calling
// screen going away, locks nothing; a hand-over locks only once the shift
// is closed.
QCoro::Task<> askShiftSwitch(QWidget* context, ProviderContainer* container, QString name,
                             QString roleLabel) {
    // Becomes null when the calling widget is destroyed, which can happen while the question or
    // the closing of the shift is still pending.
    QPointer<QWidget> screen(context);
    ShiftSwitchSteps steps;
    steps.ask = [context, name, roleLabel] {
        return showPosModal<ShiftSwitchAnswer>(context, shiftSwitchBuilder(name, roleLabel));
    };
    // The completion callback is passed on to endShift, so the result of closing the shift reaches
    // switchShift through `closed`.
    steps.handOver = [screen, container](std::function<void(bool)> closed) {
        endShift(screen.data(), *container, std::move(closed));
    };
    // Tells whether the calling widget still exists, not whether it is visible.
    steps.shown = [screen] { return !screen.isNull(); };
    // There is no co_await here, so this is a plain function that hands back switchShift's task.
    // The locals end on return; the callbacks live on because they own copies and are moved along.
    return switchShift(container, std::move(steps));
}

}  // namespace velora
