/*
 * Shows the dialog that hands a shift over, from the first spinner to the receipt, and the entry
 * point that settles open bills before it. CloseShiftPage renders the state of
 * CloseShiftViewHolder: show picks the loading, form or receipt modal by stage, place swaps it in,
 * and updateForm brings the form up to date. Input goes the other way, through calls on the
 * holder, and returns as a new state. endShift runs the registered resolver, if there is one, and
 * then showCloseShiftDialog, which checks the cart itself; both report through done whether the
 * shift was closed.
 */
#include "features/shifts/presentation/close_shift_dialog.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/sell/application/cart_providers.h"
#include "features/shifts/application/close_shift_view.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

using shift_parts::IconNote;

// A date or a document number inside an Arabic line, its figures in order.
QString closeShiftLtr(const QString& text) {
    return isolate(text, {.leftToRight = true});
}

// The boxed line that says how a count compares with the drawer.
void setVariance(IconNote* note, std::int64_t variance) {
    // Only an exact match gets the check mark and green. A surplus and a shortage share the orange
    // look, which leaves it to the text to tell them apart.
    note->setIcon(variance == 0 ? PosIcon::check : PosIcon::warn);
    const QString text = close_shift_view::varianceText(variance);
    if (variance == 0)
        note->set(text, {}, T::greenDark, T::greenSoft);
    else
        note->set(text, {}, T::orangeDeep, T::orangeSoft);
}

// The open/close row of the optional count.
class CountToggle : public HoverButton {
public:
    explicit CountToggle(std::function<void()> onTap) : HoverButton(std::move(onTap)) {
        setObjectName(QStringLiteral("closeShiftCountToggle"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
        row->setSpacing(dpi(8));
        row->addWidget(new Ic(PosIcon::cash, 18, T::brand));
        row->addWidget(
            shift_parts::text(QStringLiteral("عدّ الدرج عند التسليم "), 13.5, T::ink, 700));
        row->addWidget(shift_parts::text(QStringLiteral("— اختياري"), 12.5, T::muted));
        row->addStretch(1);
        m_chevron = new Ic(PosIcon::chevL, 16, T::muted);
        row->addWidget(m_chevron);
        setFocusRadius(10);
    }
    // The row keeps no open state of its own. A tap calls back to the page, and the chevron turns
    // when updateForm passes on the view's counting flag.
    void setOpen(bool open) { m_chevron->setIcon(open ? PosIcon::chevD : PosIcon::chevL); }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line, dp(1)));
        p.setBrush(look.hover > 0.5 ? T::soft : T::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(10), dp(10));
    }

private:
    Ic* m_chevron;
};

// The button that leads to the day close: outlined in orange, muted while
// it cannot be used.
class EndDayButton : public HoverButton {
public:
    EndDayButton() {
        setObjectName(QStringLiteral("closeShiftEndDay"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(12), dpi(9), dpi(12), dpi(9));
        row->setSpacing(dpi(8));
        row->addStretch(1);
        m_icon = new Ic(PosIcon::lock, 16, T::orangeDeep);
        row->addWidget(m_icon);
        m_label = shift_parts::text(QStringLiteral("إغلاق الجلسة وإنهاء اليوم"), 13.5,
                                    T::orangeDeep, 700);
        m_label->setSingleLine(true);
        row->addWidget(m_label);
        row->addStretch(1);
        setFocusRadius(10);
    }
    void setUsable(std::function<void()> onTap) {
        // Read before the move below, which leaves onTap in an unspecified state.
        const bool usable = static_cast<bool>(onTap);
        setOnTap(std::move(onTap));
        const QColor ink = usable ? T::orangeDeep : T::muted;
        m_icon->setColor(ink);
        m_label->setStyle(AppText::sans(13.5).withColor(ink).withWeight(700).withLineHeight(1.5));
        update();
    }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        const bool usable = look.enabled;
        p.setPen(QPen(usable ? T::orange : T::line, dp(1.5)));
        // Hover tints the button only while it is usable; otherwise it keeps the soft fill under
        // the pointer.
        p.setBrush(usable && look.hover > 0.5 ? T::orangeSoft : (usable ? T::white : T::soft));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), dp(10), dp(10));
    }

private:
    Ic* m_icon;
    TextBlock* m_label;
};

