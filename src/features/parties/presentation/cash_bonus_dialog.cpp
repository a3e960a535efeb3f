/*
 * Shows the modal that records a cash bonus against one commitment. The fields send their values
 * to a view holder, and each change of the holder comes back through show(), which updates the
 * errors, notes and buttons. When the holder reports the bonus as saved, the route closes with
 * true, and that is the result the caller's callback receives. Messages are redrawn only when they
 * differ from the last ones shown.
 */
#include "core/providers/provider_container.h"
#include "features/parties/application/bonus_views.h"
#include "features/parties/presentation/bonus_dialogs.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/theme/display_scale.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Hands back two ends of one holder: the box goes to the modal as a child, and the returned layout
// is kept by the page to fill and empty later.
QVBoxLayout* cashBonusDialogHolder(QWidget*& box) {
    box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(8));
    return layout;
}

// The commitment moves into the view holder, so the page keeps no copy and reads what it shows
// from the holder's input and state.
class CashBonusPage : public QWidget {
public:
    CashBonusPage(ProviderContainer& container, OverlayRoute& route, BonusCommitment commitment)
        : m_view(new CashBonusViewHolder(container, std::move(commitment), this)), m_route(&route) {
        const CashBonusInput& in = m_view->input();
        const CashBonusView& v = m_view->state();

        ModalTextFieldOptions amountOptions;
        amountOptions.hint = QStringLiteral("0");
        amountOptions.suffix = QStringLiteral("د.ع");
        amountOptions.mono = true;
        amountOptions.ltr = true;
        amountOptions.grouped = true;
        amountOptions.autofocus = true;
        amountOptions.keyboardType = Qt::ImhDigitsOnly;
        // Enter calls the holder's save() directly and does not pass through the save button,
        // whose action depends on saveEnabled.
        amountOptions.onSubmitted = [this](const QString&) { m_view->save(); };
        m_amount = new ModalTextField(amountOptions);
        m_amount->setObjectName(QStringLiteral("cashBonusAmount"));
        // Filled before textChanged is connected, so this first text does not reach the holder by
        // itself; the constructor's end passes it on.
        m_amount->setText(in.amount);
        auto* amountField = new ModalField(
            m_amount, {.label = QStringLiteral("المبلغ الواصل"), .required = true, .help = v.hint});

        using Segments = ModalSegmented<CashSettlement>;
        QList<Segments::Option> options;
        for (CashSettlement s :
             {CashSettlement::offInvoice, CashSettlement::toDrawer, CashSettlement::outside})
            options.append({s, cash_settlement::label(s), std::nullopt});
        // The handler uses m_settlement, which is assigned once the constructor call returns; it
        // is needed only when a segment is pressed. The page moves the selection itself and then
        // tells the holder.
        m_settlement = new Segments(in.settlement, options, [this](CashSettlement s) {
            m_settlement->setValue(s);
            m_view->setSettlement(s);
        });
        m_settlement->setObjectName(QStringLiteral("cashBonusSettlement"));
        auto* settlementField = new ModalField(
            m_settlement, {.label = QStringLiteral("طريقة التسوية"), .required = true});

        QWidget* noteBox;
        m_note = cashBonusDialogHolder(noteBox);
        QWidget* remainBox;
        m_remain = cashBonusDialogHolder(remainBox);
        QWidget* errorBox;
        m_error = cashBonusDialogHolder(errorBox);

        // Both buttons start without an action. show() gives them theirs according to the state,
        // so it must run before the modal is usable.
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("cashBonusCancel"));
        m_save = new PosModalButton(QStringLiteral("تسجيل"), {}, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("cashBonusSave"));
        PosModalOptions modalOptions;
        modalOptions.subtitle = v.subtitle.value_or(QString());
        modalOptions.size = PosModalSize::sm;
        auto* modal = new PosModal(QStringLiteral("تسجيل بونص نقدي"), PosIcon::wallet,
                                   {amountField, settlementField, noteBox, remainBox, errorBox},
                                   new PosModalFooter({m_save, m_cancel}), modalOptions, this);
        modal->setObjectName(QStringLiteral("cashBonusModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        connect(m_amount->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setAmount(text); });
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // Hands over the text as the field now holds it, and then draws once. The explicit show()
        // is needed because the holder may have nothing new to signal.
        m_view->setAmount(m_amount->text());
        show(m_view->state());
    }

private:
    void show(const CashBonusView& v) {
        // Checked first: once saved, the route is closed and the remaining widgets need no update.
        if (v.saved) {
            m_route->closeWith(true);
            return;
        }
        m_amount->setError(v.amountError);
        // The remembered note starts as an empty optional, which equals no real note, so the first
        // call always draws. After that, typing an amount leaves an unchanged note in place.
        if (v.note != m_shownNote) {
            m_shownNote = v.note;
            showNoteIn(m_note, QStringLiteral("cashBonusNote"), cash_bonus_view::noteText(v.note),
                       v.note == CashBonusNote::drawer ? Tone::accent : Tone::warn,
                       v.note == CashBonusNote::drawer ? PosIcon::wallet : PosIcon::alert);
        }
        const QString remain = v.remainNote.value_or(QString());
        // The remembered strings start null, and Qt treats a null string as equal to an empty one.
        // So no box is built until there is a text, and a text that goes away is passed on as
        // empty.
        if (remain != m_shownRemain) {
            m_shownRemain = remain;
            showNoteIn(m_remain, QStringLiteral("cashBonusRemain"), remain, Tone::accent);
        }
        const QString error = v.error.value_or(QString());
        if (error != m_shownError) {
            m_shownError = error;
            showNoteIn(m_error, QStringLiteral("cashBonusError"), error, Tone::warn);
        }
        m_save->setBusy(v.busy);
        // When saving is not allowed the button gets an empty function, so a press has nothing to
        // run. Cancel follows its own flag below.
        m_save->setAction(v.saveEnabled ? std::function<void()>([this] { m_view->save(); })
                                        : std::function<void()>());
        // Cancelling dismisses the route without a value, whereas a save closes it with true.
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
    }
    CashBonusViewHolder* m_view;
    // The route is not owned here; the guarded pointer turns null when the route is destroyed.
    QPointer<OverlayRoute> m_route;
    ModalTextField* m_amount;
    ModalSegmented<CashSettlement>* m_settlement;
    QVBoxLayout* m_note;
    QVBoxLayout* m_remain;
    QVBoxLayout* m_error;
    // What the three message boxes last showed. They must be updated together with the boxes, or a
    // later change would be skipped.
    std::optional<CashBonusNote> m_shownNote;
    QString m_shownRemain;
    QString m_shownError;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

}  // namespace

// The builder captures its own copy of the commitment and a pointer to the container, so the
// container must still exist when the page is built and while it is open. The context widget is
// just passed on to the modal.
OverlayRoute* showCashBonusModal(QWidget* context, ProviderContainer& container,
                                 BonusCommitment commitment,
                                 std::function<void(std::optional<bool>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c, commitment](OverlayRoute& route) -> QWidget* {
            return new CashBonusPage(*c, route, commitment);
        },
        std::move(onResult));
}

}  // namespace velora
