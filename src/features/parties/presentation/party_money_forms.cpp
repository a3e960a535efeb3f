#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/parties/party_providers.h"
#include "data/parties/party_repository.h"
#include "data/parties/voucher_providers.h"
#include "data/parties/voucher_repository.h"
#include "domain/common/iqd.h"
#include "domain/common/new_id.h"
#include "domain/sale/sale_failure.h"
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

const Logger& partyMoneyVouchersLog() {
    static const Logger logger(QStringLiteral("vouchers"));
    return logger;
}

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

QWidget* partyMoneyGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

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
    VoucherFormPage(ProviderContainer& container, OverlayRoute& route, PartyRef party)
        : m_container(container), m_route(&route), m_party(std::move(party)), m_voucherId(newId()) {
        m_in.direction = voucher_direction::forParty(m_party.kind);
        const VoucherFormView v = voucher_form::of(sources(), m_in);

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
        m_quickBox->setVisible(!v.quick.isEmpty());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        connect(m_amount->edit(), &QLineEdit::textChanged, this, [this] { typed(); });
        connect(m_amount->edit(), &QLineEdit::cursorPositionChanged, this, [this] {
            if (!m_in.busy && !m_in.error.isEmpty())
                typed();
        });
        auto redraw = [this](const auto&) { refresh(); };
        container.listen(postingGateProvider, this, redraw);
        container.listen(canProvider(Permission::sell), this, redraw);
        container.listen(canProvider(Permission::manageParties), this, redraw);
        refresh();
    }

private:
    VoucherFormSources sources() const {
        VoucherFormSources s;
        s.party = m_party;
        s.gate = m_container.read(postingGateProvider);
        s.mayPost = m_container.read(canProvider(m_in.direction == VoucherDirection::payment
                                                     ? Permission::manageParties
                                                     : Permission::sell));
        return s;
    }
    void setAmount(std::int64_t value) {
        m_amount->setText(Iqd::format(value));
        m_amount->edit()->setCursorPosition(m_amount->text().size());
        m_amount->edit()->setFocus();
    }
    void typed() {
        if (!m_in.busy)
            m_in.error.clear();
        refresh();
    }
    void refresh() {
        m_in.amount = m_amount->text();
        show(voucher_form::of(sources(), m_in));
    }
    void show(const VoucherFormView& v) {
        m_balance->valueText()->setText(v.balanceText + QStringLiteral(" · ") + v.balanceWord);
        m_amount->setError(v.amountError);
        m_after->setVisible(!v.afterText.isEmpty());
        m_after->valueText()->setText(v.afterText);
        const QString note = !v.warning.isEmpty() ? v.warning : v.info;
        if (note != m_shownNote) {
            m_shownNote = note;
            showNoteIn(m_notes,
                       v.warning.isEmpty() ? QStringLiteral("voucherInfo")
                                           : QStringLiteral("voucherWarning"),
                       note, v.warning.isEmpty() ? Tone::accent : Tone::warn);
        }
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
        m_save->setAction(v.saveEnabled ? std::function<void()>([this] { save(); })
                                        : std::function<void()>());
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
    }
    void save() {
        m_in.amount = m_amount->text();
        const VoucherFormSources s = sources();
        if (!voucher_form::valid(s, m_in))
            return;
        const auto* context = std::get_if<PostingContext>(&s.gate);
        if (!context)
            return;
        m_in.busy = true;
        m_in.error.clear();
        show(voucher_form::of(s, m_in));
        auto repository = m_container.read(voucherRepositoryProvider);
        runUnawaited(
            run(QPointer<VoucherFormPage>(this), repository, m_voucherId,
                repository->postPayment(voucher_form::entered(m_in.amount), *context,
                                        m_note->text(), m_party.id, m_party.kind, m_voucherId)));
    }
    static QCoro::Task<> run(QPointer<VoucherFormPage> self,
                             std::shared_ptr<VoucherRepository> /*alive while the task runs*/,
                             QString voucherId, QCoro::Task<PostedVoucher> task) {
        QString error;
        PostedVoucher posted;
        try {
            posted = co_await std::move(task);
        } catch (const SaleFailure& failure) {
            error = failure.message();
        } catch (...) {
            partyMoneyVouchersLog().severe(
                QStringLiteral("Voucher ") + voucherId + QStringLiteral(" could not post"),
                std::current_exception());
            error =
                QStringLiteral("تعذّر تسجيل الوصل — خطأ غير متوقّع. لم يُسجَّل أي مبلغ، أعد المحاولة.");
        }
        if (!self)
            co_return;
        if (!error.isEmpty()) {
            self->m_in.busy = false;
            self->m_in.error = error;
            self->refresh();
            co_return;
        }
        self->m_route->closeWith(posted);
    }

    ProviderContainer& m_container;
    QPointer<OverlayRoute> m_route;
    PartyRef m_party;
    QString m_voucherId;
    VoucherFormInput m_in;
    ModalKeyValue* m_balance;
    ModalTextField* m_amount;
    QWidget* m_quickBox;
    ModalTextArea* m_note;
    ModalKeyValue* m_after;
    QVBoxLayout* m_notes;
    QVBoxLayout* m_gate;
    QVBoxLayout* m_error;
    QString m_shownNote;
    QString m_shownGate;
    QString m_shownError;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

