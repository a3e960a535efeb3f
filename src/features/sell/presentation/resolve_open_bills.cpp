/*
 * Decides whether the caller may go on while bills are pending, asking the person through a modal
 * when there are some. With nothing pending the answer is an immediate true and no modal opens.
 * Otherwise a view of the bills is turned into a dialog whose two buttons close the route with
 * false (back) or true (discard). The dialog itself changes no bill: its pending answer goes to
 * settleOpenBillsWhenAnswered, whose task the caller awaits.
 */
#include "features/sell/presentation/resolve_open_bills.h"

#include "core/providers/provider_container.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/open_bills.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Lays out number, texts and net in one line; the texts take all the spare width, which pushes the
// net to the far end. The box is returned without a parent, so the caller must place it in one.
QWidget* openBillRowWidget(const OpenBillRow& row) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("openBillRow"));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto* number = new TextBlock(QString::number(row.number),
                                 AppText::mono(12).withWeight(800).withColor(T::ink));
    h->addWidget(number);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        new TextBlock(row.counts, AppText::sans(13).withWeight(700).withColor(T::ink2)));
    // A bill without names gets no second line, rather than an empty one.
    if (!row.names.isEmpty()) {
        auto* names = new TextBlock(row.names, AppText::sans(12).withColor(T::muted));
        names->setSingleLine(true);
        texts->addWidget(names);
    }
    h->addLayout(texts, 1);
    h->addWidget(new TextBlock(row.net, AppText::mono(13).withWeight(800).withColor(T::ink)));
    return box;
}

// The builder holds its own copy of the view, so it does not depend on the caller's temporary, and
// the rows show the bills as they were when the question was asked.
ModalBuilder openBillsBuilder(const OpenBillsView& view) {
    return [view](OverlayRoute& route) -> QWidget* {
        // The button handlers hold the route weakly: a click that arrives after the route is gone
        // does nothing.
        QPointer<OverlayRoute> r(&route);
        QList<QWidget*> body;
        body.append(new ModalNote(QStringLiteral("الإغلاق لا يُرحّل الفواتير. «تجاهل» يمسح "
                                                 "محتواها نهائياً — لم تُسجَّل أي حركة مخزون أو "
                                                 "نقد لها بعد."),
                                  Tone::warn, PosIcon::alert));
        for (const OpenBillRow& row : view.rows)
            body.append(openBillRowWidget(row));
        auto* summary = new QWidget;
        summary->setObjectName(QStringLiteral("openBillsSummary"));
        auto* line = new QHBoxLayout(summary);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(
            new TextBlock(view.summary, AppText::sans(13).withWeight(700).withColor(T::ink2)), 1);
        line->addWidget(
            new TextBlock(view.summaryNet, AppText::mono(13).withWeight(800).withColor(T::ink)));
        body.append(summary);
        auto* back = new PosModalButton(
            QStringLiteral("العودة للفواتير"),
            [r] {
                if (r)
                    r->closeWith(false);
            },
            Tone::accent, PosIcon::receipt);
        back->setObjectName(QStringLiteral("openBillsBack"));
        auto* discard = new PosModalButton(
            QStringLiteral("تجاهل وإغلاق"),
            [r] {
                if (r)
                    r->closeWith(true);
            },
            Tone::danger);
        discard->setObjectName(QStringLiteral("openBillsDiscard"));
        auto* modal = new PosModal(
            view.title, PosIcon::receipt, body, new PosModalFooter({back, discard}),
            PosModalOptions{.subtitle = QStringLiteral("لم تُرحَّل بعد — قرّر قبل الإغلاق"),
                            .tone = Tone::accent,
                            .size = PosModalSize::sm,
                            .ltr = false});
        modal->setObjectName(QStringLiteral("openBillsDialog"));
        return modal;
    };
}

// Lets resolveOpenBills, which is a plain function and not a coroutine, return a task that already
// holds true.
QCoro::Task<bool> resolveOpenBillsYes() {
    co_return true;
}

}  // namespace

QCoro::Task<bool> resolveOpenBills(QWidget* context, ProviderContainer& container) {
    Bills& bills = container.read(billsProvider);
    if (bills.pending().isEmpty())
        return resolveOpenBillsYes();
    auto asking = showPosModal<bool>(context, openBillsBuilder(openBillsView(bills)));
    return settleOpenBillsWhenAnswered(container, std::move(asking));
}

}  // namespace velora
