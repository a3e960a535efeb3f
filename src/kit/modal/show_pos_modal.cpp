/*
 * Opens dialogs as routes on a window's overlay host and builds the standard confirmation on top
 * of that. openModal() pushes an empty route, has the builder make a page for it and then sets
 * that page; the result travels back as a std::any, which the header's templates turn into the
 * type the caller awaits. Both forms of showPosConfirm() share one builder and differ only in how
 * the answer arrives, through a callback or a task.
 */
#include "kit/modal/show_pos_modal.h"

#include <QTimer>

#include "core/utils/logger.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/overlay/overlay_host.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace modal_detail {

namespace {
const Logger& posModalLog() {
    static const Logger logger(QStringLiteral("modal"));
    return logger;
}
}  // namespace

// Defined here so that the template take() can report a mismatch without the header including the
// logger.
void logWrongResultType() {
    posModalLog().warning(QStringLiteral("A dialog was closed with a value of an unexpected type"));
}

OverlayRoute* openModal(QWidget* context, const ModalBuilder& builder,
                        std::function<void(std::any)> done) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host || !builder) {
        posModalLog().warning(
            QStringLiteral("A dialog was asked for without a window to show it in"));
        if (done) {
            // Deferred to the event loop so that `done` does not run before openModal() has
            // returned, and a caller can finish its own setup first.
            QTimer::singleShot(0, qApp, [done] { done(std::any()); });
        }
        return nullptr;
    }
    // The route exists before the page, so that the builder can register
    // guards and wire its buttons to it.
    auto* route = host->push(nullptr, OverlayRouteOptions{}, std::move(done));
    QWidget* page = builder(*route);
    route->setPage(page);
    return route;
}

}  // namespace modal_detail

namespace {

// Picks the confirm button's kind. Unlike PosModalButton::styleOf(), which gives ok and muted the
// primary style, this turns them and plain into danger.
Tone kindOf(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return Tone::accent;
        case Tone::danger:
            return Tone::danger;
        case Tone::warn:
            return Tone::warn;
        case Tone::plain:
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return Tone::danger;
}

ModalBuilder confirmBuilder(QString message, QString confirmLabel, QString title,
                            PosConfirmOptions options) {
    // Everything is captured by value, because confirmBuilder() has returned by the time the
    // builder is called.
    return [=](OverlayRoute& route) -> QWidget* {
        // The buttons hold the route weakly, so a tap that arrives after the route is deleted does
        // nothing.
        QPointer<OverlayRoute> r(&route);
        auto* text =
            new TextBlock(message, AppText::sans(13.5).withColor(T::ink2).withLineHeight(1.65));
        text->setObjectName(QStringLiteral("posConfirmMessage"));
        QList<QWidget*> body{text};
        if (!options.consequence.isEmpty()) {
            // The body is a flat list of widgets, so the space above the note is a widget too,
            // added only together with the note.
            auto* gap = new QWidget();
            gap->setFixedHeight(dpi(12));
            body << gap << new ModalNote(options.consequence, Tone::danger, PosIcon::alert);
        }
        auto* cancel = new PosModalButton(
            QStringLiteral("إلغاء"),
            [r] {
                if (r) {
                    // Cancelling yields none, not false, so callers test for true and treat an
                    // empty answer as a refusal.
                    r->dismiss();
                }
            },
            Tone::plain);
        cancel->setObjectName(QStringLiteral("posConfirmCancel"));
        auto* confirm = new PosModalButton(
            confirmLabel,
            [r] {
                if (r) {
                    // The exact type matters: take<bool>() accepts only a bool in the std::any,
                    // and an int 1 would be logged as unexpected and reach the caller as none.
                    r->closeWith(true);
                }
            },
            kindOf(options.tone));
        confirm->setObjectName(QStringLiteral("posConfirmOk"));
        // Enter answers with the safe choice when confirming is dangerous.
        (options.tone == Tone::danger ? cancel : confirm)->setDefault(true);
        // Built after the default is set, because the footer's constructor looks for a marked
        // button and may pick one itself when it finds none.
        auto* footer = new PosModalFooter({cancel, confirm});
        return new PosModal(title, PosIcon::alert, body, footer,
                            PosModalOptions{.subtitle = options.subtitle,
                                            .tone = options.tone,
                                            .size = PosModalSize::sm,
                                            .ltr = false});
    };
}

}  // namespace

OverlayRoute* showPosConfirm(QWidget* context, QString message, QString confirmLabel, QString title,
                             PosConfirmOptions options,
                             std::function<void(std::optional<bool>)> onResult) {
    return showPosModal<bool>(context,
                              confirmBuilder(std::move(message), std::move(confirmLabel),
                                             std::move(title), std::move(options)),
                              std::move(onResult));
}

QCoro::Task<std::optional<bool>> showPosConfirm(QWidget* context, QString message,
                                                QString confirmLabel, QString title,
                                                PosConfirmOptions options) {
    // The strings move into the builder during this plain call, so the returned task does not
    // depend on the caller's arguments.
    return showPosModal<bool>(context, confirmBuilder(std::move(message), std::move(confirmLabel),
                                                      std::move(title), std::move(options)));
}

}  // namespace velora
