/*
 * Shows one invoice in a modal, with its party and date, its lines, its totals and, where allowed,
 * a button that starts a return. showMovementInvoiceModal opens a route holding a
 * MovementInvoicePage, whose view holder supplies the state for the given invoice id. build()
 * turns that state into a complete new modal, for loading, failure or content, and runs again
 * whenever the holder changes or the layout switches between wide and sheet form. The helper
 * functions only create widgets from the values they are given and keep no state.
 */
#include "features/inventory/presentation/movement_invoice_dialog.h"

#include "features/inventory/application/movement_invoice_view.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/controls/pos_spinner.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/framed_box.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QPointer>
#include <QTimer>

namespace velora {

namespace {

// Common maker for the dialog's texts. Without a name the block stays unnamed; ltr is for figures
// and dates, whose parts must not be reordered in right-to-left text.
TextBlock* movementInvoiceText(const QString& text, const TextStyle& style,
                               const char* name = nullptr, bool ltr = false) {
    auto* block = new TextBlock(text, style);
    if (name)
        block->setObjectName(QString::fromLatin1(name));
    block->setLtr(ltr);
    return block;
}

TextStyle movementInvoiceFigure(qreal size = 13) {
    return AppText::mono(size).withWeight(700).withColor(Roles::ink.base);
}

// A small grey label over a bold value on one line.
QWidget* movementInvoiceFact(const QString& label, const QString& value, const char* name,
                             bool ltr) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(3));
    auto* caption = movementInvoiceText(
        label, AppText::sans(11.5).withWeight(600).withColor(Roles::quiet.base));
    // The value takes the given name and the caption adds a suffix, so "movementInvoiceParty"
    // comes with "movementInvoicePartyLabel" and the two can be found separately.
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    column->addWidget(caption);
    auto* shown = movementInvoiceText(value,
                                      (ltr ? AppText::mono(13.5) : AppText::sans(13.5))
                                          .withWeight(800)
                                          .withColor(Roles::ink.base),
                                      name, ltr);
    shown->setSingleLine(true);
    column->addWidget(shown);
    return box;
}

// A row of cells with relative widths, the wide form of the lines.
QWidget* movementInvoiceRow(const QList<QPair<QWidget*, int>>& cells, bool head) {
    auto* row = new QWidget;
    row->setObjectName(head ? QStringLiteral("movementInvoiceLineHead")
                            : QStringLiteral("movementInvoiceLine"));
    // A plain widget paints its palette's window colour only when automatic filling is on, so both
    // settings are needed for the heading's background.
    if (head) {
        row->setAutoFillBackground(true);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, Roles::surface.soft);
        row->setPalette(palette);
    }
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(dpMargins(14, head ? 8 : 10, 14, head ? 8 : 10));
    line->setSpacing(dpi(10));
    // Each row is a layout of its own, so columns line up between rows only because heading and
    // lines pass the same factors, side margins and spacing. With 5, 2, 3 and 3 the name is given
    // 5 parts of 13.
    for (const auto& [cell, stretch] : cells)
        line->addWidget(cell, stretch);
    return row;
}

QWidget* movementInvoiceRule() {
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, Roles::surface.strong);
    rule->setPalette(palette);
    return rule;
}