// The other way out of the dialog: ending the business day, which is done
// on the day-close page. It says why it cannot be done while it cannot.
class EndDayBlock : public QWidget {
public:
    EndDayBlock() {
        setObjectName(QStringLiteral("closeShiftEndDayBlock"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, dpi(6), 0, 0);
        column->setSpacing(dpi(6));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(8));
        head->addWidget(new Ic(PosIcon::lock, 16, T::ink2));
        head->addWidget(shift_parts::text(QStringLiteral("أو: إنهاء اليوم"), 13.5, T::ink, 700), 1);
        column->addLayout(head);
        column->addWidget(shift_parts::text(
            QStringLiteral("إجراء مختلف، ليس تسليماً: يُختم اليوم، ويُعدّ الدرج، وتُترك الفكة، "
                           "ويصدر تقرير Z. لا يفتحه بعد ذلك إلا صاحب الصيدلية."),
            12, T::muted));
        m_button = new EndDayButton;
        column->addWidget(m_button);
        m_why = new QWidget;
        auto* why = new QHBoxLayout(m_why);
        why->setContentsMargins(0, 0, 0, 0);
        why->setSpacing(dpi(8));
        why->addWidget(new Ic(PosIcon::alert, 16, T::noteWarnInk), 0, Qt::AlignTop);
        m_whyText = shift_parts::text({}, 12, T::noteWarnInk, 600);
        m_whyText->setObjectName(QStringLiteral("closeShiftEndDayWhy"));
        why->addWidget(m_whyText, 1);
        column->addWidget(m_why);
    }

    // `why`: what withholds the action, if anything; `onTap`: none while it
    // cannot be used.
    void setState(const std::optional<QString>& why, std::function<void()> onTap) {
        // A reason wins over the action: with why set, the button gets an empty action even if the
        // caller passed one. With neither, the button is unusable and no explanation is shown.
        m_button->setUsable(why ? std::function<void()>() : std::move(onTap));
        m_why->setVisible(why.has_value());
        if (why)
            m_whyText->setText(*why);
    }

private:
    EndDayButton* m_button;
    QWidget* m_why;
    TextBlock* m_whyText;
};

// The confirmation before leaving for the day close, for day-close date
// `day` and today's business date `today`. Closes with true to go on.
ModalBuilder confirmEndDayBuilder(QString day, QString today) {
    // The dates are captured by value, since the builder runs after this function has returned.
    return [day, today](OverlayRoute& route) -> QWidget* {
        // The button handlers run later still, so they watch the route and do nothing once it is
        // gone.
        QPointer<OverlayRoute> r(&route);
        QString message;
        // This paragraph appears only when the day to be sealed is not today. For a shift open
        // since yesterday the message names yesterday first; when both dates are equal, it starts
        // with the general warning.
        if (day != today) {
            message = QStringLiteral("هذه الجلسة مفتوحة منذ ") + closeShiftLtr(day) +
                      QStringLiteral("، فهو اليوم الذي سيُختم — لا اليوم الحالي.\n\n");
        }
        message += QStringLiteral(
            "ستُقفل فواتير هذا اليوم نهائياً. الشاشة التالية تطلب عدّ الدرج وتحديد الفكة التي "
            "تبقى للغد، ثم تُصدر تقرير Z.\n\nإن كنت تسلّم لزميلك فقط ولا تُنهي الدوام، ارجع "
            "واختر «تسليم الجلسة» — هي الحركة اليومية.");
        auto* text =
            new TextBlock(message, AppText::sans(13.5).withColor(T::ink2).withLineHeight(1.65));
        text->setObjectName(QStringLiteral("endDayConfirmMessage"));
        auto* back = new PosModalButton(
            QStringLiteral("رجوع إلى التسليم"),
            [r] {
                if (r)
                    r->closeWith(false);
            },
            Tone::plain);
        back->setObjectName(QStringLiteral("endDayConfirmBack"));
        // Going back is the default, so a plain Enter does not lead on to sealing the day.
        back->setDefault(true);
        auto* go = new PosModalButton(
            QStringLiteral("انتقل إلى إغلاق اليوم"),
            [r] {
                if (r)
                    r->closeWith(true);
            },
            Tone::warn, PosIcon::lock);
        go->setObjectName(QStringLiteral("endDayConfirmGo"));
        auto* modal =
            new PosModal(QStringLiteral("إنهاء يوم ") + closeShiftLtr(day), PosIcon::warn, {text},
                         new PosModalFooter({go, back}), {{}, Tone::warn, PosModalSize::sm});
        modal->setObjectName(QStringLiteral("endDayConfirm"));
        return modal;
    };
}

