/*
 * Builds the dialog that sets a discount, either one amount for the invoice or an amount per line.
 * Edits are parsed to numbers and sent to the view holder, and leaving a field or pressing Enter
 * in it commits the amount. The holder's changed signal runs the page's show, which writes the
 * state back into the tabs, fields, chips, summary and warning. Fields are rewritten only when
 * their number differs, which ends the loop between typing and showing. Applying closes the route
 * with the holder's result, which is then applied to the container before the caller's callback
 * runs.
 */
#include "features/sell/presentation/discount_modal.h"

#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "kit/catalogue/product_name.h"
#include "kit/controls/dashed_rule.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/capped_scroll_area.h"
#include "kit/layout/paint_direction.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/elide_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// Marks the tabs and chips on which Enter applies the dialog.
constexpr const char* kDiscountEntersApply = "discountEntersApply";

// A mode tab: its name over the line that says what it does.
HoverButton* discountModeTab(const QString& title, const QString& caption, const bool* on,
                             std::function<void()> onTap) {
    auto* tab = new HoverButton(std::move(onTap));
    tab->setMinimumHeight(dpi(58));
    tab->setFocusRadius(12);
    // `on` is a pointer, not a copied value: the painter reads the page's flag at each repaint, so
    // a mode change needs only an update() on the tab. The flag must live at least as long as the
    // tab can be painted.
    tab->setPainter(
        [title, caption, on](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            p.setRenderHint(QPainter::Antialiasing);
            const bool selected = *on;
            p.setPen(QPen(selected ? Roles::accent.base : Roles::surface.strong,
                          dp(selected ? 1.5 : 1)));
            // Selection wins over hover, so the active tab keeps its accent fill under the mouse.
            p.setBrush(selected       ? Roles::accent.soft
                       : look.hovered ? Roles::surface.soft
                                      : Roles::surface.base);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), dp(12), dp(12));
            const QRectF inner = r.adjusted(dp(12), dp(8), -dp(12), -dp(8));
            // The side is worked out here from the painter's direction. AlignAbsolute stops Qt
            // from mirroring it again in a right-to-left layout, which would put the text on the
            // wrong side.
            const Qt::Alignment side =
                (PaintDirection(p).rtl() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
            p.setFont(AppText::sans(13.5).withWeight(800).font());
            p.setPen(selected ? Roles::accent.strong : Roles::ink.base);
            p.drawText(inner, side | Qt::AlignTop, title);
            p.setFont(AppText::sans(11).withWeight(500).font());
            p.setPen(Roles::ink.soft);
            // Title and caption share one rectangle, at its top and its bottom. The caption is cut
            // to the inner width so that it stays on one line.
            p.drawText(inner, side | Qt::AlignBottom,
                       elideAtEnd(caption, p.fontMetrics(), int(inner.width())));
        });
    return tab;
}

// The frame of a line's field: a brand border while the line has a discount.
class DiscountFieldFrame : public QWidget {
public:
    explicit DiscountFieldFrame(QWidget* child) {
        auto* layout = new QVBoxLayout(this);
        // The margin leaves a strip around the field in which the frame's border stays visible;
        // the child covers the rest.
        layout->setContentsMargins(dpi(2), dpi(2), dpi(2), dpi(2));
        layout->addWidget(child);
    }
    void setHighlighted(bool on) {
        // Called on every state change for every row, so an unchanged flag returns before it
        // causes a repaint.
        if (on == m_on)
            return;
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_on)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Roles::accent.base, dp(1.5)));
        p.setBrush(Roles::surface.base);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), dp(12), dp(12));
    }

private:
    bool m_on = false;
};

