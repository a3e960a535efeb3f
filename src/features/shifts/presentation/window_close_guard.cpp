/*
 * Wraps the program's one child widget and supplies the steps a CloseRequestHandler uses when the
 * window is asked to close. The constructor builds those steps as closures: read the open shift,
 * ask the three-way question, run the hand-over dialog, flush, and tell whether the guard is
 * visible. The functions above it build the question and turn the hand-over dialog's callback into
 * an awaitable task.
 */
#include "features/shifts/presentation/window_close_guard.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "features/shifts/application/window_close_guard.h"
#include "features/shifts/presentation/close_shift_dialog.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace velora {

namespace {

// The button closes the question's route with its own choice, and that value becomes the answer of
// showPosModal<CloseChoice>. The route is held through a QPointer, so a click after the route is
// gone does nothing.
PosModalButton* windowCloseGuardAnswer(OverlayRoute& route, const QString& label,
                                       CloseChoice choice, Tone kind, const char* name) {
    QPointer<OverlayRoute> r(&route);
    auto* button = new PosModalButton(
        label,
        [r, choice] {
            if (r) {
                r->closeWith(choice);
            }
        },
        kind);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

ModalBuilder windowCloseGuardQuestion(const Shift& shift) {
    // The shift is captured by copy because the builder outlives this call, and the reference
    // given here may not.
    return [shift](OverlayRoute& route) -> QWidget* {
        auto* stay = new ModalNote(QStringLiteral("لا بأس إن كنت عائداً — ستجد الدرج كما تركته."),
                                   Tone::accent, PosIcon::alert);
        auto* leave = new ModalNote(
            QStringLiteral(
                "وإن انتهى دوامك فأنهِ الجلسة الآن: درجٌ مفتوح من يوم مضى يمنع إغلاق ذلك اليوم."),
            Tone::warn, PosIcon::alert);
        auto* footer = new PosModalFooter(
            {windowCloseGuardAnswer(route, QStringLiteral("إلغاء"), CloseChoice::cancel,
                                    Tone::plain, "closeGuardCancel"),
             windowCloseGuardAnswer(route, QStringLiteral("أغلق على أي حال"),
                                    CloseChoice::closeAnyway, Tone::plain, "closeGuardCloseAnyway"),
             windowCloseGuardAnswer(route, QStringLiteral("إنهاء الجلسة"), CloseChoice::endShift,
                                    Tone::accent, "closeGuardEndShift")});
        PosModalOptions options;
        options.subtitle = QStringLiteral("يوم العمل ") + shift.businessDate;
        options.tone = Tone::warn;
        options.size = PosModalSize::md;
        auto* modal = new PosModal(
            QStringLiteral("الجلسة ") + shift.shiftNo + QStringLiteral(" ما زالت مفتوحة"),
            PosIcon::wallet, {stay, leave}, footer, options);
        modal->setObjectName(QStringLiteral("closeGuardQuestion"));
        return modal;
    };
}

// The hand-over dialog as a task: true when the shift was handed over.
QCoro::Task<bool> windowCloseGuardHandOver(QWidget* context, ProviderContainer& container) {
    auto state = std::make_shared<modal_detail::ResultState<bool>>();
    // The completer takes its share of the state before the state is moved into awaitResult.
    // answerOr turns a missing answer into false, so only an explicit true counts as handed over.
    auto complete = modal_detail::completer<bool>(state);
    endShift(context, container, [complete](bool closed) { complete(std::any(closed)); });
    return answerOr(modal_detail::awaitResult<bool>(std::move(state)), false);
}

}  // namespace

WindowCloseGuard::WindowCloseGuard(ProviderContainer& container, QWidget* child,
                                   WindowChannel& channel, Flush flush, QWidget* parent)
    : QWidget(parent), m_child(child) {
    setObjectName(QStringLiteral("windowCloseGuard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A null child leaves the guard empty; otherwise the layout makes the child a Qt child of the
    // guard, which then deletes it.
    if (child) {
        layout->addWidget(child);
    }
    // Kept watched, so that the open shift is known the moment a request comes.
    container.listen(openShiftProvider, this, [](const auto&) {});

    // self turns null when the guard is destroyed, whereas box is a plain pointer, so the
    // container must outlive the guard.
    QPointer<WindowCloseGuard> self(this);
    ProviderContainer* box = &container;
    CloseGuardSteps steps;
    steps.openShift = [box]() -> std::optional<Shift> {
        return currentOrNone(box->read(openShiftProvider));
    };
    steps.ask = [self](Shift shift) -> QCoro::Task<std::optional<CloseChoice>> {
        return showPosModal<CloseChoice>(self, windowCloseGuardQuestion(shift));
    };
    steps.handOver = [self, box]() -> QCoro::Task<bool> {
        return windowCloseGuardHandOver(self, *box);
    };
    steps.flush = std::move(flush);
    steps.shown = [self] { return self && self->isVisible(); };
    // Parented to the guard, so the handler ends with it.
    m_handler = new CloseRequestHandler(channel, std::move(steps), this);
}

}  // namespace velora
