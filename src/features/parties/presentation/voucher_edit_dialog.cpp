#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/parties/voucher_providers.h"
#include "data/parties/voucher_repository.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"
#include "features/documents/application/void_parts.h"
#include "features/parties/application/party_forms_view.h"
#include "features/parties/application/voucher_edit_view.h"
#include "features/parties/presentation/voucher_dialogs.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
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

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace velora {

namespace {

const Logger& voucherEditLog() {
    static const Logger logger(QStringLiteral("vouchers"));
    return logger;
}

class VoucherEditPage : public QWidget {
public:
    VoucherEditPage(ProviderContainer& container, OverlayRoute& route, PostingContext posting,
                    bool voidMode, Voucher voucher)
        : m_container(container),
          m_route(&route),
          m_posting(std::move(posting)),
          m_void(voidMode),
          m_voucher(std::move(voucher)),
          m_in(voucher_edit::start(m_voucher)) {
        const VoucherEditView v = view();
        QWidget* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);
        QList<QWidget*> body{errorBox};

        if (m_void) {
            auto* effects = new VoidEffects(v.effects);
            effects->setObjectName(QStringLiteral("voucherEditEffects"));
            body.append(effects);
            auto* gap = new QWidget;
            gap->setFixedHeight(dpi(6));
            body.append(gap);
            m_reason = new ModalTextArea(QStringLiteral("مثلاً: سُجّل مرتين، المبلغ لم يُستلم…"), 2);
            m_reason->setObjectName(QStringLiteral("voucherEditReason"));
            body.append(new ModalField(m_reason,
                                       {.label = QStringLiteral("سبب الإلغاء"), .required = true}));
            connect(m_reason->edit(), &QPlainTextEdit::textChanged, this, [this] {
                m_in.reason = m_reason->edit()->toPlainText();
                refresh();
            });
        } else {
            if (v.extShown) {
                ModalTextFieldOptions ext;
                ext.hint = QStringLiteral("مثلاً RF-PAY-7731");
                ext.mono = true;
                ext.ltr = true;
                m_ext = new ModalTextField(ext);
                m_ext->setObjectName(QStringLiteral("voucherEditExt"));
                m_ext->setText(m_in.extNo);
                body.append(new ModalField(
                    m_ext,
                    {.label = QStringLiteral("رقم وصل المذخر"),
                     .help = QStringLiteral("الرقم المطبوع على الوصل الذي يعطيك إياه المذخر")}));
                connect(m_ext->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
                    m_in.extNo = t;
                    refresh();
                });
            }
            m_note = new ModalTextArea(QStringLiteral("…"), 2);
            m_note->setObjectName(QStringLiteral("voucherEditNote"));
            m_note->edit()->setPlainText(m_in.note);
            m_note->edit()->moveCursor(QTextCursor::End);
            body.append(new ModalField(m_note, QStringLiteral("ملاحظة")));
            connect(m_note->edit(), &QPlainTextEdit::textChanged, this, [this] {
                m_in.note = m_note->edit()->toPlainText();
                refresh();
            });
            auto* fixed = new TextBlock(
                QStringLiteral("المبلغ والجهة وطريقة التسديد لا تُعدَّل. لتغييرها ألغِ الوصل "
                               "وأنشئ وصلاً جديداً."),
                AppText::sans(12).withColor(T::muted).withWeight(500).withLineHeight(1.5));
            body.append(fixed);
        }

        m_back = new PosModalButton(QStringLiteral("رجوع"), {}, Tone::plain);
        m_back->setObjectName(QStringLiteral("voucherEditBack"));
        m_action = new PosModalButton(v.actionLabel, {}, m_void ? Tone::danger : Tone::accent,
                                      m_void ? PosIcon::close : PosIcon::check);
        m_action->setObjectName(QStringLiteral("voucherEditAction"));
        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.size = PosModalSize::sm;
        options.tone = m_void ? Tone::danger : Tone::accent;
        auto* modal = new PosModal(v.title, m_void ? PosIcon::alert : PosIcon::edit, body,
                                   new PosModalFooter({m_action, m_back}), options, this);
        modal->setObjectName(QStringLiteral("voucherEditModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);
        refresh();
    }

private:
    VoucherEditView view() const {
        return voucher_edit::of(m_voucher, m_posting.businessDate, m_void, m_in);
    }
    void refresh() { show(view()); }
    void show(const VoucherEditView& v) {
        if (v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("voucherEditError"), v.error, Tone::danger);
        }
        m_action->setBusy(v.busy);
        m_action->setAction(v.actionEnabled ? std::function<void()>([this] { run(); })
                                            : std::function<void()>());
        m_back->setAction(v.backEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                        : std::function<void()>());
    }
    void run() {
        if (m_in.busy)
            return;
        m_in.busy = true;
        m_in.error.clear();
        refresh();
        auto repository = m_container.read(voucherRepositoryProvider);
        if (m_void) {
            runUnawaited(voidTask(QPointer<VoucherEditPage>(this), repository, m_voucher,
                                  repository->voidVoucher(m_posting, m_voucher.id, m_in.reason)));
        } else {
            runUnawaited(
                saveTask(QPointer<VoucherEditPage>(this), repository, m_voucher.docNo,
                         repository->edit(m_posting, m_in.extNo, m_in.note, m_voucher.id)));
        }
    }
    // The refusal's own words, or the fixed text for anything unexpected
    // (logged): the dialog must never be left busy with dead buttons.
    static QString failureText(const QString& voucherId) {
        try {
            throw;
        } catch (const VoucherFailure& failure) {
            return failure.message();
        } catch (const SaleFailure& failure) {
            return failure.message();
        } catch (...) {
            voucherEditLog().severe(
                QStringLiteral("Voucher ") + voucherId + QStringLiteral(" could not be corrected"),
                std::current_exception());
            return party_forms::unexpectedSaveError();
        }
    }
    void finish(const QString& error, const QString& confirmation) {
        if (!error.isEmpty()) {
            m_in.busy = false;
            m_in.error = error;
            refresh();
            return;
        }
        m_route->closeWith(confirmation);
    }
    static QCoro::Task<> saveTask(QPointer<VoucherEditPage> self,
                                  std::shared_ptr<VoucherRepository> /*alive while it runs*/,
                                  QString docNo, QCoro::Task<int> task) {
        QString error;
        int count = 0;
        QString id = self ? self->m_voucher.id : QString();
        try {
            count = co_await std::move(task);
        } catch (...) {
            error = failureText(id);
        }
        if (self)
            self->finish(error, voucher_edit::savedText(count, docNo));
    }
    static QCoro::Task<> voidTask(QPointer<VoucherEditPage> self,
                                  std::shared_ptr<VoucherRepository> /*alive while it runs*/,
                                  Voucher voucher, QCoro::Task<> task) {
        QString error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = failureText(voucher.id);
        }
        if (self)
            self->finish(error, voucher_edit::voidedText(voucher));
    }

    ProviderContainer& m_container;
    QPointer<OverlayRoute> m_route;
    PostingContext m_posting;
    bool m_void;
    Voucher m_voucher;
    VoucherEditInput m_in;
    ModalTextField* m_ext = nullptr;
    ModalTextArea* m_note = nullptr;
    ModalTextArea* m_reason = nullptr;
    QVBoxLayout* m_error = nullptr;
    QString m_shownError;
    PosModalButton* m_back = nullptr;
    PosModalButton* m_action = nullptr;
};

}  // namespace

OverlayRoute* showVoucherEdit(QWidget* context, ProviderContainer& container,
                              PostingContext posting, bool voidMode, Voucher voucher,
                              std::function<void(std::optional<QString>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, posting, voidMode, voucher](OverlayRoute& route) -> QWidget* {
            return new VoucherEditPage(*c, route, posting, voidMode, voucher);
        },
        std::move(onResult));
}

}  // namespace velora
