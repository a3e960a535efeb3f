/*
 * Shows a warning modal for a supplier paper number that is already posted and answers whether to
 * go on with a further part. SupplierDocClashPage owns the holder that reads the posted parts,
 * turns its state into a SupplierDocClashView and redraws its list when that view changes; a
 * SupplierDocClashPart draws one card of it. The two buttons close the route with a bool. It comes
 * back through the task of supplierDocClashOpen, and the public function turns a missing answer
 * into false.
 */
#include "features/purchasing/presentation/supplier_doc_clash_dialog.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "features/purchasing/application/purchase_dialog_sources.h"
#include "features/purchasing/application/supplier_doc_clash_view.h"
#include "kit/controls/pos_spinner.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// A posted part: its number, part, day and total over one row per line.
class SupplierDocClashPart : public QWidget {
public:
    // Lays the card out once and keeps no copy of it: the widget has no way to update, so a
    // changed part needs a new widget, which present() makes.
    explicit SupplierDocClashPart(const SupplierDocClashCard& card) {
        setObjectName(QStringLiteral("docClashPart"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        column->setSpacing(dpi(6));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(8));
        // Isolated left to right, as is the day below, so that digits and separators keep their
        // order in a right-to-left line.
        auto* number =
            new TextBlock(isolate(card.docNo, {.leftToRight = true}),
                          AppText::mono(12.5).withColor(Roles::ink.base).withWeight(800));
        number->setObjectName(QStringLiteral("docClashPartNo"));
        number->setSingleLine(true);
        head->addWidget(number);
        if (card.partLabel) {
            auto* label = new TextBlock(
                *card.partLabel, AppText::sans(11.5).withColor(Roles::warn.strong).withWeight(700));
            label->setObjectName(QStringLiteral("docClashPartLabel"));
            label->setSingleLine(true);
            head->addWidget(label);
        }
        auto* day = new TextBlock(isolate(card.businessDate, {.leftToRight = true}),
                                  AppText::mono(11.5).withColor(Roles::quiet.base));
        day->setSingleLine(true);
        head->addWidget(day);
        // The stretch takes the spare width, so the total sits at the far end with or without a
        // part label.
        head->addStretch(1);
        auto* total = new TextBlock(card.total,
                                    AppText::mono(12.5).withColor(Roles::ink.base).withWeight(700));
        total->setObjectName(QStringLiteral("docClashPartTotal"));
        total->setSingleLine(true);
        head->addWidget(total);
        column->addLayout(head);
        if (card.lines.isEmpty()) {
            auto* none = new TextBlock(QStringLiteral("بلا مواد"),
                                       AppText::sans(12).withColor(Roles::quiet.base));
            none->setObjectName(QStringLiteral("docClashPartEmpty"));
            column->addWidget(none);
        }
        for (const SupplierDocClashLine& line : card.lines) {
            auto* row = new QHBoxLayout;
            row->setSpacing(dpi(8));
            auto* name = new TextBlock(line.name, AppText::sans(12).withColor(Roles::ink.base));
            name->setSingleLine(true);
            name->setObjectName(QStringLiteral("docClashLineName"));
            row->addWidget(name, 1);
            auto* qty = new TextBlock(line.quantity,
                                      AppText::sans(12).withColor(Roles::ink.base).withWeight(600));
            qty->setSingleLine(true);
            qty->setObjectName(QStringLiteral("docClashLineQty"));
            row->addWidget(qty);
            column->addLayout(row);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The outline is centred on its path, so the path is drawn in by half a pixel: with a 1 px
        // pen, a left edge at 0.5 paints from 0 to 1 and is not cut off at the widget's border.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
        p.fillPath(card, Roles::surface.base);
        p.setPen(QPen(Roles::surface.strong, dp(1)));
        p.drawPath(card);
    }
};

// The dialog's page: it follows the parts as they are read and lets the
// further part be chosen once they are.
class SupplierDocClashPage : public QWidget {
public:
    // The order of the steps matters: view() reads m_parts, and present() uses m_column and
    // m_further, so all three must be made before the first present() at the end.
    SupplierDocClashPage(ProviderContainer& container, OverlayRoute& route,
                         const QString& supplierDocNo, const QString& supplierId,
                         const QString& supplierName)
        : m_route(&route), m_docNo(supplierDocNo), m_name(supplierName) {
        setObjectName(QStringLiteral("docClashPage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_parts = new SupplierDocPartsHolder(container, supplierId, supplierDocNo, this);
        // Serves the title and subtitle only. They are set once from the state at opening; later
        // changes reach just the parts and the further button.
        const SupplierDocClashView v = view();

        auto* warning =
            new ModalNote(supplier_doc_clash_view::warning(), Tone::warn, PosIcon::warn);
        warning->setObjectName(QStringLiteral("docClashWarning"));
        auto* partsBox = new QWidget;
        partsBox->setObjectName(QStringLiteral("docClashParts"));
        m_column = new QVBoxLayout(partsBox);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(dpi(8));

        auto* stop = new PosModalButton(
            QStringLiteral("تحقق مرة أخرى"), [this] { close(false); },
            PosModalButtonOptions{Tone::accent, PosIcon::search});
        stop->setObjectName(QStringLiteral("docClashStop"));
        // Checking again is the safe answer to Enter.
        stop->setDefault(true);
        // Made without an action; present() supplies one when the view allows a further part.
        m_further = new PosModalButton(QStringLiteral("مادة ناقصة من نفس القائمة"), {},
                                       PosModalButtonOptions{Tone::warn, PosIcon::plus});
        m_further->setObjectName(QStringLiteral("docClashContinue"));

        PosModalOptions options;
        options.tone = Tone::warn;
        options.size = PosModalSize::md;
        options.subtitle = v.subtitle;
        auto* modal = new PosModal(v.title, PosIcon::warn, {warning, partsBox},
                                   new PosModalFooter({stop, m_further}), options, this);
        modal->setObjectName(QStringLiteral("docClashModal"));
        layout->addWidget(modal);
        // The signal reports later changes only, so the state at hand is presented by a direct
        // call.
        connect(m_parts, &StateHolderBase::changed, this, [this] { present(); });
        present();
    }

private:
    SupplierDocClashView view() const {
        return supplier_doc_clash_view::of(m_docNo, m_name, m_parts->state());
    }

    // Ends the dialog with the answer, or does nothing if the route is already gone. It hides
    // QWidget::close() within this class, so a plain close() without an argument does not compile
    // here.
    void close(bool answer) {
        if (m_route)
            m_route->closeWith(answer);
    }

    void present() {
        const SupplierDocClashView v = view();
        // Set on each call, before the early return below, to follow furtherEnabled; an empty
        // function takes the action away again.
        m_further->setAction(v.furtherEnabled ? std::function<void()>([this] { close(true); })
                                              : std::function<void()>());
        // An equal view leaves the widgets as they are, so a signal that alters nothing visible
        // does not rebuild the cards or restart the spinner.
        if (m_shown && *m_shown == v)
            return;
        m_shown = v;
        clearLayout(m_column);
        switch (v.parts) {
            case SupplierDocClashView::Parts::loading:
                m_column->addWidget(new PosSpinner(Roles::accent.base, 2.4, 22), 0,
                                    Qt::AlignHCenter);
                break;
            case SupplierDocClashView::Parts::failed:
            // A failed read and an empty result share one look; the wording comes from partsText.
            case SupplierDocClashView::Parts::none: {
                auto* text = new TextBlock(
                    v.partsText, AppText::sans(12.5).withColor(Roles::quiet.base).withWeight(600));
                text->setObjectName(QStringLiteral("docClashPartsText"));
                text->setAlign(TextBlock::Align::center);
                m_column->addWidget(text);
                break;
            }
            case SupplierDocClashView::Parts::shown:
                for (const SupplierDocClashCard& card : v.cards)
                    m_column->addWidget(new SupplierDocClashPart(card));
                break;
        }
    }

    QPointer<OverlayRoute> m_route;
    QString m_docNo;
    QString m_name;
    SupplierDocPartsHolder* m_parts;
    QVBoxLayout* m_column;
    PosModalButton* m_further;
    // The view now on screen; empty until the first present(), which therefore always builds.
    std::optional<SupplierDocClashView> m_shown;
};

// Opens the dialog outside the coroutine that waits for it.
QCoro::Task<std::optional<bool>> supplierDocClashOpen(QWidget* context,
                                                      ProviderContainer& container,
                                                      const QString& supplierId,
                                                      const QString& supplierDocNo,
                                                      const QString& supplierName) {
    ProviderContainer* c = &container;
    // The builder copies the strings, so it does not depend on the caller's arguments, but it
    // holds the container by pointer, so the container must outlive its use.
    return showPosModal<bool>(
        context, [c, supplierId, supplierDocNo, supplierName](OverlayRoute& route) -> QWidget* {
            return new SupplierDocClashPage(*c, route, supplierDocNo, supplierId, supplierName);
        });
}

}  // namespace

// Not a coroutine itself: supplierDocClashOpen runs during the call, and the returned task
// delivers the answer. Mind the argument order, since all three are QStrings and a swap would
// compile: the number comes first here, the supplier id first in supplierDocClashOpen.
QCoro::Task<bool> showSupplierDocClash(QWidget* context, ProviderContainer& container,
                                       QString supplierDocNo, QString supplierId,
                                       QString supplierName) {
    auto answer = supplierDocClashOpen(context, container, supplierId, supplierDocNo, supplierName);
    return answerOr(std::move(answer), false);
}

}  // namespace velora
