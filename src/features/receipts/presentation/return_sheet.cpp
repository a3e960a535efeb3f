/*
 * Builds the dialog through which goods on a receipt are returned, from the list of sale lines to
 * the summary after posting. State flows one way: the widgets call the view holder, its changed
 * signal brings a fresh view to the page, and the page redraws only the parts that differ from
 * what it last drew. A change of stage builds a new dialog, while a change within a stage updates
 * the present one, so typed text and focus can survive. Button actions are replaced on each update
 * and hold guarded pointers, since holder and route can go before a click is handled. The page
 * must be created inside an overlay route, which it asks to close when the user cancels or
 * finishes.
 */
#include "features/receipts/presentation/return_sheet.h"

#include "core/providers/provider_container.h"
#include "features/receipts/application/return_action.h"
#include "features/receipts/application/return_sheet_view.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>

namespace velora {

namespace {

// The text comes back without a parent: the layout it is added to must adopt it. The weight
// defaults to 500; headings and names pass 700.
TextBlock* returnSheetText(const QString& value, qreal size, const QColor& color,
                           int weight = 500) {
    return new TextBlock(
        value, AppText::sans(size).withColor(color).withWeight(weight).withLineHeight(1.5));
}

// Options for a monospaced key and value row. The caller passes last as true for the final row of
// its group, so a row added below must take that flag over.
ModalKeyValueOptions returnSheetMono(bool last = false,
                                     std::optional<QColor> color = std::nullopt) {
    ModalKeyValueOptions o;
    o.last = last;
    o.mono = true;
    o.color = color;
    return o;
}

// A signed figure, read left to right so that its sign stands in front.
ModalKeyValueOptions returnSheetSigned() {
    ModalKeyValueOptions o = returnSheetMono();
    o.ltr = true;
    return o;
}

// Narrows a note's tone to the three used for state notes: accent, warn and danger pass through,
// while plain, ok and muted leave the switch and become accent. With no default label, the
// compiler can warn when a new tone is not handled here.
Tone returnSheetTone(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return Tone::accent;
        case Tone::warn:
            return Tone::warn;
        case Tone::danger:
            return Tone::danger;
        case Tone::plain:
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return Tone::accent;
}

// Empties a layout so that it can be filled again. takeAt hands over the item, and deleting the
// item does not delete its widget, so both need their own step. The widget is hidden at once
// because deleteLater waits for the event loop, and until then it would still be drawn beside its
// replacement. Only widgets placed directly in the layout are handled, not those of a nested
// layout.
void returnSheetClear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// One sale line: its name, batch and expiry, what is left of it, the level
// and the stepper, and the figure of the pieces chosen.
class ReturnSheetLineRow : public QWidget {
public:
    // Builds the fixed parts once and leaves the changing ones to show(). The id is kept as a
    // copy, because the line itself belongs to a view that may be replaced at the next change.
    ReturnSheetLineRow(const ReturnSheetLine& line, ReturnSheetViewHolder* holder)
        : m_id(line.id), m_holder(holder) {
        setObjectName(QStringLiteral("returnLine_") + line.id);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
        column->setSpacing(dpi(4));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(8));
        head->addWidget(new Ic(PosIcon::box, 18, T::muted));
        auto* name = returnSheetText(line.name, 13.5, T::ink, 700);
        name->setSingleLine(true);
        head->addWidget(name, 1);
        m_figure = new TextBlock(line.figure, AppText::mono(13).withColor(T::ink));
        m_figure->setObjectName(QStringLiteral("returnLineFigure"));
        head->addWidget(m_figure);
        column->addLayout(head);
        auto* tags = new QHBoxLayout;
        tags->setSpacing(dpi(10));
        tags->addWidget(returnSheetText(line.batchTag, 11.5, T::muted));
        tags->addWidget(returnSheetText(line.expiryTag, 11.5, T::orangeDeep, 700));
        tags->addStretch(1);
        column->addLayout(tags);
        m_status = returnSheetText(line.status, 12, T::ink2);
        // A line with nothing left to return ends here: status text, half opacity and no controls.
        // m_minus stays null, and show() takes that as the sign that there is no stepper to
        // update.
        if (line.fullyReturned) {
            column->addWidget(m_status);
            auto* faded = new QGraphicsOpacityEffect(this);
            faded->setOpacity(0.5);
            setGraphicsEffect(faded);
            return;
        }
        auto* controls = new QHBoxLayout;
        controls->setSpacing(dpi(8));
        controls->addWidget(m_status, 1);
        m_levelBox = new QHBoxLayout;
        m_levelBox->setContentsMargins(0, 0, 0, 0);
        controls->addLayout(m_levelBox);
        m_minus = new PosModalButton(QStringLiteral("−"), {}, Tone::plain);
        m_minus->setObjectName(QStringLiteral("returnLineMinus"));
        m_count = new TextBlock(line.count, AppText::mono(14).withColor(T::ink));
        m_count->setObjectName(QStringLiteral("returnLineCount"));
        m_plus = new PosModalButton(QStringLiteral("+"), {}, Tone::plain);
        m_plus->setObjectName(QStringLiteral("returnLinePlus"));
        for (PosModalButton* b : {m_minus, m_plus})
            b->setFixedWidth(dpi(46));
        m_count->setMinimumWidth(dpi(28));
        m_count->setAlign(TextBlock::Align::center);
        controls->addWidget(m_minus);
        controls->addWidget(m_count, 0, Qt::AlignVCenter);
        controls->addWidget(m_plus);
        column->addLayout(controls);
        // The first call fills the level box: m_levels is still empty and m_level unset, so a line
        // that offers levels counts as changed.
        show(line);
    }