// Shared by the invoice amount and the line amounts, so both look and behave alike. The digits
// keyboard is a hint to input methods; text that is no number is dealt with by discountTyped.
ModalTextField* discountAmountField(const QString& name, bool autofocus,
                                    std::function<void(const QString&)> onSubmitted) {
    ModalTextField::Options options;
    options.hint = QStringLiteral("0");
    options.suffix = QStringLiteral("د.ع");
    options.mono = true;
    options.ltr = true;
    options.grouped = true;
    options.keyboardType = Qt::ImhDigitsOnly;
    options.autofocus = autofocus;
    options.onSubmitted = std::move(onSubmitted);
    auto* field = new ModalTextField(options);
    field->setObjectName(name);
    field->edit()->setAlignment(Qt::AlignCenter);
    return field;
}

// The amount a field's text stands for: empty or unreadable is 0.
std::int64_t discountTyped(const QString& text) {
    // The max also raises a negative number to 0: text read as -500 gives 0, and 5000 stays 5000.
    // The holder therefore never receives a negative amount from a field.
    return std::max<std::int64_t>(0, tryParseDigits(text).value_or(0));
}

// Puts `value` into the field when its text stands for another number.
void discountWriteBack(ModalTextField* field, std::int64_t value) {
    // Compares amounts, not text: an empty field already stands for 0, and 5000 typed without
    // grouping already stands for 5000, so neither is touched. Without this test the text would be
    // replaced under the user's hands, since each edit comes back here through the holder's
    // changed signal.
    if (discountTyped(field->text()) == value)
        return;
    // Zero is written as empty text, which leaves the field to its "0" hint and lets the next
    // amount be typed without deleting anything.
    field->setText(value == 0 ? QString() : Iqd::format(value));
}

TextBlock* discountModalText(const QString& text, const TextStyle& style) {
    return new TextBlock(text, style);
}

// One product in line mode: name and figures, the amount field, and the net. It is built once and
// then updated in place through show, so the field being typed in is not replaced when the totals
// change.
class DiscountLineRowWidget : public QWidget {
public:
    DiscountLineRowWidget(const DiscountLineRow& row, ModalTextField* field) : m_field(field) {
        setObjectName(QStringLiteral("discountLineRow"));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, dpi(4), 0, dpi(4));
        h->setSpacing(dpi(10));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(2));
        texts->addWidget(new ProductName(
            row.productName, AppText::sans(13).withWeight(700).withColor(Roles::ink.base), 1));
        // Left to right with end alignment puts the figures at the right edge, under the start of
        // a right-to-left name.
        m_figures = discountModalText(row.figures, AppText::mono(11.5).withColor(Roles::ink.soft));
        m_figures->setLtr(true);
        m_figures->setAlign(TextBlock::Align::end);
        texts->addWidget(m_figures);
        h->addLayout(texts, 1);
        m_frame = new DiscountFieldFrame(field);
        m_frame->setFixedWidth(dpi(130));
        h->addWidget(m_frame, 0, Qt::AlignVCenter);
        m_net = discountModalText(row.netText, AppText::mono(13).withWeight(800));
        m_net->setObjectName(QStringLiteral("discountLineNet_") + row.productId);
        m_net->setLtr(true);
        // Reserves room for the net, so that short figures of different lengths leave the amount
        // fields of the rows lined up.
        m_net->setMinimumWidth(dpi(70));
        h->addWidget(m_net, 0, Qt::AlignVCenter);
        // Has to come last, since it writes to the labels and the frame made above; it also puts a
        // discount the line already has into its field.
        show(row);
    }
    void show(const DiscountLineRow& row) {
        m_figures->setText(row.figures);
        m_net->setText(row.netText);
        // The whole style is set again because the colour depends on the row: danger when the view
        // flags the net, plain ink otherwise.
        m_net->setStyle(AppText::mono(13).withWeight(800).withColor(
            row.netDanger ? Roles::danger.base : Roles::ink.base));
        m_frame->setHighlighted(row.highlighted);
        discountWriteBack(m_field, row.shownDiscountIqd);
    }