// Lists the lines in one of two forms. Wide gives a heading and one row of four cells per line;
// narrow stacks the name over its figures and has no heading. Either way a line's widget and its
// quantity carry the same object names.
QWidget* movementInvoiceLines(const QList<MovementInvoiceLineView>& lines, bool wide) {
    auto* box = new FramedBox(Roles::surface.base, Roles::surface.strong, 12);
    box->setObjectName(QStringLiteral("movementInvoiceLines"));
    auto* column = new QVBoxLayout(box);
    // One pixel on each side keeps the rows, and above all the filled heading, from covering the
    // frame's border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    const TextStyle head = AppText::sans(11.5).withWeight(700).withColor(Roles::quiet.base);
    if (wide) {
        column->addWidget(
            movementInvoiceRow({{movementInvoiceText(QStringLiteral("المادة"), head), 5},
                                {movementInvoiceText(QStringLiteral("الكمية"), head), 2},
                                {movementInvoiceText(QStringLiteral("السعر"), head), 3},
                                {movementInvoiceText(QStringLiteral("المجموع"), head), 3}},
                               true));
    }
    bool first = true;
    for (const MovementInvoiceLineView& l : lines) {
        // A rule goes between lines, and in the wide form also between the heading and the first
        // line. Three lines thus have three rules when wide and two when stacked.
        if (!first || wide)
            column->addWidget(movementInvoiceRule());
        first = false;
        auto* name = movementInvoiceText(
            l.name, AppText::sans(13).withWeight(700).withColor(Roles::ink.base));
        if (wide) {
            name->setSingleLine(true);
            auto* qty = movementInvoiceText(l.qty, AppText::sans(12.5).withColor(Roles::ink.base));
            qty->setObjectName(QStringLiteral("movementInvoiceLineQty"));
            column->addWidget(movementInvoiceRow(
                {{name, 5},
                 {qty, 2},
                 {movementInvoiceText(l.price, movementInvoiceFigure(12.5), nullptr, true), 3},
                 {movementInvoiceText(l.total, movementInvoiceFigure(), nullptr, true), 3}},
                false));
            continue;
        }
        // In the stacked form the name has the full width and may wrap to four lines; in the wide
        // form it is held to one so that the row stays level with its figures.
        name->setMaxLines(4);
        auto* stacked = new QWidget;
        stacked->setObjectName(QStringLiteral("movementInvoiceLine"));
        auto* rows = new QVBoxLayout(stacked);
        rows->setContentsMargins(dpMargins(14, 10, 14, 10));
        rows->setSpacing(dpi(4));
        rows->addWidget(name);
        auto* figures = new QHBoxLayout;
        figures->setSpacing(dpi(6));
        // The quantity carries the multiplication sign here because no heading explains the
        // figures; it reads as quantity times price, with the line total pushed to the far end by
        // the stretch.
        auto* qty = movementInvoiceText(l.qty + QStringLiteral(" ×"),
                                        AppText::sans(12.5).withColor(Roles::quiet.base));
        qty->setObjectName(QStringLiteral("movementInvoiceLineQty"));
        figures->addWidget(qty);
        figures->addWidget(movementInvoiceText(
            l.price, AppText::mono(12.5).withColor(Roles::quiet.base), nullptr, true));
        figures->addStretch(1);
        figures->addWidget(movementInvoiceText(l.total, movementInvoiceFigure(), nullptr, true));
        rows->addLayout(figures);
        column->addWidget(stacked);
    }
    return box;
}

// One label and value at opposite ends of a row. The row takes the given name and the value adds
// "Value" to it; emphasis enlarges both texts and gives the value the accent colour.
QWidget* movementInvoiceTotalLine(const QString& label, const QString& value, const char* name,
                                  bool emphasised) {
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(dpi(8));
    line->addWidget(movementInvoiceText(label, AppText::sans(emphasised ? 14 : 12.5)
                                                   .withWeight(emphasised ? 800 : 600)
                                                   .withColor(Roles::ink.base)));
    line->addStretch(1);
    auto* shown = movementInvoiceText(
        value,
        emphasised ? AppText::mono(17).withWeight(800).withColor(Roles::accent.base)
                   : movementInvoiceFigure(),
        // The total carries "د.ع" after its figure, read right to left.
        nullptr, !emphasised);
    shown->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    shown->setSingleLine(true);
    line->addWidget(shown);
    return row;
}

QWidget* movementInvoiceTotals(const MovementInvoiceView& v) {
    auto* box = new FramedBox(Roles::surface.soft, Roles::none(), 12);
    box->setObjectName(QStringLiteral("movementInvoiceTotals"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(dpMargins(14, 12, 14, 12));
    column->setSpacing(dpi(8));
    column->addWidget(movementInvoiceTotalLine(QStringLiteral("المجموع قبل الخصم"), v.subtotal,
                                               "movementInvoiceSubtotal", false));
    // The discount is optional, and without one the row is left out instead of showing a zero.
    if (v.discount) {
        column->addWidget(movementInvoiceTotalLine(QStringLiteral("الخصم"), *v.discount,
                                                   "movementInvoiceDiscount", false));
    }
    column->addWidget(movementInvoiceTotalLine(QStringLiteral("المجموع الكلي"), v.total,
                                               "movementInvoiceTotal", true));
    return box;
}

// The page inside the overlay route. It owns the holder and always has one current modal, replaced
// as a whole by build(), so no widget in the modal has to be updated in place.
class MovementInvoicePage : public QWidget {
public:
    MovementInvoicePage(ProviderContainer& container, OverlayRoute& route, QString invoiceId)
        : m_container(container), m_route(&route) {
        m_holder = new MovementInvoiceViewHolder(container, std::move(invoiceId), this);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The holder is connected before the first build; that build draws whatever state it
        // already has, and later changes replace it.
        connect(m_holder, &StateHolderBase::changed, this, [this] { build(); });
        build();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (m_modal && m_builtWide != wide()) {
            // The rebuild waits for the event loop, because replacing the modal in the middle of a
            // resize would change the layout while it is being applied. Several resizes may queue
            // several calls; the first one updates m_builtWide, and the repeated check makes the
            // others do nothing unless the form has changed again.
            QPointer<MovementInvoicePage> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->m_builtWide != self->wide())
                    self->build();
            });
        }
    }