    // Brings the row up to date with a line of the same id. The figure is muted until something is
    // chosen. Within this class and for its callers the name hides QWidget::show(), so a plain
    // show() on a row does not compile.
    void show(const ReturnSheetLine& line) {
        m_figure->setText(line.figure);
        m_figure->setStyle(AppText::mono(13).withColor(line.chosen ? T::ink : T::muted));
        m_status->setText(line.status);
        // Fully returned rows have no count, buttons or level box; going on would use null
        // pointers.
        if (!m_minus)
            return;
        m_count->setText(line.count);
        const QString id = m_id;
        // The actions capture this guarded pointer and a copy of the id, not the row or the line,
        // so they stay valid when either has gone.
        QPointer<ReturnSheetViewHolder> holder(m_holder);
        // An empty function takes the place of the action when the step is not available. Both
        // actions are set again on each update, so a limit reached by one click shows in the next
        // view.
        m_minus->setAction(line.minusEnabled ? std::function<void()>([holder, id] {
            if (holder)
                holder->stepDown(id);
        })
                                             : std::function<void()>());
        m_plus->setAction(line.plusEnabled ? std::function<void()>([holder, id] {
            if (holder)
                holder->stepUp(id);
        })
                                           : std::function<void()>());
        // The switch is built anew only when its levels or the chosen level differ. A change of
        // count alone, say from 2 to 3, leaves it and its focus untouched.
        if (line.levels != m_levels || line.level != m_level) {
            m_levels = line.levels;
            m_level = line.level;
            // The switch that had the focus hands it to the one put in its
            // place: the new one is shown and focused before the old one
            // goes, so the focus never falls to another part of the sheet.
            const bool focused = m_levelSwitch && m_levelSwitch->hasFocus();
            // Old switches are gathered rather than deleted at once. This code can run from the
            // switch's own onChanged call, through setLevel and the holder's change signal, and
            // the object must outlive that call.
            QList<QWidget*> old;
            while (QLayoutItem* item = m_levelBox->takeAt(0)) {
                if (QWidget* w = item->widget())
                    old.append(w);
                delete item;
            }
            m_levelSwitch = nullptr;
            // Without levels or a pack there is nothing to switch between; the box stays empty and
            // m_levelSwitch null.
            if (!line.levels.isEmpty() && line.pack) {
                UnitSwitch::Options options;
                options.pack = *line.pack;
                // With no level set, the first allowed one is taken. The check above makes first()
                // valid, since the list is not empty here.
                options.level = line.level.value_or(line.levels.first());
                options.allowed = QSet<PackLevel>(line.levels.begin(), line.levels.end());
                options.onChanged = [holder, id](PackLevel l) {
                    if (holder)
                        holder->setLevel(id, l);
                };
                m_levelSwitch = new UnitSwitch(options);
                m_levelSwitch->setObjectName(QStringLiteral("returnLineLevel"));
                m_levelBox->addWidget(m_levelSwitch, 0, Qt::AlignVCenter);
                // A widget can take the focus at once only when it is visible, so the switch is
                // shown before setFocus instead of waiting for the layout to show it.
                if (focused) {
                    m_levelSwitch->show();
                    m_levelSwitch->setFocus(Qt::OtherFocusReason);
                }
            }
            for (QWidget* w : old) {
                w->hide();
                w->deleteLater();
            }
        }
    }

private:
    QString m_id;
    QPointer<ReturnSheetViewHolder> m_holder;
    TextBlock* m_figure = nullptr;
    TextBlock* m_status = nullptr;
    TextBlock* m_count = nullptr;
    PosModalButton* m_minus = nullptr;
    // Null together with m_minus on a fully returned row, as are m_count and m_levelBox.
    PosModalButton* m_plus = nullptr;
    QHBoxLayout* m_levelBox = nullptr;
    UnitSwitch* m_levelSwitch = nullptr;
    // The levels and level for which the switch was last built; show() compares against them.
    QList<PackLevel> m_levels;
    std::optional<PackLevel> m_level;
};

// The dialog's page: the form, then the success view once posted.
class ReturnSheetPage : public QWidget {
public:
    // The holder is a child of the page and dies with it. The signal is connected before the first
    // draw, and that draw is made by hand so that the page has content before any change is
    // reported.
    ReturnSheetPage(ProviderContainer& container, OverlayRoute& route, ReceiptRow receipt)
        : m_route(&route) {
        setObjectName(QStringLiteral("returnSheet"));
        m_holder = new ReturnSheetViewHolder(container, std::move(receipt), this);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The guard reads the holder when it is asked, not when it is added: false while the state
        // is busy, true otherwise. The page passed along ties the guard to the object its lambda
        // uses.
        route.addCloseGuard(this, [this] { return !m_holder->state().busy; });
        connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
        show(m_holder->state());
    }

private:
    // Swaps the visible dialog for another. The old one is deleted later because the swap can
    // start from one of its own buttons, whose handler may still be running. The explicit show()
    // makes the new dialog visible without waiting for the layout, which lets showPosted() focus
    // its button straight after.
    void place(QWidget* modal) {
        if (m_current) {
            m_layout->removeWidget(m_current);
            m_current->hide();
            m_current->deleteLater();
        }
        m_current = modal;
        m_layout->addWidget(modal);
        modal->show();
    }