private:
    ModalTextField* m_field;
    DiscountFieldFrame* m_frame;
    TextBlock* m_figures;
    TextBlock* m_net;
};

// A summary row: its label at the start, its figure at the end.
struct DiscountSummaryRow {
    QWidget* widget;
    TextBlock* label;
    TextBlock* value;
};

DiscountSummaryRow discountSummaryRow(const QString& label, const char* name, bool emphasised) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, dpi(2), 0, dpi(2));
    const qreal size = emphasised ? 16 : 13;
    auto* l =
        discountModalText(label, AppText::sans(size)
                                     .withWeight(emphasised ? 800 : 600)
                                     .withColor(emphasised ? Roles::ink.base : Roles::ink.strong));
    // Starts empty; the page's show fills it in, together with the other figures, before the
    // constructor ends.
    auto* v = discountModalText({}, AppText::mono(size).withWeight(800).withColor(Roles::ink.base));
    v->setObjectName(QString::fromLatin1(name));
    v->setLtr(true);
    h->addWidget(l, 1);
    h->addWidget(v);
    return {w, l, v};
}

// The dialog's content and the link between its widgets and the view holder. The frame, tabs,
// fields and rows are built once; afterwards only the chips and the warning are replaced. It owns
// the two flags the tabs paint from, finds row widgets by product id, and keeps each field's
// commit callback under the edit that loses focus.
class DiscountModalPage : public QWidget {
public:
    DiscountModalPage(ProviderContainer& container, OverlayRoute& route) : m_route(&route) {
        m_view = new DiscountModalViewHolder(container, this);
        const DiscountModalView& view = m_view->state();

        auto* tabs = new QWidget;
        auto* tabRow = new QHBoxLayout(tabs);
        tabRow->setContentsMargins(0, 0, 0, 0);
        tabRow->setSpacing(dpi(8));
        // The tab gets the address of a member flag, which lasts as long as the page. A tap only
        // asks the holder for the mode; the flag itself changes in show, when the holder reports
        // the new state.
        m_invoiceTab = discountModeTab(QStringLiteral("على الفاتورة"),
                                       QStringLiteral("مبلغ واحد يُوزَّع على الأسطر"), &m_invoiceOn,
                                       [this] { m_view->setMode(DiscountMode::invoice); });
        m_invoiceTab->setObjectName(QStringLiteral("discountModeInvoice"));
        m_lineTab = discountModeTab(QStringLiteral("على الأسطر"),
                                    QStringLiteral("مادة بعينها اتُّفق على سعرها"), &m_lineOn,
                                    [this] { m_view->setMode(DiscountMode::line); });
        m_lineTab->setObjectName(QStringLiteral("discountModeLine"));
        entersApply(m_invoiceTab);
        entersApply(m_lineTab);
        tabRow->addWidget(m_invoiceTab, 1);
        tabRow->addWidget(m_lineTab, 1);

        // Invoice mode.
        m_invoiceBody = new QWidget;
        m_invoiceColumn = new QVBoxLayout(m_invoiceBody);
        m_invoiceColumn->setContentsMargins(0, 0, 0, 0);
        m_invoiceColumn->setSpacing(dpi(10));
        // Takes the focus at opening only in invoice mode, because in line mode this field is
        // hidden.
        m_invoiceAmount =
            discountAmountField(QStringLiteral("discountInvoiceAmount"),
                                view.mode == DiscountMode::invoice, [this](const QString&) {
                                    // On Enter the field still has the focus, so its commit on
                                    // blur has not run. Committing first makes sure that apply
                                    // reads a result with this amount settled.
                                    m_view->commitInvoice();
                                    apply();
                                });
        m_invoiceColumn->addWidget(m_invoiceAmount);
        // Fires for text set by code as well as for typing, so an amount written back by show also
        // passes through typeInvoice.
        connect(m_invoiceAmount->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_view->typeInvoice(discountTyped(t)); });
        watchBlur(m_invoiceAmount, [this] { m_view->commitInvoice(); });

