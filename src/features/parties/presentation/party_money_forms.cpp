/*
 * Builds two modals about a party's money: a voucher form that records a payment, and an account
 * statement that can lead to one. Each page owns a view holder, listens for its change signal and
 * redraws from its state in show(). The voucher page pushes the amount to the holder as it is
 * typed, posts on request and closes its route with the posted voucher. The statement page
 * rebuilds its rows on each change, and its pay button closes the route with the party at the
 * balance then shown. The closing functions wrap the pages in factories for showPosModal.
 */
#include "core/providers/provider_container.h"
#include "domain/common/iqd.h"
#include "features/parties/application/party_forms_view.h"
#include "features/parties/presentation/party_forms.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_list.h"
#include "kit/modal/modal_list_row.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Monospaced text is also made left-to-right and single line, so a number keeps its reading order
// and doesn't wrap inside the right-to-left layout.
TextBlock* partyMoneyText(const QString& text, qreal size, const QColor& color, int weight = 600,
                          bool mono = false) {
    auto* block = new TextBlock(
        text,
        (mono ? AppText::mono(size) : AppText::sans(size)).withColor(color).withWeight(weight));
    if (mono) {
        block->setLtr(true);
        block->setSingleLine(true);
    }
    return block;
}

// The height is in unscaled units and goes through dpi(). The spacer has no parent until the
// caller places it.
QWidget* partyMoneyGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

// Hands back two things: the layout as the result and its new widget through box. Whatever box
// held before is overwritten unread, so callers may pass an uninitialised pointer. The layout
// belongs to the widget, which the caller must place.
QVBoxLayout* partyMoneyHolder(QWidget*& box) {
    box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(8));
    return layout;
}

// ---- Voucher form --------------------------------------------------------

class VoucherFormPage : public QWidget {
public:
    // The title, subtitle, labels and quick amounts are taken from the state once, during
    // construction. show() later updates the balance, notes, errors and buttons, but not these.
    VoucherFormPage(ProviderContainer& container, OverlayRoute& route, PartyRef party)
        : m_view(new VoucherFormViewHolder(container, std::move(party), this)), m_route(&route) {
        const VoucherFormView& v = m_view->state();

        // The value is left blank here and written by show(), so the balance has a single place
        // where it is set.
        m_balance = new ModalKeyValue(
            v.balanceLabel, {}, {.last = true, .mono = true, .color = std::nullopt, .ltr = false});
        m_balance->setObjectName(QStringLiteral("voucherBalance"));

        ModalTextFieldOptions amountOptions;
        amountOptions.hint = QStringLiteral("0");
        amountOptions.icon = PosIcon::wallet;
        amountOptions.suffix = QStringLiteral("د.ع");
        amountOptions.mono = true;
        amountOptions.ltr = true;
        amountOptions.grouped = true;
        amountOptions.autofocus = true;
        amountOptions.keyboardType = Qt::ImhDigitsOnly;
        amountOptions.onSubmitted = [this](const QString&) { save(); };
        m_amount = new ModalTextField(amountOptions);
        m_amount->setObjectName(QStringLiteral("voucherAmount"));
        auto* amountField = new ModalField(m_amount, {.label = v.amountLabel, .required = true});

        m_quickBox = new QWidget;
        auto* flow = new FlowLayout(m_quickBox, dp(8), dp(8));
        int index = 0;
        for (const QuickAmount& q : v.quick) {
            // The number is copied into a local so that the pill's callback holds its own value
            // and not a reference to the loop's item. Pills are numbered from 0, so the first is
            // named voucherQuick0.
            const std::int64_t value = q.valueIqd;
            auto* pill = new PosModalButton(
                q.label, [this, value] { setAmount(value); }, Tone::plain);
            pill->setObjectName(QStringLiteral("voucherQuick%1").arg(index++));
            flow->addWidget(pill);
        }

        auto* method = new ModalSegmented<int>(
            0,
            {{0, QStringLiteral("نقد"), PosIcon::cash}, {1, QStringLiteral("تحويل"), std::nullopt}},
            {});
        method->setObjectName(QStringLiteral("voucherMethod"));
        auto* methodField = new ModalField(
            method, {.label = QStringLiteral("طريقة التسديد"),
                     .help = QStringLiteral("التحويل المصرفي غير مفعَّل بعد — لا يوجد حساب بنكي "
                                            "في النظام لترحيله إليه.")});
        m_note = new ModalTextArea(QStringLiteral("اختياري"), 2);
        m_note->setObjectName(QStringLiteral("voucherNote"));
        auto* noteField = new ModalField(m_note, QStringLiteral("ملاحظة"));

        m_after =
            new ModalKeyValue(QStringLiteral("الرصيد بعد الوصل"), {},
                              {.last = true, .mono = true, .color = std::nullopt, .ltr = false});
        m_after->setObjectName(QStringLiteral("voucherAfter"));

        // Three separate boxes let the note, the gate message and the error appear and vanish
        // independently. The first sits under the quick amounts; the other two come last in the
        // body.
        QWidget* notesBox;
        m_notes = partyMoneyHolder(notesBox);
        QWidget* gateBox;
        m_gate = partyMoneyHolder(gateBox);
        QWidget* errorBox;
        m_error = partyMoneyHolder(errorBox);

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("voucherCancel"));
        m_save =
            new PosModalButton(QStringLiteral("تسجيل التسديد"), {}, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("voucherSave"));
        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.size = PosModalSize::sm;
        auto* modal =
            new PosModal(v.title, PosIcon::wallet,
                         {m_balance, partyMoneyGap(10), amountField, partyMoneyGap(8), m_quickBox,
                          notesBox, partyMoneyGap(12), methodField, partyMoneyGap(12), noteField,
                          partyMoneyGap(10), m_after, gateBox, errorBox},
                         new PosModalFooter({m_save, m_cancel}), options, this);
        modal->setObjectName(QStringLiteral("voucherModal"));
        // Done after the box has been handed to the modal, because in Qt making a widget visible
        // while it has no parent opens it as a window of its own.
        m_quickBox->setVisible(!v.quick.isEmpty());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        connect(m_amount->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setAmount(text); });
        // Moving the caret is enough to ask the holder to dismiss its error, even when the amount
        // itself stays the same.
        connect(m_amount->edit(), &QLineEdit::cursorPositionChanged, this,
                [this] { m_view->dismissError(); });
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // Sends the starting text once by hand, as no edit has happened yet to trigger the
        // connection above. The explicit show() then draws the state whether or not that push
        // raised a change signal.
        m_view->setAmount(m_amount->text());
        show(m_view->state());
    }