    // Chooses between building and updating. The success view is built once and later posted
    // states leave it alone. A form is built when there is none or the stage differs, then filled
    // by updateForm(), so values read only in buildForm(), such as title, subtitle and
    // confirmShown, are fixed for the stage.
    void show(const ReturnSheetView& view) {
        if (view.stage == ReturnSheetView::Stage::posted) {
            if (!m_posted)
                showPosted(view);
            return;
        }
        if (!m_form || view.stage != m_stage)
            buildForm(view);
        updateForm(view);
    }

    // Lays out the shell for one stage and leaves the changing boxes empty for updateForm(), which
    // must follow.
    void buildForm(const ReturnSheetView& view) {
        m_stage = view.stage;
        // The rows belong to the old form, which place() deletes further down. Keeping their
        // pointers would let updateForm() reach deleted widgets.
        m_rows.clear();
        // The parts of the form before go with it: a stage without them
        // (loading, nothing left) must not reach into the old ones.
        m_total = nullptr;
        m_kindBox = nullptr;
        m_split = nullptr;
        m_notes = nullptr;
        m_reason = nullptr;
        m_kindSwitch = nullptr;
        m_kind.reset();
        m_shownNotes.reset();
        m_shownSplit.reset();
        QList<QWidget*> body;
        // Only the stages with a message of their own add something here; the form stage adds
        // nothing and gets its body below.
        switch (view.stage) {
            case ReturnSheetView::Stage::loading: {
                auto* wait =
                    returnSheetText(QStringLiteral("جارٍ تحميل سطور الفاتورة…"), 13, T::muted);
                wait->setAlign(TextBlock::Align::center);
                body.push_back(wait);
                break;
            }
            case ReturnSheetView::Stage::failed:
                body.push_back(new ModalNote(QStringLiteral("تعذّر تحميل سطور الفاتورة."),
                                             Tone::warn, PosIcon::alert));
                break;
            case ReturnSheetView::Stage::nothingLeft: {
                auto* panel = new QWidget;
                panel->setObjectName(QStringLiteral("returnNothingLeft"));
                auto* column = new QVBoxLayout(panel);
                column->setSpacing(dpi(8));
                column->addWidget(new Ic(PosIcon::check, 32, T::greenDark), 0, Qt::AlignHCenter);
                auto* heading =
                    returnSheetText(QStringLiteral("هذه الفاتورة أُرجعت بالكامل"), 15, T::ink, 700);
                heading->setAlign(TextBlock::Align::center);
                column->addWidget(heading);
                auto* text = returnSheetText(view.nothingLeftText, 12.5, T::muted);
                text->setAlign(TextBlock::Align::center);
                column->addWidget(text);
                body.push_back(panel);
                break;
            }
            default:
                break;
        }
        // A failed load gets the same parts as the form, below its warning. Loading and
        // nothingLeft skip them, and the pointers cleared above stay null, which updateForm()
        // tests before each use.
        if (view.stage == ReturnSheetView::Stage::form ||
            view.stage == ReturnSheetView::Stage::failed) {
            auto* lines = new QWidget;
            lines->setObjectName(QStringLiteral("returnLines"));
            auto* column = new QVBoxLayout(lines);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(dpi(6));
            for (const ReturnSheetLine& line : view.lines) {
                auto* row = new ReturnSheetLineRow(line, m_holder);
                // Ids must be unique within the receipt: with a repeated id the later row would
                // replace the earlier one in the map, and the earlier one would no longer be
                // updated.
                m_rows[line.id] = row;
                column->addWidget(row);
            }
            body.push_back(lines);

            auto* total = new QWidget;
            total->setObjectName(QStringLiteral("returnTotal"));
            // Created empty; updateForm() fills it and clears it again whenever a figure changes.
            m_total = new QVBoxLayout(total);
            m_total->setContentsMargins(0, 0, 0, 0);
            body.push_back(total);

            m_kindBox = new QVBoxLayout;
            auto* kindHolder = new QWidget;
            kindHolder->setLayout(m_kindBox);
            m_kindBox->setContentsMargins(0, 0, 0, 0);
            m_reason = new ModalTextArea(
                QStringLiteral("العلبة سليمة ولم تُفتح، الزبون بدّل الدواء بوصفة أخرى…"), 3);
            m_reason->setObjectName(QStringLiteral("returnReason"));
            // The text goes one way, from the field to the holder. updateForm() does not write it
            // back, so typing does not disturb the cursor.
            connect(m_reason->edit(), &QPlainTextEdit::textChanged, this,
                    [this] { m_holder->setReason(m_reason->text()); });
            ModalFieldOptions reasonField;
            reasonField.label = QStringLiteral("سبب الإرجاع");
            reasonField.required = true;
            body.push_back(
                new ModalGrid({{true, kindHolder}, {true, new ModalField(m_reason, reasonField)}}));
            auto* split = new QWidget;
            m_split = new QVBoxLayout(split);
            m_split->setContentsMargins(0, 0, 0, 0);
            body.push_back(split);
            body.push_back(new ModalNote(
                QStringLiteral("يُقيَّد الإرجاع على درج اليوم الحالي حتى لو كانت الفاتورة الأصلية "
                               "من جلسة مُقفلة، وتعود كل كمية إلى دفعتها الأصلية بالرقم "
                               "والصلاحية المبيَّنين أعلاه."),
                Tone::accent, PosIcon::alert));
        }
        // Present in each stage built here and placed last, so a state note can appear even where
        // there are no lines.
        auto* notes = new QWidget;
        m_notes = new QVBoxLayout(notes);
        m_notes->setContentsMargins(0, 0, 0, 0);
        body.push_back(notes);

        // Created without an action; updateForm() gives it one according to cancelEnabled.
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("returnCancel"));
        QList<QWidget*> buttons;
        // Cleared first, since the old button goes with the old form. When no confirm button is
        // shown, null tells updateForm() to skip it.
        m_confirm = nullptr;
        if (view.confirmShown) {
            m_confirm = new PosModalButton(view.confirmLabel, {}, Tone::warn, PosIcon::check);
            m_confirm->setObjectName(QStringLiteral("returnConfirm"));
            m_confirm->setDefault(true);
            buttons.push_back(m_confirm);
        }
        buttons.push_back(m_cancel);
        PosModalOptions options;
        options.subtitle = view.subtitle;
        options.tone = Tone::warn;
        options.size = PosModalSize::md;
        m_form = new PosModal(view.title, PosIcon::arrowDown, body, new PosModalFooter(buttons),
                              options);
        m_form->setObjectName(QStringLiteral("returnForm"));
        m_kind.reset();
        m_kindSwitch = nullptr;
        m_shownNotes = {};
        m_shownSplit = {};
        // The remembered values must be emptied along with the boxes, or updateForm() would find
        // them equal and leave the new boxes bare. The total key ends in 1 or 0 and so is not
        // empty, which means the first update after a build differs and draws the total.
        m_shownTotal.clear();
        place(m_form);
    }