// Lays out the close-shift view and forwards what the person does to it.
class CloseShiftPage : public QWidget {
public:
    CloseShiftPage(ProviderContainer& container, OverlayRoute& route)
        : m_view(new CloseShiftViewHolder(container, this)), m_route(&route) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // The signal reports later changes only, so the state that is already there is shown once
        // by hand.
        show(m_view->state());
    }

private:
    void place(QWidget* modal) {
        // The old modal is hidden at once but deleted later. The state change that replaces it can
        // start in a handler of one of its own buttons, and that button must still exist when the
        // call returns.
        if (m_current) {
            m_layout->removeWidget(m_current);
            m_current->hide();
            m_current->deleteLater();
        }
        m_current = modal;
        m_layout->addWidget(modal);
        modal->show();
    }

    // Runs for the first state and after each change. A modal is built when its stage first needs
    // it; after that only the form is updated, while spinner and receipt stay as built. Within
    // this class the name hides QWidget::show, which is why other widgets are shown through their
    // own pointer.
    void show(const CloseShiftView& view) {
        switch (view.stage) {
            case CloseShiftView::Stage::receipt:
                if (!m_receipt && view.receipt)
                    showReceipt(*view.receipt);
                return;
            case CloseShiftView::Stage::loading:
                // A form on screen is not given up for the spinner when the view loads again, so
                // what was typed stays in place.
                if (!m_loading && !m_form) {
                    auto* spinner = new PosSpinner(T::brand);
                    spinner->setObjectName(QStringLiteral("closeShiftLoading"));
                    m_loading =
                        new PosModal(QStringLiteral("إنهاء الجلسة"), PosIcon::cash, {spinner},
                                     nullptr, {{}, Tone::accent, PosModalSize::sm});
                    place(m_loading);
                }
                return;
            case CloseShiftView::Stage::form:
                // buildForm leaves figures and button actions blank, so updateForm has to follow
                // it, on the first pass as well.
                if (!m_form)
                    buildForm(view);
                updateForm(view);
                return;
        }
    }

    void buildForm(const CloseShiftView& view) {
        // Both figure rows start at 0 and are swapped for real ones by updateForm. They have to be
        // in the form's layout by then, because replaceRow finds the spot through the old row.
        m_sales = shift_parts::figureRow(QStringLiteral("closeShiftSales"),
                                         QStringLiteral("فواتير هذه الجلسة"), 0);
        m_movement = shift_parts::figureRow(QStringLiteral("closeShiftMovement"),
                                            QStringLiteral("حركة هذه الجلسة"), 0);
        m_balanceHolder = new QVBoxLayout;
        auto* balanceBox = new QWidget;
        balanceBox->setLayout(m_balanceHolder);
        m_balanceHolder->setContentsMargins(0, 0, 0, 0);

        m_toggle = new CountToggle([this] { toggleCount(); });
        m_countBox = new QWidget;
        auto* count = new QVBoxLayout(m_countBox);
        count->setContentsMargins(0, 0, 0, 0);
        count->setSpacing(dpi(6));
        count->addWidget(shift_parts::text(QStringLiteral("تدقيق لا حركة: النقد لا يُسحب ولا يُسلّم،"),
                                           11.5, T::muted));
        count->addWidget(
            shift_parts::text(QStringLiteral("النقد المعدود في الدرج"), 13, T::ink, 700));
        m_count = shift_parts::moneyField(QStringLiteral("closeShiftCounted"));
        count->addWidget(m_count);
        m_variance = new IconNote(PosIcon::warn);
        m_variance->setObjectName(QStringLiteral("closeShiftVariance"));
        count->addWidget(m_variance);
        ModalTextFieldOptions noteOptions;
        noteOptions.hint = QStringLiteral("سبب الفرق — مثلاً: صرف فكة ناقصة");
        m_note = new ModalTextField(noteOptions);
        m_note->setObjectName(QStringLiteral("closeShiftNote"));
        count->addWidget(m_note);
        m_countBox->hide();
        m_endDay = new EndDayBlock;
        m_endDay->hide();

        auto* notes = new QWidget;
        m_notes = new QVBoxLayout(notes);
        m_notes->setContentsMargins(0, 0, 0, 0);
        m_notes->setSpacing(dpi(8));

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("closeShiftCancel"));
        m_handOver =
            new PosModalButton(QStringLiteral("تسليم الجلسة"), {}, Tone::accent, PosIcon::check);
        m_handOver->setObjectName(QStringLiteral("closeShiftHandOver"));
        m_handOver->setDefault(true);
        // The shift number is the one value taken from the view here; updateForm does not touch
        // the title again.
        m_form = new PosModal(
            QStringLiteral("إنهاء الجلسة ") + view.shiftNo, PosIcon::cash,
            {m_sales, m_movement, balanceBox, m_toggle, m_countBox, m_endDay, notes},
            new PosModalFooter({m_handOver, m_cancel}), {{}, Tone::accent, PosModalSize::sm});
        m_form->setObjectName(QStringLiteral("closeShiftForm"));
        // Typed text goes to the holder and returns as a new state. updateForm writes to these
        // fields only to empty them, so this round trip does not move the cursor while someone
        // types.
        connect(m_count->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setCountText(text); });
        connect(m_note->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setNoteText(text); });
        // Enter in the count or in the note hands the shift over, provided the button is enabled
        // at that moment.
        for (QLineEdit* edit : {m_count->edit(), m_note->edit()}) {
            connect(edit, &QLineEdit::returnPressed, this, [this] {
                if (m_handOver->isEnabledButton())
                    m_handOver->activate();
            });
        }
        place(m_form);
        // place has just scheduled the spinner's modal for deletion, so its pointer must not be
        // kept.
        m_loading = nullptr;
    }

    void replaceRow(QWidget*& row, const QString& name, const QString& label, std::int64_t amount,
                    bool emphasised = false) {
        // The place of the new row comes from the old one, so the old row has to sit in a widget
        // that has a layout. Qt's replaceWidget searches nested layouts too by default.
        auto* layout = row ? row->parentWidget()->layout() : nullptr;
        QWidget* next = shift_parts::figureRow(name, label, amount, emphasised);
        if (layout) {
            // replaceWidget returns the layout item of the old widget and leaves it to the caller,
            // hence the delete. That does not free the widget itself, which is hidden, loses its
            // name and is deleted later.
            delete layout->replaceWidget(row, next);
            row->hide();
            row->setObjectName({});
            row->deleteLater();
        }
        // row refers to the page's member, so the next update starts from the new widget and not
        // from the one about to be deleted.
        row = next;
    }

    void updateForm(const CloseShiftView& view) {
        replaceRow(m_sales, QStringLiteral("closeShiftSales"), QStringLiteral("فواتير هذه الجلسة"),
                   view.salesCount);
        replaceRow(m_movement, QStringLiteral("closeShiftMovement"),
                   QStringLiteral("حركة هذه الجلسة"), view.movementIqd);
        // takeAt hands the item over, and deleting an item does not delete its widget, so both are
        // deleted. When the balance is not known the box then stays empty, which is not the same
        // as showing 0.
        while (QLayoutItem* item = m_balanceHolder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (view.balanceIqd) {
            m_balanceHolder->addWidget(shift_parts::figureRow(
                QStringLiteral("closeShiftBalance"), QStringLiteral("الموجود في الدرج الآن"),
                *view.balanceIqd, true));
        }
        m_toggle->setOpen(view.counting);
        m_countBox->setVisible(view.counting);
        // The fields hold what is typed; the view only ever empties them (a closed count).
        if (view.countText.isEmpty() && !m_count->edit()->text().isEmpty())
            m_count->setText({});
        if (view.noteText.isEmpty() && !m_note->edit()->text().isEmpty())
            m_note->setText({});
        m_count->edit()->setPlaceholderText({});
        // A missing variance hides the line, whereas a variance of 0 is a result and shows as a
        // match.
        m_variance->setVisible(view.varianceIqd.has_value());
        if (view.varianceIqd)
            setVariance(m_variance, *view.varianceIqd);
        m_note->setVisible(view.noteShown);

        m_endDay->setVisible(view.endDayShown);
        if (view.endDayShown) {
            // The view's flag decides whether a handler is passed at all; setState still withholds
            // it when there is a reason against ending the day.
            m_endDay->setState(view.endDayWhy, view.endDayEnabled ? std::function<void()>(
                                                                        [this] { confirmEndDay(); })
                                                                  : std::function<void()>());
        }

        // The notes are rebuilt on each change in a fixed order: pending, error, rights. They do
        // not exclude one another, so several can stand together.
        while (QLayoutItem* item = m_notes->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (view.pendingNote)
            m_notes->addWidget(new ModalNote(*view.pendingNote, Tone::accent));
        if (view.error) {
            auto* note = new ModalNote(*view.error, Tone::warn);
            note->setObjectName(QStringLiteral("closeShiftError"));
            m_notes->addWidget(note);
        }
        if (view.rightsNote) {
            auto* note = new ModalNote(*view.rightsNote, Tone::warn);
            note->setObjectName(QStringLiteral("closeShiftRights"));
            m_notes->addWidget(note);
        }
        // Label, busy mark and both actions follow the view, which alone decides when handing over
        // or cancelling is possible. An empty action is what withholds each button.
        m_handOver->setLabel(view.busy ? QStringLiteral("جارٍ التسليم…")
                                       : QStringLiteral("تسليم الجلسة"));
        m_handOver->setBusy(view.busy);
        m_handOver->setAction(view.handOverEnabled
                                  ? std::function<void()>([this] { m_view->handOver(); })
                                  : std::function<void()>());
        m_cancel->setAction(view.cancelEnabled ? std::function<void()>([this] {
            if (m_route)
                m_route->dismiss();
        })
                                               : std::function<void()>());
    }

    void confirmEndDay() {
        // The answer arrives after this function has returned, and the page may be gone by then.
        // The callback therefore holds watched pointers to holder and route instead of capturing
        // this.
        QPointer<CloseShiftViewHolder> holder = m_view;
        QPointer<OverlayRoute> route = m_route;
        showPosModal<bool>(
            this, confirmEndDayBuilder(m_view->endDayDate(), m_view->today()),
            std::function<void(std::optional<bool>)>([holder, route](std::optional<bool> go) {
                // Leaving the question without an answer counts as going back. Nothing happens
                // either if the close dialog itself has gone meanwhile.
                if (!go.value_or(false) || !route)
                    return;
                // The close dialog is dismissed before the move to the day close, so that it does
                // not stay open over that page.
                route->dismiss();
                if (holder)
                    holder->goToDayClose();
            }));
    }

    void toggleCount() {
        m_view->toggleCount();
        // Read after the toggle, so the focus goes to the count when it has just been opened and
        // not when it has been folded away.
        if (m_view->state().counting)
            m_count->edit()->setFocus();
    }

    void showReceipt(const ShiftClosed& closed) {
        QList<QWidget*> body;
        // The receipt takes its figures from the finished hand-over, not from the form. The
        // movement is the summary's expected amount and is shown with or without a count.
        body << shift_parts::figureRow(QStringLiteral("receiptMovement"),
                                       QStringLiteral("حركة هذه الجلسة"),
                                       closed.summary.expectedIqd);
        if (closed.countedIqd) {
            body << shift_parts::figureRow(QStringLiteral("receiptCounted"),
                                           QStringLiteral("المعدود"), *closed.countedIqd);
            auto* variance = new IconNote(PosIcon::warn);
            variance->setObjectName(QStringLiteral("receiptVariance"));
            // The count is compared with the whole drawer balance, not with the shift's own
            // movement. With 250,000 in the drawer, of which 90,000 came in during this shift, a
            // count of 240,000 gives 240,000 - 250,000 = -10,000 and a warning, while 250,000
            // gives 0 and a match.
            setVariance(variance, *closed.countedIqd - closed.drawerBalanceIqd);
            body << variance;
        } else {
            // No count is not a count of 0: there is no variance to show, and the receipt says
            // instead that the drawer passes on untouched.
            auto* untouched = shift_parts::text(
                QStringLiteral("سُلّمت الجلسة — الدرج لم يُمسّ ويستلمه الموظف التالي كما هو."), 13,
                T::ink, 600);
            untouched->setObjectName(QStringLiteral("receiptUntouched"));
            body << untouched;
        }
        body << shift_parts::text(
            QStringLiteral("لا يمكن تعديل هذه الجلسة أو إضافة أي حركة إليها. أي مردود على "
                           "فواتيرها يُسجَّل في الجلسة التالية."),
            12, T::muted);
        auto* done = new PosModalButton(QStringLiteral("تم"), {}, Tone::accent, PosIcon::check);
        done->setObjectName(QStringLiteral("receiptDone"));
        done->setDefault(true);
        // Holder and route are watched and checked separately, since either can be gone when the
        // button is pressed. The receipt is confirmed first, while the dialog is still up; closing
        // with true is what tells done that the shift was closed.
        QPointer<CloseShiftViewHolder> holder = m_view;
        QPointer<OverlayRoute> route = m_route;
        done->setAction([holder, route] {
            if (holder)
                holder->confirmReceipt();
            if (route)
                route->closeWith(true);
        });
        m_receipt =
            new PosModal(QStringLiteral("أُغلقت ") + closed.summary.shiftNo, PosIcon::check, body,
                         new PosModalFooter({done}), {{}, Tone::accent, PosModalSize::sm});
        m_receipt->setObjectName(QStringLiteral("closeShiftReceipt"));
        // place deletes the form, so m_form must not go on pointing at it. Being null, it also
        // makes show build a new form before it updates one.
        m_form = nullptr;
        place(m_receipt);
        // place has hidden the form along with the field that may have had the focus, so the focus
        // is moved to the receipt's button.
        done->setFocus(Qt::OtherFocusReason);
    }

    CloseShiftViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    QVBoxLayout* m_layout;
    // The modal now in the layout. m_loading, m_form and m_receipt below tell show what has been
    // built already.
    QWidget* m_current = nullptr;
    PosModal* m_loading = nullptr;
    PosModal* m_form = nullptr;
    PosModal* m_receipt = nullptr;
    // This row and the next are replaced by new widgets on each update, so these pointers must not
    // be kept elsewhere.
    QWidget* m_sales = nullptr;
    QWidget* m_movement = nullptr;
    QVBoxLayout* m_balanceHolder = nullptr;
    CountToggle* m_toggle = nullptr;
    QWidget* m_countBox = nullptr;
    ModalTextField* m_count = nullptr;
    IconNote* m_variance = nullptr;
    ModalTextField* m_note = nullptr;
    EndDayBlock* m_endDay = nullptr;
    QVBoxLayout* m_notes = nullptr;
    PosModalButton* m_cancel = nullptr;
    PosModalButton* m_handOver = nullptr;
};

// The least the point of sale's open-bills step needs here: with lines in
// the active bill, send the person back to it.
bool openBillsResolved(ProviderContainer& container) {
    if (container.read(cartProvider).state().isEmpty())
        return true;
    container.read(activeDestinationProvider).select(Destination::sell);
    return false;
}

}  // namespace

