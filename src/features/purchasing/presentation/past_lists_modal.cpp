/*
 * Shows the earlier purchases in a modal and completes with the one the user taps. PastListsBody
 * creates a holder that supplies the list as an async value, and redraws itself each time the
 * holder reports a change: a spinner, a short note or one row per purchase. A tapped row closes
 * the route with a copy of its purchase, which becomes the task's result, while the close button
 * dismisses the route without one. The body and its rows share only the route pointer.
 */
#include "features/purchasing/presentation/past_lists_modal.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/purchase_dialog_sources.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velora {

namespace {

// Handed to PastPurchasesHolder as its limit. The header promises twelve purchases, so change the
// two together.
constexpr int kPastListsLimit = 12;

// One past purchase: a card that closes the dialog with it.
class PastListRow : public HoverButton {
public:
    // The document number sits at the start, the supplier and details take the spare width, and
    // the total and chevron close the row.
    PastListRow(const PastPurchase& past, std::function<void()> onTap)
        : HoverButton(std::move(onTap)) {
        setObjectName(QStringLiteral("pastListRow"));
        setFocusRadius(12);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        auto* doc = new TextBlock(past.docNo, AppText::mono(13).withColor(Roles::accent.base));
        doc->setLtr(true);
        doc->setSingleLine(true);
        doc->setObjectName(QStringLiteral("pastListDocNo"));
        row->addWidget(doc);

        auto* middle = new QVBoxLayout;
        middle->setSpacing(2);
        auto* supplier = new TextBlock(past.supplierName, AppText::sans(13.5).withWeight(700));
        supplier->setSingleLine(true);
        supplier->setObjectName(QStringLiteral("pastListSupplier"));
        // The line mixes a date, a number and an Arabic word, so it is isolated with a fixed
        // left-to-right order; otherwise the bidi rules could reorder its pieces.
        auto* meta = new TextBlock(isolate(past.businessDate + QStringLiteral(" · ") +
                                               Iqd::format(past.lineCount) + QStringLiteral(" بند"),
                                           {.leftToRight = true}),
                                   AppText::mono(11).withWeight(400).withColor(Roles::ink.soft));
        meta->setSingleLine(true);
        meta->setObjectName(QStringLiteral("pastListMeta"));
        middle->addWidget(supplier);
        middle->addWidget(meta);
        row->addLayout(middle, 1);

        auto* total = new TextBlock(Iqd::format(past.totalIqd), AppText::mono(13.5));
        total->setLtr(true);
        total->setSingleLine(true);
        total->setObjectName(QStringLiteral("pastListTotal"));
        row->addWidget(total);
        row->addWidget(new Ic(PosIcon::chevL, 16, Roles::ink.soft));
        // Clicks on the texts and the icon must fall through to the button beneath them. This has
        // to come last: the two middle blocks become children of the row only once addLayout joins
        // their column to it, and findChildren would miss anything added later.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintButton(QPainter& painter, const Look& look) override {
        const bool lit = look.hovered;
        paintRoundedBox(painter, QRectF(rect()), 12, lit ? Roles::info.soft : Roles::surface.base,
                        lit ? Roles::accent.base : Roles::surface.strong);
    }
};

// The dialog's body: a spinner, a line of grey text or the rows.
class PastListsBody : public QWidget {
public:
    // The holder is a child of the body, so it lives exactly as long as the body that listens to
    // it.
    PastListsBody(ProviderContainer& container, OverlayRoute& route)
        : m_route(&route), m_column(new QVBoxLayout(this)) {
        setObjectName(QStringLiteral("pastListsBody"));
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
        auto* past = new PastPurchasesHolder(container, kPastListsLimit, this);
        connect(past, &StateHolderBase::changed, this, [this, past] { show(past->state()); });
        // Draws the state the holder already has; the connection above covers only later changes.
        show(past->state());
    }

private:
    void note(const QString& text) {
        auto* line = new TextBlock(text, AppText::sans(13).withColor(Roles::ink.soft));
        line->setAlign(TextBlock::Align::center);
        line->setMaxLines(3);
        line->setObjectName(QStringLiteral("pastListsNote"));
        m_column->addSpacing(24);
        m_column->addWidget(line);
        m_column->addSpacing(24);
    }

    // Rebuilds the column from nothing on each change, so no spinner or old row is left behind. An
    // error is tested first and wins over a value; with neither present the list is still loading.
    // An empty list gets its note, and the loop after it then adds nothing.
    void show(const AsyncValue<QList<PastPurchase>>& value) {
        clearLayout(m_column);
        if (value.hasError()) {
            note(QStringLiteral("تعذّر قراءة القوائم السابقة"));
        } else if (const auto* rows = value.valueOrNull()) {
            if (rows->isEmpty())
                note(QStringLiteral("لا توجد قوائم شراء مُرحَّلة بعد. أول قائمة تُدخلها ستظهر هنا."));
            for (const PastPurchase& past : *rows) {
                // The tap handler holds the route pointer and its own copy of the purchase, so it
                // needs neither this body nor the list, which a later state may replace.
                OverlayRoute* route = m_route;
                m_column->addWidget(
                    new PastListRow(past, [route, past] { route->closeWith(past); }));
            }
        } else {
            auto* spinner = new PosSpinner(Roles::accent.base, 2.4, 22);
            m_column->addSpacing(24);
            m_column->addWidget(spinner, 0, Qt::AlignHCenter);
            m_column->addSpacing(24);
        }
    }

    OverlayRoute* m_route;
    QVBoxLayout* m_column;
};

}  // namespace

// The builder keeps a plain pointer to the container, which therefore has to outlive the dialog.
QCoro::Task<std::optional<PastPurchase>> showPastLists(QWidget* context,
                                                       ProviderContainer& container) {
    ProviderContainer* c = &container;
    return showPosModal<PastPurchase>(context, [c](OverlayRoute& route) -> QWidget* {
        auto* close = new PosModalButton(
            QStringLiteral("إغلاق"), [&route] { route.dismiss(); },
            PosModalButtonOptions{Tone::plain});
        close->setObjectName(QStringLiteral("pastListsClose"));
        PosModalOptions options;
        options.subtitle = QStringLiteral("افتح قائمة لمراجعتها أو استنساخها كقائمة جديدة");
        options.size = PosModalSize::lg;
        auto* modal =
            new PosModal(QStringLiteral("قوائم شراء سابقة"), PosIcon::list,
                         {new PastListsBody(*c, route)}, new PosModalFooter({close}), options);
        modal->setObjectName(QStringLiteral("pastListsModal"));
        return modal;
    });
}

}  // namespace velora