    // Brings the present form in line with the view. Each box has a remembered value and is
    // rebuilt only when that value differs, which avoids flicker and lost focus on unrelated
    // changes.
    void updateForm(const ReturnSheetView& view) {
        for (const ReturnSheetLine& line : view.lines) {
            // Rows are created only in buildForm(); a line whose id has no row is passed over.
            const auto found = m_rows.find(line.id);
            if (found != m_rows.end())
                found->second->show(line);
        }
        if (m_total) {
            // The key joins all that the total shows. With texts 12, -2, an empty rounding and 10,
            // and the discount shown, it is 12-2101; hiding the discount turns the last digit to 0
            // and forces a redraw.
            QString totalKey = view.grossText + view.discountText + view.roundingText +
                               view.refundText + (view.discountShown ? "1" : "0");
            if (totalKey != m_shownTotal) {
                m_shownTotal = totalKey;
                returnSheetClear(m_total);
                // The goods value is listed only when a discount or rounding stands between it and
                // the refund. Otherwise the refund row appears alone.
                if (view.discountShown || !view.roundingText.isEmpty())
                    m_total->addWidget(new ModalKeyValue(QStringLiteral("قيمة المواد"),
                                                         view.grossText, returnSheetMono()));
                if (view.discountShown)
                    m_total->addWidget(
                        new ModalKeyValue(QStringLiteral("الخصم الممنوح على الفاتورة"),
                                          view.discountText, returnSheetSigned()));
                if (!view.roundingText.isEmpty())
                    m_total->addWidget(new ModalKeyValue(QStringLiteral("تقريب الفاتورة"),
                                                         view.roundingText, returnSheetSigned()));
                auto* refund = new ModalKeyValue(QStringLiteral("قيمة الإرجاع"), view.refundText,
                                                 returnSheetMono(true, T::orangeDeep));
                refund->setObjectName(QStringLiteral("returnRefund"));
                m_total->addWidget(refund);
            }
        }
        // Rebuilt only on the first pass or when credit becomes allowed or refused, since that
        // alone changes the set of options. A change of the chosen kind is handled by setValue
        // below.
        if (m_kindBox && (!m_kind || m_kind->first != view.allowCredit)) {
            m_kind = std::pair(view.allowCredit, view.kind);
            returnSheetClear(m_kindBox);
            // Cash is offered in each case; credit is added only when allowed, giving one or two
            // options.
            QList<ModalSegmented<PaymentKind>::Option> kinds{
                {PaymentKind::cash, QStringLiteral("نقد من الصندوق"), PosIcon::wallet}};
            if (view.allowCredit)
                kinds.push_back(
                    {PaymentKind::credit, QStringLiteral("على الحساب"), PosIcon::users});
            m_kindSwitch = new ModalSegmented<PaymentKind>(
                view.kind, kinds, [this](PaymentKind k) { m_holder->setKind(k); });
            m_kindSwitch->setObjectName(QStringLiteral("returnKind"));
            ModalFieldOptions field;
            field.label = QStringLiteral("طريقة الإرجاع");
            field.required = true;
            field.help = view.kindHint;
            m_kindBox->addWidget(new ModalField(m_kindSwitch, field));
        }
        // Runs on each update, so the switch also follows a kind that the holder changed itself.
        if (m_kindSwitch)
            m_kindSwitch->setValue(view.kind);
        // Comparing optionals covers a note that appears, changes or goes. In the last case the
        // box is cleared and nothing is added.
        if (m_split && view.splitNote != m_shownSplit) {
            m_shownSplit = view.splitNote;
            returnSheetClear(m_split);
            if (view.splitNote) {
                auto* note = new ModalNote(view.splitNote->text, Tone::warn, PosIcon::alert);
                note->setObjectName(QStringLiteral("returnSplitNote"));
                m_split->addWidget(note);
            }
        }
        if (view.stateNote != m_shownNotes) {
            m_shownNotes = view.stateNote;
            returnSheetClear(m_notes);
            if (view.stateNote) {
                auto* note = new ModalNote(view.stateNote->text,
                                           returnSheetTone(view.stateNote->tone), PosIcon::alert);
                note->setObjectName(QStringLiteral("returnStateNote"));
                m_notes->addWidget(note);
                // The refusal is the last part of the body: bring it into view.
                if (m_form) {
                    QScrollArea* body = m_form->body();
                    // The note has only just been added, so the scroll range may not include it
                    // yet. This call serves the case where the range does not change; the
                    // connection below scrolls again once the layout has grown it, for example
                    // from 0–300 to 0–360.
                    body->ensureWidgetVisible(note);
                    // A helper that limits the connection to one use. Deleting it after the first
                    // range change ends the connection, so later growth does not pull the view
                    // back to the note. As a child of the note it also goes if the note is
                    // replaced before that.
                    auto* once = new QObject(note);
                    connect(body->verticalScrollBar(), &QScrollBar::rangeChanged, once,
                            [body, note, once] {
                                body->ensureWidgetVisible(note);
                                once->deleteLater();
                            });
                }
            }
        }
        QPointer<ReturnSheetViewHolder> holder(m_holder);
        QPointer<OverlayRoute> route(m_route);
        // The holder finishes before the route is dismissed, as dismissing may take the page and
        // its holder away. Each pointer is tested on its own, so a missing holder does not stop
        // the sheet from closing.
        m_cancel->setAction(view.cancelEnabled ? std::function<void()>([holder, route] {
            if (holder)
                holder->finish();
            if (route)
                route->dismiss();
        })
                                               : std::function<void()>());
        if (m_confirm) {
            m_confirm->setLabel(view.confirmLabel);
            m_confirm->setBusy(view.busy);
            // Without confirmEnabled the button gets an empty action, so a click cannot reach
            // confirm().
            m_confirm->setAction(view.confirmEnabled ? std::function<void()>([holder] {
                if (holder)
                    holder->confirm();
            })
                                                     : std::function<void()>());
        }
    }

