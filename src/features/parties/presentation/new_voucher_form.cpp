/*
 * Shows the modal that posts a voucher, either money received from a customer or money paid to a
 * supplier. The user picks a party, types an amount or presses a quick one, and saves; direction,
 * party and amount live in the view holder, while the page keeps the search text, the note and
 * whether the user is picking. The holder's changes return through refresh(), and a new party list
 * refills the picker by a separate signal. Once the voucher is posted, the route closes with its
 * direction and result.
 */
#include "core/providers/provider_container.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "features/parties/application/party_forms_view.h"
#include "features/parties/presentation/voucher_dialogs.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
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
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora {

namespace {

// The balance a picker row shows at its end.
QString newVoucherBalanceText(std::int64_t balance) {
    if (balance > 0)
        return Iqd::format(balance);
    if (balance == 0)
        return QStringLiteral("مسدد");
    return QStringLiteral("مقدَّم ") + Iqd::format(-balance);
}

// Most widgets are kept as members because one page serves both directions, and refresh() rewrites
// their texts when the direction changes.
class NewVoucherPage : public QWidget {
public:
    NewVoucherPage(ProviderContainer& container, OverlayRoute& route, VoucherDirection direction)
        : m_view(new VoucherFormViewHolder(container, direction, this)), m_route(&route) {
        // The segments use plain numbers, 0 for a receipt and 1 for a payment. The same mapping is
        // repeated in the handler and in setDirection(), so the three must change together.
        auto* sw = new ModalSegmented<int>(
            direction == VoucherDirection::payment ? 1 : 0,
            {{0, QStringLiteral("قبض من عميل"), std::nullopt},
             {1, QStringLiteral("دفع لمذخر"), std::nullopt}},
            [this](int v) {
                setDirection(v == 1 ? VoucherDirection::payment : VoucherDirection::receipt);
            });
        sw->setObjectName(QStringLiteral("newVoucherDirection"));
        m_switch = sw;

        // The dialog's subtitle follows the direction, so it stands in the
        // body where it can change.
        m_subtitle = new TextBlock({}, AppText::sans(12.5).withColor(T::muted).withWeight(500));
        m_subtitle->setObjectName(QStringLiteral("newVoucherSubtitle"));

        QWidget* pickerBox = new QWidget;
        auto* picker = new QVBoxLayout(pickerBox);
        picker->setContentsMargins(0, 0, 0, 0);
        picker->setSpacing(dpi(6));
        ModalTextFieldOptions search;
        search.icon = PosIcon::search;
        search.autofocus = true;
        m_search = new ModalTextField(search);
        m_search->setObjectName(QStringLiteral("newVoucherSearch"));
        picker->addWidget(m_search);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // A cap on the height, not a fixed one: a long list of parties scrolls inside it and does
        // not stretch the modal.
        scroll->setMaximumHeight(dpi(196));
        auto* results = new QWidget;
        m_results = new QVBoxLayout(results);
        m_results->setContentsMargins(0, 0, 0, 0);
        m_results->setSpacing(dpi(4));
        scroll->setWidget(results);
        picker->addWidget(scroll);
        // Takes the place of the search field and the results once a party is chosen; pressing it
        // brings them back. Its label is filled in by refresh().
        m_picked = new PosModalButton(
            {}, [this] { startPicking(); }, Tone::plain);
        m_picked->setObjectName(QStringLiteral("newVoucherPicked"));
        picker->addWidget(m_picked);
        m_pickerScroll = scroll;
        m_partyLabel = new TextBlock({}, AppText::sans(13).withColor(T::ink2).withWeight(700));
        // Created after the other picker widgets but inserted at index 0, so the label stands
        // above the search field.
        picker->insertWidget(0, m_partyLabel);
        m_partyField = pickerBox;

        // Holds everything that makes sense only with a party: balance, amount, quick amounts,
        // notes and the balance afterwards. refresh() hides it as a whole until one is chosen.
        m_partyBox = new QWidget;
        auto* party = new QVBoxLayout(m_partyBox);
        party->setContentsMargins(0, 0, 0, 0);
        party->setSpacing(dpi(8));
        auto* balanceRow = new QHBoxLayout;
        m_balanceLabel = new TextBlock({}, AppText::sans(13).withColor(T::muted).withWeight(600));
        balanceRow->addWidget(m_balanceLabel);
        balanceRow->addStretch(1);
        m_balance = new TextBlock({}, AppText::mono(14).withColor(T::ink).withWeight(700));
        m_balance->setLtr(true);
        m_balance->setObjectName(QStringLiteral("newVoucherBalance"));
        balanceRow->addWidget(m_balance);
        party->addLayout(balanceRow);
        ModalTextFieldOptions amount;
        amount.hint = QStringLiteral("0");
        amount.icon = PosIcon::wallet;
        amount.suffix = QStringLiteral("د.ع");
        amount.mono = true;
        amount.ltr = true;
        amount.grouped = true;
        amount.keyboardType = Qt::ImhDigitsOnly;
        amount.onSubmitted = [this](const QString&) { save(); };
        m_amount = new ModalTextField(amount);
        m_amount->setObjectName(QStringLiteral("newVoucherAmount"));
        m_amountLabel = new TextBlock({}, AppText::sans(13).withColor(T::ink2).withWeight(700));
        party->addWidget(m_amountLabel);
        party->addWidget(m_amount);
        m_quickBox = new QWidget;
        m_quick = new FlowLayout(m_quickBox, dp(8), dp(8));
        party->addWidget(m_quickBox);
        QWidget* notesBox = new QWidget;
        m_notes = new QVBoxLayout(notesBox);
        m_notes->setContentsMargins(0, 0, 0, 0);
        party->addWidget(notesBox);
        auto* method = new ModalSegmented<int>(
            0,
            {{0, QStringLiteral("نقد"), PosIcon::cash}, {1, QStringLiteral("تحويل"), std::nullopt}},
            {});
        method->setObjectName(QStringLiteral("newVoucherMethod"));
        party->addWidget(new ModalField(
            method, {.label = QStringLiteral("طريقة التسديد"),
                     .help = QStringLiteral("التحويل المصرفي غير مفعَّل بعد — لا يوجد حساب بنكي "
                                            "في النظام لترحيله إليه.")}));
        m_note = new ModalTextArea(QStringLiteral("اختياري"), 2);
        m_note->setObjectName(QStringLiteral("newVoucherNote"));
        party->addWidget(new ModalField(m_note, QStringLiteral("ملاحظة")));
        m_after =
            new ModalKeyValue(QStringLiteral("الرصيد بعد الوصل"), {},
                              {.last = true, .mono = true, .color = std::nullopt, .ltr = false});
        m_after->setObjectName(QStringLiteral("newVoucherAfter"));
        party->addWidget(m_after);

        QWidget* gateBox = new QWidget;
        m_gate = new QVBoxLayout(gateBox);
        m_gate->setContentsMargins(0, 0, 0, 0);
        QWidget* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);

        // Made without actions; refresh() sets them from the state, so the call at the end of the
        // constructor is what brings the buttons to life.
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("newVoucherCancel"));
        m_save =
            new PosModalButton(QStringLiteral("تسجيل التسديد"), {}, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("newVoucherSave"));
        PosModalOptions options;
        options.size = PosModalSize::sm;
        m_modal = new PosModal(QStringLiteral("وصل جديد"), PosIcon::wallet,
                               {m_subtitle, sw, m_partyField, m_partyBox, gateBox, errorBox},
                               new PosModalFooter({m_save, m_cancel}), options, this);
        m_modal->setObjectName(QStringLiteral("newVoucherModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_modal);

        // The search text stays in the page and just refills the list, while the amount goes to
        // the holder and returns as a change.
        connect(m_search->edit(), &QLineEdit::textChanged, this, [this] { fillPicker(); });
        connect(m_amount->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setAmount(text); });
        connect(m_view, &StateHolderBase::changed, this, [this] { refresh(); });
        // Separate from the general change signal, so typing an amount does not recreate every row
        // of the picker.
        connect(m_view, &VoucherFormViewHolder::partiesChanged, this, [this] { fillPicker(); });
        // The first fill by hand, since no signal has arrived yet. The amount is passed on before
        // refresh(), so the first drawing already reflects it.
        fillPicker();
        m_view->setAmount(m_amount->text());
        refresh();
    }

private:
    bool receipt() const { return m_view->direction() == VoucherDirection::receipt; }

    // Rebuilds the result rows from the holder's parties and the search text. It ends in one of
    // three ways: a blank space, the matching rows, or a line saying that nothing matched.
    void fillPicker() {
        clearLayout(m_results);
        const QString key = m_search->text().trimmed().toLower();
        const auto all = m_view->parties();
        const std::optional<PartyRef>& picked = m_view->party();
        // No list at all is different from an empty one. Here a blank of fixed height holds the
        // place, while an empty list goes on to the no-results line.
        if (!all) {
            auto* blank = new QWidget;
            blank->setFixedHeight(dpi(48));
            m_results->addWidget(blank);
            return;
        }
        int index = 0;
        for (const PartyRef& p : *all) {
            if (!matchesSearch(key, {p.name, p.phone}))
                continue;
            QString label = p.name;
            // An absent or empty phone is left out together with its separator, otherwise two dots
            // would follow each other before the balance.
            if (p.phone && !p.phone->isEmpty())
                label += QStringLiteral(" · ") + *p.phone;
            label += QStringLiteral(" · ") + newVoucherBalanceText(p.balanceIqd);
            // The handler holds its own copy of the party, because the press comes after this loop
            // and its variables are gone. The party already chosen is marked by the accent tone,
            // matched by id.
            auto* row = new PosModalButton(
                label, [this, p] { pick(p); },
                picked && picked->id == p.id ? Tone::accent : Tone::plain);
            // The index counts the rows that matched, not the parties, so the names run from 0
            // without gaps. It also tells the check below whether anything matched.
            row->setObjectName(QStringLiteral("newVoucherParty%1").arg(index++));
            m_results->addWidget(row);
        }
        if (index == 0) {
            auto* none = new TextBlock(QStringLiteral("لا توجد نتائج"),
                                       AppText::sans(12.5).withColor(T::muted).withWeight(500));
            none->setAlign(TextBlock::Align::center);
            none->setObjectName(QStringLiteral("newVoucherNoMatch"));
            m_results->addWidget(none);
        }
    }

    // The reference points into the handler of the pressed row, so the party is handed to the
    // holder before fillPicker() clears the rows. An amount typed for the previous party is
    // dropped. The explicit refresh() is needed because m_picking is the page's own flag and
    // changing it sends no signal. Focus comes last, when the box with the amount field has been
    // shown.
    void pick(const PartyRef& party) {
        m_view->setParty(party);
        m_picking = false;
        m_amount->edit()->clear();
        fillPicker();
        refresh();
        m_amount->edit()->setFocus();
    }
    // Writes the formatted value into the field and lets textChanged carry it to the holder, so a
    // quick amount takes the same path as a typed one. The cursor goes to the end, ready for
    // further typing.
    void setAmount(std::int64_t value) {
        m_amount->setText(Iqd::format(value));
        m_amount->edit()->setCursorPosition(m_amount->text().size());
        m_amount->edit()->setFocus();
    }
    // Reopens the search without dropping the chosen party, so the holder keeps it and the amount
    // section stays in view until another one is picked.
    void startPicking() {
        m_picking = true;
        refresh();
        m_search->edit()->setFocus();
    }
    // Choosing the current direction again returns early, which keeps the party and the amount.
    // Otherwise the holder is switched first, because clearing the search field can already run
    // fillPicker(), and that must see the new direction. The call to fillPicker() covers the case
    // where the field was empty and clearing it sent no signal.
    void setDirection(VoucherDirection d) {
        if (d == m_view->direction())
            return;
        m_switch->setValue(d == VoucherDirection::payment ? 1 : 0);
        m_view->setDirection(d);
        m_picking = true;
        m_search->edit()->clear();
        m_amount->edit()->clear();
        fillPicker();
        refresh();
    }

    // Copies the holder's state and the page's own picking flag into the widgets. It can be called
    // at any time after construction, since boxes that would look the same are not rebuilt.
    void refresh() {
        const VoucherFormView& v = m_view->state();
        // Comes first, since a posted voucher ends the dialog. The direction returned is the one
        // the holder recorded for the posting, not the position of the switch.
        if (v.posted) {
            m_route->closeWith(NewVoucherResult{m_view->postedDirection(), *v.posted});
            return;
        }
        const std::optional<PartyRef>& party = m_view->party();
        m_partyLabel->setText((receipt() ? QStringLiteral("العميل") : QStringLiteral("المذخر")) +
                              QStringLiteral(" *"));
        m_search->edit()->setPlaceholderText(receipt() ? QStringLiteral("اسم العميل أو الهاتف")
                                                       : QStringLiteral("اسم المذخر"));
        m_subtitle->setText(receipt() ? QStringLiteral("مبلغ يدخل الصندوق من عميل")
                                      : QStringLiteral("مبلغ يخرج من الصندوق إلى مذخر"));
        // Without a party the search is shown whatever the flag says. With one, m_picking decides:
        // false shows the button with the name, true shows the search again.
        const bool picking = m_picking || !party;
        m_search->setVisible(picking);
        m_pickerScroll->setVisible(picking);
        m_picked->setVisible(!picking);
        if (party)
            m_picked->setLabel(party->name + QStringLiteral(" · تغيير"));
        m_partyBox->setVisible(party.has_value());
        m_balanceLabel->setText(v.balanceLabel);
        m_balance->setText(v.balanceText);
        m_amountLabel->setText(v.amountLabel + QStringLiteral(" *"));
        // The pills are rebuilt only when the amounts differ. Otherwise each typed digit would
        // destroy and recreate them, along with any focus they hold.
        if (v.quick != m_shownQuick) {
            m_shownQuick = v.quick;
            // Taking an item out of a layout leaves both the item and its widget to the caller.
            // The widget goes through deleteLater() because this can run inside a pill's own
            // click: the pill sets the amount, the holder signals a change, and that leads back
            // here.
            while (QLayoutItem* item = m_quick->takeAt(0)) {
                if (QWidget* w = item->widget())
                    w->deleteLater();
                delete item;
            }
            int index = 0;
            for (const QuickAmount& q : v.quick) {
                const std::int64_t value = q.valueIqd;
                auto* pill = new PosModalButton(
                    q.label, [this, value] { setAmount(value); }, Tone::plain);
                pill->setObjectName(QStringLiteral("newVoucherQuick%1").arg(index++));
                m_quick->addWidget(pill);
            }
        }
        m_quickBox->setVisible(!v.quick.isEmpty());
        m_after->setVisible(!v.afterText.isEmpty());
        m_after->valueText()->setText(v.afterText);
        m_amount->setError(v.amountError);
        // One box serves both texts, and a warning wins over an info. The tone follows the same
        // test, so an info that gives way to a warning also changes colour.
        const QString note = !v.warning.isEmpty() ? v.warning : v.info;
        if (note != m_shownNote) {
            m_shownNote = note;
            showNoteIn(m_notes, QStringLiteral("newVoucherNoteBox"), note,
                       v.warning.isEmpty() ? Tone::accent : Tone::warn);
        }
        // The gate's reason comes before the note on rights; with both set, only the reason is
        // shown.
        const QString gate = !v.gateReason.isEmpty() ? v.gateReason : v.rightNote;
        if (gate != m_shownGate) {
            m_shownGate = gate;
            showNoteIn(m_gate, QStringLiteral("newVoucherGate"), gate, Tone::danger);
        }
        if (v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("newVoucherError"), v.error, Tone::danger);
        }
        m_save->setBusy(v.busy);
        // The action is replaced on each refresh: a working one when the state allows saving, an
        // empty function when it does not.
        m_save->setAction(v.saveEnabled ? std::function<void()>([this] { save(); })
                                        : std::function<void()>());
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
    }

    // The note is read from the text area at this moment, as the holder is not told about it while
    // it is typed. The party, the amount and the direction are already there. Both the save button
    // and Enter in the amount field come through here.
    void save() { m_view->post(m_note->edit()->toPlainText()); }

    VoucherFormViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    // Starts true, so the dialog opens on the search. pick() clears it; startPicking() and a
    // change of direction set it again.
    bool m_picking = true;
    PosModal* m_modal;
    ModalSegmented<int>* m_switch;
    TextBlock* m_subtitle;
    ModalTextField* m_search;
    QScrollArea* m_pickerScroll;
    QVBoxLayout* m_results;
    PosModalButton* m_picked;
    QWidget* m_partyField;
    TextBlock* m_partyLabel;
    QWidget* m_partyBox;
    TextBlock* m_balanceLabel;
    TextBlock* m_balance;
    ModalTextField* m_amount;
    TextBlock* m_amountLabel;
    QWidget* m_quickBox;
    FlowLayout* m_quick;
    // A copy of the amounts now drawn as pills, compared by refresh() before it rebuilds them. The
    // three strings further down do the same for the message boxes.
    QList<QuickAmount> m_shownQuick;
    ModalKeyValue* m_after;
    ModalTextArea* m_note;
    QVBoxLayout* m_notes;
    QVBoxLayout* m_gate;
    QVBoxLayout* m_error;
    QString m_shownNote;
    QString m_shownGate;
    QString m_shownError;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

}  // namespace

// The direction given here is just the starting one, as the user can switch it in the dialog.
// Callers should read the direction from the result. The container is captured as a pointer and
// must outlive the dialog.
OverlayRoute* showNewVoucher(QWidget* context, ProviderContainer& container,
                             VoucherDirection direction,
                             std::function<void(std::optional<NewVoucherResult>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<NewVoucherResult>(
        context,
        [c, direction](OverlayRoute& route) -> QWidget* {
            return new NewVoucherPage(*c, route, direction);
        },
        std::move(onResult));
}

}  // namespace velora
