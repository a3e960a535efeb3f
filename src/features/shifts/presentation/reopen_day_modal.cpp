/*
 * Shows the dialog that reopens a sealed day and hands back the written reason. ReopenDayPage
 * sends each edit of the reason and the typed date to its view holder, and the holder's changed
 * signal brings back a view that show() applies to the widgets. The holder decides whether the
 * input is good enough; the page does no checking of its own. The form and the locked row sit in
 * the same modal, and show() switches between them and their buttons. Confirming closes the route
 * with the reason, while the other buttons dismiss it.
 */
#include "features/shifts/presentation/reopen_day_modal.h"

#include "domain/common/bidi_text.h"
#include "features/shifts/application/reopen_day_view.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/settings/locked_field.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velora {

namespace {

// A spacer of fixed height, given in unscaled units. The form's layout has a spacing of 0, so
// these widgets alone set the distance between its parts.
QWidget* reopenModalGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

// "ما تسمح به إعادة الفتح" and its three lines, each after a check mark.
QWidget* reopenAllowances() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(6));
    column->addWidget(
        shift_parts::text(QStringLiteral("ما تسمح به إعادة الفتح"), 12.5, T::ink, 800));
    for (const QString& line : {QStringLiteral("إضافة فاتورة بيع أو شراء بتاريخ هذا اليوم"),
                                QStringLiteral("تسجيل إرجاع أو وصل بعد الإقفال"),
                                QStringLiteral("تعديل عدّة الصندوق ورصيد الإغلاق")}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(dpi(8));
        row->addWidget(new Ic(PosIcon::check, 15, T::green));
        // The stretch gives the text all the width that the icon leaves.
        row->addWidget(shift_parts::text(line, 12.5, T::ink2), 1);
        column->addLayout(row);
    }
    return box;
}

// A date or a report label kept whole, left to right, inside Arabic text.
QString reopenLtr(const QString& text) {
    return isolate(text, {.leftToRight = true, .unbroken = true});
}