private:
    // Used by the quick amounts. It doesn't call the holder: setText raises textChanged, so a
    // changed amount takes the same path as a typed one. The caret then goes to the end and focus
    // returns to the box, ready for further typing.
    void setAmount(std::int64_t value) {
        m_amount->setText(Iqd::format(value));
        m_amount->edit()->setCursorPosition(m_amount->text().size());
        m_amount->edit()->setFocus();
    }
    // A posted voucher closes the route at once and nothing else is drawn. Otherwise each part of
    // the form is brought into line with the state.
    void show(const VoucherFormView& v) {
        if (v.posted) {
            m_route->closeWith(*v.posted);
            return;
        }
        m_balance->valueText()->setText(v.balanceText + QStringLiteral(" · ") + v.balanceWord);
        m_amount->setError(v.amountError);
        // The row for the balance after the voucher disappears when there is no text for it, so
        // its label never stands beside an empty value.
        m_after->setVisible(!v.afterText.isEmpty());
        m_after->valueText()->setText(v.afterText);
        // A warning takes the place of the information text when both exist, and it decides the
        // tone and object name too. With only an information text, the note is voucherInfo in the
        // accent tone.
        const QString note = !v.warning.isEmpty() ? v.warning : v.info;
        if (note != m_shownNote) {
            m_shownNote = note;
            showNoteIn(m_notes,
                       v.warning.isEmpty() ? QStringLiteral("voucherInfo")
                                           : QStringLiteral("voucherWarning"),
                       note, v.warning.isEmpty() ? Tone::accent : Tone::warn);
        }
        // The gate reason comes before the note on rights, and both use the same box and the
        // danger tone. As with the other notes, it is redrawn only when its text differs from the
        // one last shown.
        const QString gate = !v.gateReason.isEmpty() ? v.gateReason : v.rightNote;
        if (gate != m_shownGate) {
            m_shownGate = gate;
            showNoteIn(m_gate, QStringLiteral("voucherGate"), gate, Tone::danger);
        }
        if (v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("voucherError"), v.error, Tone::danger);
        }
        m_save->setBusy(v.busy);
        // The handler is there only while the state allows saving; an empty function takes its
        // place otherwise. Cancel is treated the same way, by its own flag.
        m_save->setAction(v.saveEnabled ? std::function<void()>([this] { save(); })
                                        : std::function<void()>());
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
    }
    // The note is read only at this moment, so edits to it never pass through the holder
    // beforehand. The amount is not passed, because the holder already has it from the text
    // signal.
    void save() { m_view->post(m_note->text()); }

    VoucherFormViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    ModalKeyValue* m_balance;
    ModalTextField* m_amount;
    QWidget* m_quickBox;
    ModalTextArea* m_note;
    ModalKeyValue* m_after;
    QVBoxLayout* m_notes;
    QVBoxLayout* m_gate;
    QVBoxLayout* m_error;
    // The three last shown texts start empty, so a first state without messages builds no notes.
    QString m_shownNote;
    QString m_shownGate;
    QString m_shownError;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

// ---- Statement -----------------------------------------------------------