        // Line mode.
        m_lineBody = new CappedScrollArea(QStringLiteral("discountLines"), 230);
        auto* lines = new QWidget;
        auto* lineColumn = new QVBoxLayout(lines);
        lineColumn->setContentsMargins(dpi(4), 0, dpi(4), 0);
        lineColumn->setSpacing(dpi(4));
        // The rows are fixed by the state at opening. Later states only update the widgets created
        // here, matched by product id.
        for (const DiscountLineRow& row : view.rows) {
            // Copied for the closures below, which run long after this loop's reference to the row
            // has ended.
            const QString id = row.productId;
            auto* field = discountAmountField(QStringLiteral("discountLine_") + id, false,
                                              [this, id](const QString&) {
                                                  m_view->commitLine(id);
                                                  apply();
                                              });
            connect(field->edit(), &QLineEdit::textChanged, this,
                    [this, id](const QString& t) { m_view->typeLine(id, discountTyped(t)); });
            watchBlur(field, [this, id] { m_view->commitLine(id); });
            auto* rowWidget = new DiscountLineRowWidget(row, field);
            m_rows.insert(id, rowWidget);
            lineColumn->addWidget(rowWidget);
        }
        m_lineBody->setRows(lines);

        auto* summary = new QWidget;
        auto* sum = new QVBoxLayout(summary);
        sum->setContentsMargins(0, dpi(4), 0, 0);
        sum->setSpacing(dpi(4));
        m_subtotal = discountSummaryRow(QStringLiteral("قبل الخصم"), "discountSubtotal", false);
        m_cut = discountSummaryRow(QStringLiteral("الخصم"), "discountCut", false);
        // The cut gets the danger colour once here; show later changes its text and label but not
        // its style.
        m_cut.value->setStyle(AppText::mono(13).withWeight(800).withColor(Roles::danger.base));
        m_due = discountSummaryRow(QStringLiteral("المطلوب"), "discountDue", true);
        sum->addWidget(m_subtotal.widget);
        sum->addWidget(m_cut.widget);
        sum->addWidget(new DashedRule);
        sum->addWidget(m_due.widget);

        m_warningHolder = new QWidget;
        m_warningColumn = new QVBoxLayout(m_warningHolder);
        m_warningColumn->setContentsMargins(0, 0, 0, 0);

        // The local name hides the method of the same name, which is why the callback has to say
        // this->apply().
        auto* apply = new PosModalButton(
            QStringLiteral("تثبيت الخصم"), [this] { this->apply(); },
            PosModalButtonOptions{Tone::accent, PosIcon::check});
        apply->setObjectName(QStringLiteral("discountApply"));
        apply->setDefault(true);
        // Closes with a default DiscountResult rather than dismissing. That still counts as a
        // result, so showDiscountModal applies it to the bill, whereas a dismissed dialog applies
        // nothing.
        auto* clear = new PosModalButton(
            QStringLiteral("إلغاء الخصم"),
            [this] {
                if (m_route)
                    m_route->closeWith(DiscountResult{});
            },
            PosModalButtonOptions{Tone::plain});
        clear->setObjectName(QStringLiteral("discountClear"));

        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        column->addWidget(tabs);
        column->addWidget(m_invoiceBody);
        column->addWidget(m_lineBody);
        column->addWidget(summary);
        column->addWidget(m_warningHolder);