// The content of the dialog. It holds a pointer to the route that shows it and ends the dialog
// through that route, with or without a result.
class ReopenDayPage : public QWidget {
public:
    ReopenDayPage(ProviderContainer& container, OverlayRoute& route, const QString& date,
                  const QString& label)
        : m_route(&route), m_date(date), m_label(label) {
        // The holder gets the sealed date so that it can judge what is typed against it; the page
        // only passes the text along.
        m_view = new ReopenDayViewHolder(container, date, this);

        m_form = new QWidget;
        auto* form = new QVBoxLayout(m_form);
        form->setContentsMargins(0, 0, 0, 0);
        form->setSpacing(0);
        form->addWidget(new ModalNote(
            QStringLiteral("إعادة الفتح تُبطِل تقرير Z المطبوع. العملية تُسجّل باسمك ووقتها في سجل "
                           "التدقيق ولا يمكن محوها."),
            Tone::warn, PosIcon::alert));
        form->addWidget(reopenModalGap(14));
        form->addWidget(reopenAllowances());
        form->addWidget(reopenModalGap(14));
        // The text here is an example reason shown as a hint, not a value that could be submitted.
        m_reason = new ModalTextArea(QStringLiteral("فاتورة بيع لم تُسجّل قبل الإقفال…"), 3);
        m_reason->setObjectName(QStringLiteral("reopenDayReason"));
        form->addWidget(new ModalField(
            m_reason, ModalFieldOptions{.label = QStringLiteral("سبب إعادة الفتح"),
                                        .required = true,
                                        .help = QStringLiteral("يُحفظ في سجل التدقيق — ١٠ أحرف "
                                                               "على الأقل")}));
        form->addWidget(reopenModalGap(12));
        ModalTextFieldOptions dateOptions;
        // The hint is the part after the last dash, so a date ending in -17 gives 17. Without a
        // dash lastIndexOf() returns -1, the start becomes 0 and the whole text is the hint.
        dateOptions.hint = date.mid(date.lastIndexOf(QLatin1Char('-')) + 1);
        dateOptions.mono = true;
        dateOptions.ltr = true;
        // Enter in the date field reaches confirm() without passing the button, so the button's
        // disabled state does not protect this path; confirm() asks the holder itself.
        dateOptions.onSubmitted = [this](const QString&) { confirm(); };
        m_typedDate = new ModalTextField(dateOptions);
        m_typedDate->setObjectName(QStringLiteral("reopenDayDate"));
        form->addWidget(new ModalField(
            m_typedDate,
            ModalFieldOptions{.label = QStringLiteral("اكتب تاريخ اليوم المُقفل"),
                              .required = true,
                              .help = QStringLiteral("يكفي رقم اليوم — ") + reopenLtr(date)}));

        // Starts empty. show() puts the locked row in here once the holder says that reopening is
        // not allowed.
        m_locked = new QWidget;
        m_lockedLayout = new QVBoxLayout(m_locked);
        m_lockedLayout->setContentsMargins(0, 0, 0, 0);

        // The action is left empty at first, because show() sets it according to the state of the
        // input.
        m_confirm =
            new PosModalButton(QStringLiteral("إعادة الفتح"), {}, Tone::danger, PosIcon::lock);
        m_confirm->setObjectName(QStringLiteral("reopenDayConfirm"));
        m_cancel = new PosModalButton(
            QStringLiteral("إلغاء"), [this] { m_route->dismiss(); }, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("reopenDayCancel"));
        m_close = new PosModalButton(
            QStringLiteral("إغلاق"), [this] { m_route->dismiss(); }, Tone::plain);
        m_close->setObjectName(QStringLiteral("reopenDayClose"));
        // All three buttons are in the footer from the start. show() leaves either confirm and
        // cancel or close alone visible.
        auto* footer = new PosModalFooter({m_confirm, m_cancel, m_close});

        PosModalOptions options;
        options.subtitle = reopenLtr(date) + QStringLiteral(" · ") + reopenLtr(label);
        options.tone = Tone::warn;
        options.size = PosModalSize::sm;
        // Both bodies are given to the modal together, so a change of permission while it is open
        // needs no new dialog.
        auto* modal = new PosModal(QStringLiteral("إعادة فتح يوم مُقفل"), PosIcon::lock,
                                   {m_form, m_locked}, footer, options, this);
        modal->setObjectName(QStringLiteral("reopenDayModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // Edits go one way, from the fields to the holder. show() never writes the text back,
        // which leaves the caret where it is while typing.
        connect(m_reason->edit(), &QPlainTextEdit::textChanged, this,
                [this] { m_view->setReasonText(m_reason->text()); });
        connect(m_typedDate->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setDateText(text); });
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // The signal reports later changes only, so the first state is applied by hand.
        show(m_view->state());
    }

private:
    // The holder gives a reason only when the input passes its checks. Without one nothing happens
    // and the dialog stays open.
    void confirm() {
        if (const auto reason = m_view->confirmedReason())
            m_route->closeWith(*reason);
    }

    // Applies one state of the holder. It runs on each change, so also while the user types, and
    // therefore rebuilds nothing but the locked row.
    void show(const ReopenDayView& v) {
        m_form->setVisible(v.allowed);
        m_locked->setVisible(!v.allowed);
        m_confirm->setVisible(v.allowed);
        m_cancel->setVisible(v.allowed);
        m_close->setVisible(!v.allowed);
        m_typedDate->setError(v.dateError);
        // An empty function takes the action away again when an edit makes the input incomplete
        // after it had been accepted.
        m_confirm->setAction(v.confirmEnabled ? std::function<void()>([this] { confirm(); })
                                              : std::function<void()>());
        // The row is built anew only when the reason differs from the one shown; other changes
        // leave the existing widget in place.
        if (!v.allowed && v.lockedReason != m_shownReason) {
            m_shownReason = v.lockedReason;
            // takeAt() hands the item over to the caller, and deleting a layout item does not
            // delete its widget, so both are deleted here, the widget first.
            while (QLayoutItem* item = m_lockedLayout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            LockedFieldOptions options;
            options.label = QStringLiteral("إعادة فتح اليوم");
            options.value = reopenLtr(m_date) + QStringLiteral(" مختوم بتقرير ") +
                            reopenLtr(m_label) + QStringLiteral(".");
            options.reason = v.lockedReason;
            options.remedy = v.lockedRemedy;
            options.actionIcon = PosIcon::arrowUp;
            auto* row = new LockedField(options);
            row->setObjectName(QStringLiteral("reopenDayLocked"));
            m_lockedLayout->addWidget(row);
        }
    }

    OverlayRoute* m_route;
    QString m_date;
    QString m_label;
    ReopenDayViewHolder* m_view;
    QWidget* m_form;
    QWidget* m_locked;
    QVBoxLayout* m_lockedLayout;
    // The reason that the present locked row was built from, compared in show() to avoid needless
    // rebuilding.
    QString m_shownReason;
    ModalTextArea* m_reason;
    ModalTextField* m_typedDate;
    PosModalButton* m_confirm;
    PosModalButton* m_cancel;
    PosModalButton* m_close;
};

}  // namespace

// The callback form. Date and label are copied into the builder, but the container is held by
// reference and has to outlive the dialog.
OverlayRoute* showReopenDayModal(QWidget* context, ProviderContainer& container, QString date,
                                 QString reportLabel,
                                 std::function<void(std::optional<QString>)> onResult) {
    return showPosModal<QString>(
        context,
        [&container, date, reportLabel](OverlayRoute& route) -> QWidget* {
            return new ReopenDayPage(container, route, date, reportLabel);
        },
        std::move(onResult));
}

// The same dialog for callers that co_await the answer. The result arrives through the task
// instead of a callback, and the same rule for the container's lifetime applies.
QCoro::Task<std::optional<QString>> showReopenDayModal(QWidget* context,
                                                       ProviderContainer& container, QString date,
                                                       QString reportLabel) {
    return showPosModal<QString>(context,
                                 [&container, date, reportLabel](OverlayRoute& route) -> QWidget* {
                                     return new ReopenDayPage(container, route, date, reportLabel);
                                 });
}

}  // namespace velora