// ---- Statement -----------------------------------------------------------

class StatementPage : public QWidget {
public:
    StatementPage(ProviderContainer& container, OverlayRoute& route, PartyRef party)
        : m_route(&route), m_party(std::move(party)) {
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

        auto* close = new PosModalButton(
            QStringLiteral("إغلاق"), [this] { m_route->dismiss(); }, Tone::plain);
        close->setObjectName(QStringLiteral("statementClose"));
        m_pay = new PosModalButton(QStringLiteral("تسديد"), {}, Tone::accent, PosIcon::wallet);
        m_pay->setObjectName(QStringLiteral("statementPay"));
        PosModalOptions options;
        options.subtitle = m_party.name;
        options.size = PosModalSize::md;
        auto* modal = new PosModal(QStringLiteral("كشف حساب"), PosIcon::receipt, {bodyBox},
                                   new PosModalFooter({m_pay, close}, trailing), options, this);
        modal->setObjectName(QStringLiteral("statementModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        show(statement_view::of(m_party, std::nullopt));
        auto repository = container.read(partyRepositoryProvider);
        runUnawaited(load(QPointer<StatementPage>(this), repository,
                          repository->statement(m_party.kind, m_party.id)));
    }

private:
    static QCoro::Task<> load(QPointer<StatementPage> self,
                              std::shared_ptr<PartyRepository> /*alive while the task runs*/,
                              QCoro::Task<QList<StatementEntry>> task) {
        QList<StatementEntry> entries;
        try {
            entries = co_await std::move(task);
        } catch (...) {
            partyMoneyVouchersLog().warning(QStringLiteral("A statement could not be read"),
                                            std::current_exception());
            co_return;
        }
        if (self)
            self->show(statement_view::of(self->m_party, entries));
    }
    void show(const StatementView& v) {
        clearLayout(m_body);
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
        m_balance->setStyle(m_balance->style().withColor(v.balanceGreen ? T::green : T::danger));
        m_word->setText(v.balanceWord);
        const PartyRef result = m_party.withBalance(v.balanceIqd);
        m_pay->setAction(v.payEnabled
                             ? std::function<void()>([this, result] { m_route->closeWith(result); })
                             : std::function<void()>());
    }

    QPointer<OverlayRoute> m_route;
    PartyRef m_party;
    QVBoxLayout* m_body;
    TextBlock* m_balance;
    TextBlock* m_word;
    PosModalButton* m_pay;
};

}  // namespace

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

OverlayRoute* showStatement(QWidget* context, ProviderContainer& container, PartyRef party,
                            std::function<void(std::optional<PartyRef>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<PartyRef>(
        context,
        [c, party](OverlayRoute& route) -> QWidget* { return new StatementPage(*c, route, party); },
        std::move(onResult));
}

}  // namespace velora