        PosModalOptions options;
        options.subtitle = view.subtitle;
        options.size = PosModalSize::sm;
        auto* modal = new PosModal(QStringLiteral("خصم على الفاتورة"), PosIcon::wallet, {body},
                                   new PosModalFooter({apply, clear}), options, this);
        modal->setObjectName(QStringLiteral("discountModal"));
        // The subtitle label belongs to PosModal and is found by its object name. The lookup gives
        // null if no such label exists, so show tests it before writing.
        m_subtitle = modal->findChild<TextBlock*>(QStringLiteral("posModalSubtitle"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // Connected after all the widgets are in place, because show uses nearly every one of
        // them. Filling the line fields above can already reach the holder, and an earlier
        // connection could run show on a half-built page.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(view);
    }

    // Watches two groups of objects: tabs and chips, marked by a property, for Enter, and the
    // amount edits, registered in m_blurs, for loss of focus. Apart from an Enter that applies,
    // events go on to their widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched->property(kDiscountEntersApply).toBool()) {
            // Enter anywhere applies, also on a tab or a chip, which would
            // otherwise take it as a tap.
            const auto* key = static_cast<QKeyEvent*>(event);
            // Repeats of a held key do not apply, so an Enter still down from before the dialog
            // opened cannot close it at once.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !key->isAutoRepeat()) {
                apply();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut) {
            // For an object without a callback, such as a tab, value() gives an empty function and
            // the test skips it. The event is not consumed, since the edit needs it for its own
            // focus handling.
            if (auto blur = m_blurs.value(watched))
                blur();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The property and the filter work as a pair: the filter delivers the key press, and the
    // property tells eventFilter to treat Enter as apply. Chips need this each time they are
    // rebuilt.
    void entersApply(QObject* part) {
        part->setProperty(kDiscountEntersApply, true);
        part->installEventFilter(this);
    }

    // Both the key and the filter use the inner edit, not the ModalTextField around it, because
    // the edit receives the focus events and is what eventFilter gets as `watched`.
    void watchBlur(ModalTextField* field, std::function<void()> blur) {
        m_blurs.insert(field->edit(), std::move(blur));
        field->edit()->installEventFilter(this);
    }

    // The result is read from the holder at the moment of closing. A field that still has the
    // focus must be committed by the caller first, as the Enter handlers do.
    void apply() {
        if (m_route)
            m_route->closeWith(m_view->result());
    }

    // Brings the widgets in line with the state, at construction and after each change. It can run
    // repeatedly with the same state: fields, chips and warning are left in place when nothing
    // about them differs.
    void show(const DiscountModalView& view) {
        m_invoiceOn = view.mode == DiscountMode::invoice;
        // Derived from the other flag, so exactly one tab is on. The tabs read these flags through
        // pointers and notice no change by themselves, hence the two updates.
        m_lineOn = !m_invoiceOn;
        m_invoiceTab->update();
        m_lineTab->update();
        if (m_subtitle)
            m_subtitle->setText(view.subtitle);
        m_invoiceBody->setVisible(m_invoiceOn);
        m_lineBody->setVisible(m_lineOn);
        // Carries an amount the holder changed on its own into the field; an amount just typed
        // usually matches already and stays untouched.
        discountWriteBack(m_invoiceAmount, view.invoiceShownIqd);
        showChips(view.chips);
        for (const DiscountLineRow& row : view.rows) {
            // A product without a widget from the opening state gives null here and is skipped.
            if (auto* w = m_rows.value(row.productId))
                w->show(row);
        }
        m_subtotal.value->setText(view.subtotalText);
        m_cut.label->setText(view.cutLabel);
        m_cut.value->setText(view.cutText);
        m_due.value->setText(view.dueText);
        // The note is rebuilt only when its text changes, including from or to no warning at all,
        // so typing under the same warning does not recreate it.
        if (view.warning != m_warningText) {
            m_warningText = view.warning;
            if (m_warning) {
                // deleteLater waits for the event loop; hidden at once, the old note is not seen
                // beside its successor in the meantime.
                m_warning->hide();
                m_warning->deleteLater();
                m_warning = nullptr;
            }
            if (view.warning) {
                m_warning = new ModalNote(*view.warning, Tone::warn, PosIcon::lock);
                m_warning->setObjectName(QStringLiteral("discountWarning"));
                m_warningColumn->addWidget(m_warning);
            }
        }
        // With no warning the empty holder is hidden too, since a visible one would still cost the
        // body's column its spacing.
        m_warningHolder->setVisible(m_warningText.has_value());
    }

    void showChips(const QList<DiscountChip>& chips) {
        QStringList labels;
        QList<bool> on;
        for (const DiscountChip& c : chips) {
            labels << c.label;
            on << c.selected;
        }
        // With the same labels only the selection is updated. This keeps the chip widgets, and the
        // keyboard focus on one of them, while amounts change.
        if (m_chips && labels == m_chipLabels) {
            m_chips->setOn(on);
            return;
        }
        if (m_chips) {
            m_chips->hide();
            // The old chips live on until the event loop deletes them. Clearing their name lets a
            // lookup of "discountChips" find the new ones, and the delayed deletion is needed
            // because this may run inside a tap on one of them.
            m_chips->setObjectName({});
            m_chips->deleteLater();
            m_chips = nullptr;
        }
        m_chipLabels = labels;
        // Without labels m_chips stays null and the remembered list is empty, so the next
        // non-empty list builds chips afresh.
        if (labels.isEmpty())
            return;
        // The chips report an index, so the percents are copied in the same order to translate it.
        // With 5, 10 and 15, a tap on index 1 sends 10 to the holder; an index outside the list is
        // ignored.
        QList<int> percents;
        for (const DiscountChip& c : chips)
            percents << c.percent;
        m_chips = new ModalChipsBase(labels, on, [this, percents](int i) {
            if (i >= 0 && i < percents.size())
                m_view->chooseChip(percents[i]);
        });
        m_chips->setObjectName(QStringLiteral("discountChips"));
        for (HoverButton* chip : m_chips->chips())
            entersApply(chip);
        // The column otherwise holds just the amount field, so rebuilt chips land below it again.
        m_invoiceColumn->addWidget(m_chips);
    }

    QPointer<OverlayRoute> m_route;
    DiscountModalViewHolder* m_view;
    bool m_invoiceOn = true;
    bool m_lineOn = false;
    HoverButton* m_invoiceTab;
    HoverButton* m_lineTab;
    QWidget* m_invoiceBody;
    QVBoxLayout* m_invoiceColumn;
    ModalTextField* m_invoiceAmount;
    ModalChipsBase* m_chips = nullptr;
    // The labels of the chips now on display, which showChips compares to decide between updating
    // and rebuilding.
    QStringList m_chipLabels;
    CappedScrollArea* m_lineBody;
    QHash<QString, DiscountLineRowWidget*> m_rows;
    QHash<QObject*, std::function<void()>> m_blurs;
    DiscountSummaryRow m_subtotal;
    DiscountSummaryRow m_cut;
    DiscountSummaryRow m_due;
    QWidget* m_warningHolder;
    QVBoxLayout* m_warningColumn;
    ModalNote* m_warning = nullptr;
    // The text of the note now on display; it starts empty, in step with the null m_warning.
    std::optional<QString> m_warningText;
    TextBlock* m_subtitle = nullptr;
};

}  // namespace

OverlayRoute* showDiscountModal(QWidget* context, ProviderContainer& container,
                                std::function<void()> onClosed) {
    // Both closures keep this pointer, so the container must outlive the dialog and its result
    // callback.
    ProviderContainer* c = &container;
    return showPosModal<DiscountResult>(
        context, [c](OverlayRoute& route) -> QWidget* { return new DiscountModalPage(*c, route); },
        [c, onClosed = std::move(onClosed)](std::optional<DiscountResult> result) {
            // A dismissed dialog brings no result and leaves the discount alone, yet onClosed
            // still runs. Applying comes first, so the callback starts after the discount has been
            // handed over.
            if (result)
                applyDiscountResult(*c, *result);
            if (onClosed)
                onClosed();
        });
}

}  // namespace velora