    // Builds the summary from the posted figures and puts it in place of the form.
    void showPosted(const ReturnSheetView& view) {
        QList<QWidget*> body;
        body.push_back(
            new ModalKeyValue(QStringLiteral("الوحدات"), view.postedUnits, returnSheetMono()));
        // An account part means that the refund was divided. The total is then followed by the
        // cash and account rows and the account row is marked last; without it the total itself is
        // the last row.
        const bool split = !view.postedAccount.isEmpty();
        auto* total = new ModalKeyValue(QStringLiteral("قيمة الإرجاع"), view.postedTotal,
                                        returnSheetMono(!split));
        total->setObjectName(QStringLiteral("returnPostedTotal"));
        body.push_back(total);
        if (split) {
            body.push_back(new ModalKeyValue(QStringLiteral("نقداً من الصندوق"), view.postedCash,
                                             returnSheetMono()));
            body.push_back(new ModalKeyValue(QStringLiteral("خُصم من دين العميل"),
                                             view.postedAccount, returnSheetMono(true)));
        }
        body.push_back(new ModalNote(
            QStringLiteral("أُعيد المخزون إلى دفعته الأصلية، وسُجّل المبلغ في الجلسة المفتوحة حالياً."),
            Tone::accent, PosIcon::alert));
        QPointer<ReturnSheetViewHolder> holder(m_holder);
        QPointer<OverlayRoute> route(m_route);
        auto* done = new PosModalButton(
            QStringLiteral("تم"),
            [holder, route] {
                if (holder)
                    holder->finish();
                if (route)
                    route->dismiss();
            },
            Tone::accent, PosIcon::check);
        done->setObjectName(QStringLiteral("returnDone"));
        done->setDefault(true);
        PosModalOptions options;
        // Without a posted document the subtitle stays empty.
        options.subtitle = view.posted ? view.posted->docNo : QString();
        options.tone = Tone::accent;
        options.size = PosModalSize::sm;
        m_posted = new PosModal(QStringLiteral("تم الإرجاع"), PosIcon::check, body,
                                new PosModalFooter({done}), options);
        m_posted->setObjectName(QStringLiteral("returnPosted"));
        // place() is about to delete the form, so the pointer is dropped first. The other form
        // pointers are not used again while the stage is posted, because show() returns before
        // updateForm().
        m_form = nullptr;
        place(m_posted);
        // Must come after place(), which makes the button visible and takes away the form that had
        // the focus.
        done->setFocus();
    }