OverlayRoute* showCloseShiftDialog(QWidget* context, ProviderContainer& container,
                                   std::function<void(bool)> done) {
    // On a refusal done is called with false before this function returns, and the null route says
    // the same. A caller that reacts to both has to allow for hearing it twice, as endShift does.
    if (!context || !openBillsResolved(container)) {
        if (done)
            done(false);
        return nullptr;
    }
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context, [c](OverlayRoute& route) -> QWidget* { return new CloseShiftPage(*c, route); },
        std::function<void(std::optional<bool>)>([done](std::optional<bool> result) {
            if (done)
                done(result.value_or(false));
        }));
}

void endShift(QWidget* context, ProviderContainer& container, std::function<void(bool)> done) {
    // Called once, whichever way the hand-over ends.
    auto answered = std::make_shared<bool>(false);
    // finish is copied into several callbacks, so the flag is shared by all copies. It is needed:
    // when showCloseShiftDialog refuses, it calls finish itself and returns null, whereupon open
    // calls finish again.
    auto finish = [answered, done = std::move(done)](bool closed) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(closed);
    };
    // The resolver can take a while, and the screen may be gone when it answers; open then reports
    // false instead of showing a dialog.
    QPointer<QWidget> screen(context);
    ProviderContainer* box = &container;
    auto open = [screen, box, finish](bool resolved) {
        if (!resolved || !screen) {
            finish(false);
            return;
        }
        if (!showCloseShiftDialog(screen.data(), *box, finish))
            finish(false);
    };
    const OpenBillsResolver resolve = openBillsResolver();
    // With no resolver registered the open-bills step counts as passed here. The check of the cart
    // in showCloseShiftDialog still applies.
    if (!resolve) {
        open(true);
        return;
    }
    // endShift returns while the resolver runs, so done may be called much later. open captures no
    // references to this function's locals; the container is held as a plain pointer and has to
    // exist until the dialog is opened.
    runUnawaited(resolve(context, container).then(open));
}

}  // namespace velora
