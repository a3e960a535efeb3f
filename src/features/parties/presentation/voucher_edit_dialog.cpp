/*
 * Builds the modal that either edits a posted voucher's note, with a number field beside it in
 * some cases, or voids the voucher after asking for a reason. The mode is fixed when the page is
 * built and decides which inputs exist. Each input sends its text to the view holder on change,
 * and the holder's changed signal leads back to show(), which refreshes the error, the busy mark
 * and the button actions. Once the state carries a finished text, the route closes with it as the
 * caller's result.
 */
#include "core/providers/provider_container.h"
#include "features/documents/application/void_parts.h"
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

class VoucherEditPage : public QWidget {
public:
    VoucherEditPage(ProviderContainer& container, OverlayRoute& route, PostingContext posting,
                    bool voidMode, Voucher voucher)
        : m_view(new VoucherEditViewHolder(container, std::move(posting), voidMode,
                                           std::move(voucher), this)),
          m_route(&route),
          m_void(voidMode) {
        // The title, subtitle, labels, effects and extShown are read only here, while the page is
        // built. A later change to them in the state would not appear, because show() does not
        // redraw them.
        const VoucherEditView& v = m_view->state();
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
            // This signal carries no text, so the handler reads the whole text from the editor
            // each time.
            connect(m_reason->edit(), &QPlainTextEdit::textChanged, this,
                    [this] { m_view->setReason(m_reason->edit()->toPlainText()); });
        } else {
            if (v.extShown) {
                ModalTextFieldOptions ext;
                ext.hint = QStringLiteral("مثلاً RF-PAY-7731");
                ext.mono = true;
                ext.ltr = true;
                m_ext = new ModalTextField(ext);
                m_ext->setObjectName(QStringLiteral("voucherEditExt"));
                // Filled before the connection below is made, so the starting value is not sent
                // back to the holder as an edit. The note further down follows the same order.
                m_ext->setText(m_view->input().extNo);
                body.append(new ModalField(
                    m_ext,
                    {.label = QStringLiteral("رقم وصل المذخر"),
                     .help = QStringLiteral("الرقم المطبوع على الوصل الذي يعطيك إياه المذخر")}));
                connect(m_ext->edit(), &QLineEdit::textChanged, this,
                        [this](const QString& t) { m_view->setExtNo(t); });
            }
            m_note = new ModalTextArea(QStringLiteral("…"), 2);
            m_note->setObjectName(QStringLiteral("voucherEditNote"));
            m_note->edit()->setPlainText(m_view->input().note);
            // setPlainText() leaves the cursor at the start; moving it lets the user carry on
            // after the existing note.
            m_note->edit()->moveCursor(QTextCursor::End);
            body.append(new ModalField(m_note, QStringLiteral("ملاحظة")));
            connect(m_note->edit(), &QPlainTextEdit::textChanged, this,
                    [this] { m_view->setNote(m_note->edit()->toPlainText()); });
            auto* fixed = new TextBlock(
                QStringLiteral("المبلغ والجهة وطريقة التسديد لا تُعدَّل. لتغييرها ألغِ الوصل "
                               "وأنشئ وصلاً جديداً."),
                AppText::sans(12).withColor(T::muted).withWeight(500).withLineHeight(1.5));
            body.append(fixed);
        }

        // Both buttons are created without an action. The show() call at the end of the
        // constructor supplies them, and it has to come after the buttons and m_error exist.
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
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(m_view->state());
    }

private:
    void show(const VoucherEditView& v) {
        // Finishing comes first and returns, so a completed save or void closes the dialog without
        // refreshing its widgets.
        if (v.done) {
            m_route->closeWith(*v.done);
            return;
        }
        // Typing can bring a refresh with the same error, so the note is rebuilt only when the
        // text differs. An empty text means no error and matches the starting value.
        if (v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("voucherEditError"), v.error, Tone::danger);
        }
        m_action->setBusy(v.busy);
        // The action is withdrawn by setting an empty function, so run() cannot be reached from
        // the button while actionEnabled is false.
        m_action->setAction(v.actionEnabled ? std::function<void()>([this] { m_view->run(); })
                                            : std::function<void()>());
        m_back->setAction(v.backEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                        : std::function<void()>());
    }
    VoucherEditViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    bool m_void;
    // Which inputs exist depends on the mode: m_reason only when voiding, m_note only when
    // editing, and m_ext only when editing with extShown set. The others stay null, so check
    // before using them outside the constructor branch that creates them.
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
    // Only the pointer is captured, so the container must outlive the dialog. The posting context
    // and the voucher are copied, and the caller's own objects may go away after this call.
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, posting, voidMode, voucher](OverlayRoute& route) -> QWidget* {
            return new VoucherEditPage(*c, route, posting, voidMode, voucher);
        },
        std::move(onResult));
}

}  // namespace velora