class StatementPage : public QWidget {
public:
    // The current balance sits in the footer beside the buttons, outside the body that show()
    // clears. Its text blocks are therefore created once and only given new text and colour. The
    // subtitle is the party's name as it was when the page was built.
    StatementPage(ProviderContainer& container, OverlayRoute& route, PartyRef party)
        : m_view(new StatementViewHolder(container, std::move(party), this)), m_route(&route) {
        QWidget* bodyBox;
        m_body = partyMoneyHolder(bodyBox);

        auto* trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(6));
        row->addWidget(partyMoneyText(QStringLiteral("الرصيد الحالي"), 12.5, T::muted));
        m_balance = partyMoneyText({}, 15, T::ink, 800, true);
        m_balance->setObjectName(QStringLiteral("statementBalance"));
        row->addWidget(m_balance);
        row->addWidget(partyMoneyText(QStringLiteral("د.ع"), 12, T::muted));
        m_word = partyMoneyText({}, 12.5, T::ink, 700);
        m_word->setObjectName(QStringLiteral("statementWord"));
        row->addWidget(m_word);

        // Closing is possible in any state and carries no party, unlike the pay button, whose
        // action depends on the state.
        auto* close = new PosModalButton(
            QStringLiteral("إغلاق"), [this] { m_route->dismiss(); }, Tone::plain);
        close->setObjectName(QStringLiteral("statementClose"));
        m_pay = new PosModalButton(QStringLiteral("تسديد"), {}, Tone::accent, PosIcon::wallet);
        m_pay->setObjectName(QStringLiteral("statementPay"));
        PosModalOptions options;
        options.subtitle = m_view->party().name;
        options.size = PosModalSize::md;
        auto* modal = new PosModal(QStringLiteral("كشف حساب"), PosIcon::receipt, {bodyBox},
                                   new PosModalFooter({m_pay, close}, trailing), options, this);
        modal->setObjectName(QStringLiteral("statementModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(m_view->state());
    }

private:
    void show(const StatementView& v) {
        // The body is emptied on every change before it is filled again, since the rows would
        // otherwise pile up below the old ones.
        clearLayout(m_body);
        // The state's own flag decides this, not the number of rows. If the flag is off and there
        // are no rows, an empty list is built instead of the message.
        if (v.empty) {
            auto* none =
                partyMoneyText(QStringLiteral("لا توجد حركات على هذا الحساب"), 13, T::muted);
            none->setAlign(TextBlock::Align::center);
            none->setObjectName(QStringLiteral("statementEmpty"));
            m_body->addWidget(none);
        } else {
            QList<QWidget*> rows;
            for (int i = 0; i < v.rows.size(); ++i) {
                const StatementRowView& r = v.rows[i];
                // A row that lowers the balance gets a green check and a green value. Any other
                // row gets an orange arrow, but its value uses the danger colour. The last
                // argument is true for the first row only.
                auto* tile = new Ic(r.down ? PosIcon::check : PosIcon::arrowUp, 16,
                                    r.down ? T::green : T::orange);
                rows.append(new ModalListRow(r.title, r.date, r.value, tile,
                                             r.down ? T::green : T::danger, i == 0));
            }
            auto* list = new ModalList(rows);
            list->setObjectName(QStringLiteral("statementList"));
            m_body->addWidget(list);
        }
        m_balance->setText(v.balanceText);
        // The new style is derived from the current one, so the size, weight and monospaced face
        // chosen in the constructor are kept and only the colour changes.
        m_balance->setStyle(m_balance->style().withColor(v.balanceGreen ? T::green : T::danger));
        m_word->setText(v.balanceWord);
        // The party is copied with the balance now on screen, and the button's action holds that
        // copy. If the balance goes from 50000 to 30000, the next pass replaces the action, and
        // paying then hands over 30000.
        const PartyRef result = m_view->party().withBalance(v.balanceIqd);
        m_pay->setAction(v.payEnabled
                             ? std::function<void()>([this, result] { m_route->closeWith(result); })
                             : std::function<void()>());
    }

    StatementViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    QVBoxLayout* m_body;
    TextBlock* m_balance;
    TextBlock* m_word;
    PosModalButton* m_pay;
};

}  // namespace

// The factory keeps its own copy of the party, as the parameter ends with this call. The container
// is only borrowed and must outlive the page.
OverlayRoute* showPaymentForm(QWidget* context, ProviderContainer& container, PartyRef party,
                              std::function<void(std::optional<PostedVoucher>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<PostedVoucher>(
        context,
        [c, party](OverlayRoute& route) -> QWidget* {
            return new VoucherFormPage(*c, route, party);
        },
        std::move(onResult));
}

// The result is a party only when the person chose to pay. This function doesn't open the payment
// form itself, so that step is left to onResult.
OverlayRoute* showStatement(QWidget* context, ProviderContainer& container, PartyRef party,
                            std::function<void(std::optional<PartyRef>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<PartyRef>(
        context,
        [c, party](OverlayRoute& route) -> QWidget* { return new StatementPage(*c, route, party); },
        std::move(onResult));
}

}  // namespace velora