    // Guarded because the route is not owned by the page.
    QPointer<OverlayRoute> m_route;
    ReturnSheetViewHolder* m_holder = nullptr;
    QVBoxLayout* m_layout = nullptr;
    // The dialog now in the layout, either m_form or m_posted; place() needs it to remove the
    // right one.
    QWidget* m_current = nullptr;
    PosModal* m_form = nullptr;
    PosModal* m_posted = nullptr;
    // The stage m_form was built for. It has meaning only while m_form is set, which is why show()
    // tests m_form first.
    ReturnSheetView::Stage m_stage = ReturnSheetView::Stage::loading;
    // Rows of the present form by line id, owned by the form and not by the map.
    std::map<QString, ReturnSheetLineRow*> m_rows;
    QVBoxLayout* m_total = nullptr;
    QVBoxLayout* m_kindBox = nullptr;
    QVBoxLayout* m_split = nullptr;
    QVBoxLayout* m_notes = nullptr;
    ModalTextArea* m_reason = nullptr;
    ModalSegmented<PaymentKind>* m_kindSwitch = nullptr;
    // Unset until the kind switch has been built for this form; the first member is the
    // allowCredit value it was built with.
    std::optional<std::pair<bool, PaymentKind>> m_kind;
    // The notes and the total key as last drawn. They must change together with the boxes they
    // describe.
    std::optional<ReturnSheetNote> m_shownNotes;
    std::optional<ReturnSheetNote> m_shownSplit;
    QString m_shownTotal;
    PosModalButton* m_cancel = nullptr;
    PosModalButton* m_confirm = nullptr;
};

}  // namespace

// Opens the sheet over the given context and returns its route. The container must outlive the
// sheet, because only its address is kept, while the receipt is copied into the builder.
OverlayRoute* showReturnSheet(QWidget* context, ProviderContainer& container, ReceiptRow receipt,
                              std::function<void()> closed) {
    // Resets the return action before the page and its holder are created, so the sheet does not
    // start from the state of an earlier return.
    container.read(returnActionProvider).reset();
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c, receipt](OverlayRoute& route) -> QWidget* {
            return new ReturnSheetPage(*c, route, receipt);
        },
        std::function<void(std::optional<bool>)>([closed](std::optional<bool>) {
            if (closed)
                closed();
        }));
}

}  // namespace velora