private:
    // Wide means that the overlay host would not show its modals as a sheet, so the form of the
    // lines follows the host's layout rule and not a width measured here.
    bool wide() const { return !OverlayHost::layoutOf(this).modalIsSheet(); }

    void build() {
        const MovementInvoiceView& v = m_holder->state();
        // Recorded before anything is built, so that the lines below and the later test in
        // resizeEvent rely on the same answer.
        m_builtWide = wide();
        // Deletion is deferred because a rebuild can begin while an event of the old modal is
        // still being handled; the old widgets live until control is back in the event loop.
        if (m_modal) {
            // Out of the tree at once, so that nothing finds the old form.
            m_modal->hide();
            m_modal->setParent(nullptr);
            m_modal->deleteLater();
        }

        QList<QWidget*> body;
        PosModalFooter* footer = nullptr;
        PosModalOptions options;
        options.size = PosModalSize::md;
        options.tone = Tone::accent;
        PosIcon icon = PosIcon::flow;
        // Loading is tested first, then failure, and only the last branch reads the invoice's own
        // fields. A failed load shows a message in the body and keeps the dialog open.
        if (v.loading) {
            auto* spinnerBox = new QWidget;
            spinnerBox->setObjectName(QStringLiteral("movementInvoiceLoading"));
            auto* row = new QHBoxLayout(spinnerBox);
            row->setContentsMargins(0, dpi(24), 0, dpi(24));
            row->addStretch(1);
            row->addWidget(new PosSpinner(Roles::accent.base));
            row->addStretch(1);
            body.append(spinnerBox);
        } else if (v.failed) {
            body.append(
                movementInvoiceText(QStringLiteral("تعذّر تحميل تفاصيل الفاتورة"),
                                    AppText::sans(13).withWeight(600).withColor(Roles::quiet.base),
                                    "movementInvoiceFailed"));
        } else {
            options.subtitle = v.subtitle;
            options.ltr = true;
            // The arrow shows the direction of the goods: down for a purchase coming in, up
            // otherwise.
            icon = v.purchase ? PosIcon::arrowDown : PosIcon::arrowUp;
            auto* facts = new QWidget;
            facts->setObjectName(QStringLiteral("movementInvoiceFacts"));
            auto* row = new QHBoxLayout(facts);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(dpi(16));
            row->addWidget(
                movementInvoiceFact(v.partyLabel, v.party, "movementInvoiceParty", false), 1);
            row->addWidget(movementInvoiceFact(QStringLiteral("تاريخ القائمة"), v.date,
                                               "movementInvoiceDate", true),
                           1);
            body.append(facts);
            body.append(movementInvoiceLines(v.lines, m_builtWide));
            body.append(movementInvoiceTotals(v));
            // Only a returnable invoice gets a footer; in the other cases the pointer stays null
            // and the modal is made without one.
            if (v.canReturn) {
                PosModalButtonOptions ghost;
                ghost.kind = Tone::plain;
                ghost.icon = PosIcon::arrowUp;
                auto* button = new PosModalButton(
                    QStringLiteral("إرجاع بيع"), [this] { startReturn(); }, ghost);
                button->setObjectName(QStringLiteral("movementInvoiceReturn"));
                footer = new PosModalFooter({button});
            }
        }
        // The invoice's own title is used only once it has loaded; until then, and after a
        // failure, a general title stands in.
        m_modal = new PosModal(v.loading || v.failed ? QStringLiteral("تفاصيل الفاتورة") : v.title,
                               icon, body, footer, options, this);
        m_modal->setObjectName(QStringLiteral("movementInvoiceModal"));
        m_layout->addWidget(m_modal);
    }

    // The return sheet opens over this dialog, which stays open beneath it.
    void startReturn() {
        // The receipt is asked for at the moment of the tap, not when the button was built. The
        // sheet opens only if there is both a receipt and a registered opener; otherwise the tap
        // has no effect.
        const auto receipt = m_holder->returnable();
        const ReturnSheetOpener open = returnSheetOpener();
        if (receipt && open)
            open(this, m_container, *receipt);
    }

    ProviderContainer& m_container;
    QPointer<OverlayRoute> m_route;
    MovementInvoiceViewHolder* m_holder = nullptr;
    QVBoxLayout* m_layout = nullptr;
    // A guarded pointer, which turns null if the modal is destroyed by someone else, so build()
    // and resizeEvent can test it before use.
    QPointer<PosModal> m_modal;
    bool m_builtWide = true;
};

}  // namespace

// Opens the dialog and returns its route. The id is copied into the page factory, but the
// container is held by address and must outlive the dialog. The result callback is empty, so
// closing the dialog reports nothing to the caller.
OverlayRoute* showMovementInvoiceModal(QWidget* context, ProviderContainer& container,
                                       const QString& invoiceId) {
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c, invoiceId](OverlayRoute& route) -> QWidget* {
            return new MovementInvoicePage(*c, route, invoiceId);
        },
        std::function<void(std::optional<bool>)>());
}

}  // namespace velora
