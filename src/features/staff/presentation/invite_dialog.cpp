/*
 * Shows the dialog that invites a staff member and then hands over the claim code. The page builds
 * its form once and afterwards only adjusts it: edits and state changes from InviteViewHolder lead
 * to refresh(), which validates the fields, places the notes and gives the buttons their actions.
 * Sending goes through the holder, and the first state with a sent result makes refresh() swap the
 * form for the hand-over card. That swap is one-way, and after it the form's widgets must not be
 * used. The route closes with true from the hand-over and false from cancelling.
 */
#include "features/staff/presentation/invite_dialog.h"

#include "core/providers/provider_container.h"
#include "domain/staff/phone_number.h"
#include "features/staff/application/staff_views.h"
#include "features/staff/presentation/staff_parts.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

namespace velora {

namespace {

using staff_parts::text;

const QString kNoteOffline = QStringLiteral(
    "دعوة الموظفين تتطلب اتصالاً بالخادم. الجهاز غير متصل حالياً — أعد المحاولة بعد عودة "
    "الاتصال.");

// Outer spaces do not count towards the three characters: " ab " is trimmed to two and fails,
// while "a b" has three and passes.
bool nameOk(const QString& name) {
    return name.trimmed().size() >= 3;
}

// Converts to local time before taking the date, since the day can differ from the one in the
// stored zone. Both numbers are padded to two digits, day first: 5 March gives "05/03".
QString dayMonth(const QDateTime& at) {
    const QDate day = at.toLocalTime().date();
    return QStringLiteral("%1/%2")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'));
}

// The dialog's page: the form until the first sent invitation, then the
// hand-over of its code until it closes.
class InvitePage : public QWidget {
public:
    // The form has to exist before the signals are connected and the first rebuildBadges() and
    // refresh() run, because both write straight into its widgets.
    InvitePage(ProviderContainer& container, OverlayRoute& route)
        : m_view(new InviteViewHolder(container, this)), m_route(&route) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        buildForm();
        connect(m_view, &StateHolderBase::changed, this, [this] { refresh(); });
        connect(m_view, &InviteViewHolder::rolesChanged, this, [this] { rebuildBadges(); });
        rebuildBadges();
        refresh();
    }

private:
    bool online() const { return m_view->state().online; }

    void buildForm() {
        // An empty box that keeps the offline note's place at the top of the card; refresh() fills
        // or empties it. `errorBox` does the same at the bottom.
        auto* offlineBox = new QWidget;
        m_offline = new QVBoxLayout(offlineBox);
        m_offline->setContentsMargins(0, 0, 0, 0);

        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("مثلاً: سارة محمود");
        nameOptions.icon = PosIcon::user;
        nameOptions.autofocus = true;
        m_name = new ModalTextField(nameOptions);
        m_name->setObjectName(QStringLiteral("inviteName"));
        ModalFieldOptions nameField;
        nameField.label = QStringLiteral("الاسم الكامل");
        nameField.required = true;
        auto* name = new ModalField(m_name, nameField);

        ModalTextFieldOptions phoneOptions;
        phoneOptions.hint = QStringLiteral("0770 123 4567");
        phoneOptions.mono = true;
        phoneOptions.ltr = true;
        // Only a hint for on-screen keyboards. It does not restrict what can be typed, so
        // refresh() still checks the number.
        phoneOptions.keyboardType = Qt::ImhDialableCharactersOnly;
        m_phone = new ModalTextField(phoneOptions);
        m_phone->setObjectName(QStringLiteral("invitePhone"));
        auto* phoneBlock = new QWidget;
        auto* phoneColumn = new QVBoxLayout(phoneBlock);
        phoneColumn->setContentsMargins(0, 0, 0, 0);
        phoneColumn->setSpacing(dpi(4));
        phoneColumn->addWidget(m_phone);
        // Shows the number as the dialog understood it, so a mistyped one can be noticed before
        // sending. It is hidden while the typed text is no valid number.
        m_target = new TextBlock({}, AppText::mono(12).withColor(T::muted).withWeight(600));
        m_target->setObjectName(QStringLiteral("inviteTarget"));
        m_target->setLtr(true);
        m_target->setSingleLine(true);
        phoneColumn->addWidget(m_target);
        ModalFieldOptions phoneField;
        phoneField.label = QStringLiteral("رقم الهاتف");
        phoneField.required = true;
        phoneField.help =
            QStringLiteral("يستلم الموظف الدعوة على هذا الرقم، ويجب أن يكون الرقم موثّقاً على جهازه");
        auto* phone = new ModalField(phoneBlock, phoneField);

        // The first string of each entry is the role's identifier, which goes to groupsOf() and
        // send(); the second is only its label. m_chosenRole is the value the page works with, and
        // the control is set to match it. The callback reaches m_role through `this`, so it sees
        // the finished control although the assignment is still under way here.
        m_role = new ModalSegmented<QString>(
            m_chosenRole,
            {{QStringLiteral("cashier"), QStringLiteral("كاشير"), std::nullopt},
             {QStringLiteral("pharmacist"), QStringLiteral("صيدلاني"), std::nullopt},
             {QStringLiteral("manager"), QStringLiteral("مدير"), std::nullopt}},
            [this](const QString& role) {
                m_chosenRole = role;
                m_role->setValue(role);
                rebuildBadges();
            });
        m_role->setObjectName(QStringLiteral("inviteRole"));
        auto* roleBlock = new QWidget;
        auto* roleColumn = new QVBoxLayout(roleBlock);
        roleColumn->setContentsMargins(0, 0, 0, 0);
        roleColumn->setSpacing(dpi(8));
        roleColumn->addWidget(m_role);
        m_badges = new QVBoxLayout;
        m_badges->setContentsMargins(0, 0, 0, 0);
        roleColumn->addLayout(m_badges);
        ModalFieldOptions roleField;
        roleField.label = QStringLiteral("الدور");
        roleField.help =
            QStringLiteral("يبدأ الحساب بصلاحيات هذا الدور — وتُخصَّص له بعد قبوله الدعوة");
        auto* role = new ModalField(roleBlock, roleField);

        // The seven days are fixed wording. The hand-over card prints the date that comes with the
        // sent invitation instead.
        auto* pinNote = new ModalNote(
            QStringLiteral("لا تُحدَّد رموز الدخول من هنا — يختار الموظف رمزه بنفسه عند قبول "
                           "الدعوة. الدعوة تنتهي بعد ٧ أيام."),
            Tone::accent, PosIcon::lock);
        auto* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);

        PosModalButtonOptions sendOptions;
        sendOptions.kind = Tone::accent;
        sendOptions.icon = PosIcon::check;
        // Both buttons start without an action. refresh() supplies them, as they depend on the
        // fields, the connection and the sending.
        m_send = new PosModalButton(QStringLiteral("إرسال الدعوة"), {}, sendOptions);
        m_send->setObjectName(QStringLiteral("inviteSend"));
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("inviteCancel"));
        auto* footer = new PosModalFooter({m_send, m_cancel});

        PosModalOptions options;
        options.subtitle = QStringLiteral("يُنشئ الموظف حسابه بنفسه على جهازه");
        options.tone = Tone::accent;
        options.size = PosModalSize::md;
        m_modal = new PosModal(QStringLiteral("دعوة موظف"), PosIcon::users,
                               {offlineBox, name, phone, role, pinNote, errorBox}, footer, options);
        m_modal->setObjectName(QStringLiteral("inviteModal"));
        m_layout->addWidget(m_modal);

        connect(m_name->edit(), &QLineEdit::textChanged, this, [this] { onChanged(); });
        connect(m_phone->edit(), &QLineEdit::textChanged, this, [this] { onChanged(); });
        connect(m_phone->edit(), &QLineEdit::returnPressed, this, [this] {
            // Enter in the phone field must obey the same conditions as the button, so it goes
            // through the button instead of calling send().
            if (m_send->isEnabledButton())
                m_send->activate();
        });
    }

    void onChanged() {
        // With an error showing, clearError() publishes a new state and so already leads to
        // refresh(). Without one it does nothing, and the direct call below is what validates the
        // new text.
        m_view->clearError();
        refresh();
    }

    void rebuildBadges() {
        // Roles can still change after the hand-over has replaced the form; showHandover() sets
        // this pointer to null for that case.
        if (!m_badges)
            return;
        // An empty name and text mean no note. The badges of the role chosen before have to be
        // gone before the new row is added, or each change of role would add another.
        showNoteIn(m_badges, {}, {}, Tone::accent);
        const auto groups = m_view->groupsOf(m_chosenRole);
        if (!groups)
            return;
        QStringList labels;
        QList<bool> on;
        for (PermissionGroup group : *groups) {
            labels << QStringLiteral("✓ ") + permission_groups::label(group);
            on << true;
        }
        if (labels.isEmpty())
            return;
        // The chips serve as plain labels here: all are on, their callback does nothing, and the
        // loop below takes away tapping and keyboard focus so that they do not look like a choice.
        auto* chips = new ModalChipsBase(labels, on, [](int) {});
        chips->setObjectName(QStringLiteral("inviteRoleBadges"));
        for (auto* chip : chips->chips()) {
            chip->setOnTap(nullptr);
            chip->setFocusPolicy(Qt::NoFocus);
        }
        m_badges->addWidget(chips);
    }

    // Brings the form in line with the state and the fields. It may run any number of times, and
    // nothing here depends on what changed.
    void refresh() {
        // Once the hand-over is shown, the form is on its way to deletion, and the rest of this
        // method would write into it.
        if (m_handover)
            return;
        const InviteView& v = m_view->state();
        if (v.sent) {
            showHandover(*v.sent);
            return;
        }
        const QString error = v.error.value_or(QString());
        // This runs on each keystroke, so the error note is made anew only when its text differs
        // from the one shown.
        if (error != m_shownError) {
            m_shownError = error;
            showNoteIn(m_error, error.isEmpty() ? QString() : QStringLiteral("inviteError"), error,
                       Tone::danger);
        }
        showNoteIn(m_offline, online() ? QString() : QStringLiteral("inviteOffline"),
                   online() ? QString() : kNoteOffline, Tone::warn);
        const QString name = m_name->text();
        // An empty field is not marked as wrong, which keeps a fresh form free of red. It still
        // blocks sending through `ready`: a name of "" shows no error, "ab" shows one, and neither
        // can be sent.
        m_name->setError(!name.isEmpty() && !nameOk(name));
        const auto digits = PhoneNumber::normalise(m_phone->text());
        m_phone->setError(!m_phone->text().isEmpty() && !digits);
        m_target->setText(digits ? QStringLiteral("ستُرسل إلى +") + *digits : QString());
        m_target->setVisible(digits.has_value());
        const bool ready = nameOk(name) && digits && online();
        m_send->setBusy(v.sending);
        // The button acts only with a valid name, a valid number and a reached server, and not
        // during a sending. An empty function leaves it with nothing to run.
        m_send->setAction(ready && !v.sending ? std::function<void()>([this] { send(); })
                                              : std::function<void()>());
        // Cancelling is withheld during a sending, because the invitation may already be on its
        // way and its code would have nowhere to appear.
        m_cancel->setAction(v.sending ? std::function<void()>() : std::function<void()>([this] {
            if (m_route)
                m_route->closeWith(false);
        }));
    }

    // The name and phone go out as typed. Trimming and the normalised digits serve only the checks
    // and the preview in refresh().
    void send() { m_view->send(m_name->text(), m_phone->text(), m_chosenRole); }

    // Replaces the form with the card that shows the claim code, or with a warning when the
    // server's answer carries none. It runs once per dialog, and m_handover is set first so that
    // any refresh() from here on returns at once.
    void showHandover(const InviteResult& result) {
        m_handover = true;
        m_layout->removeWidget(m_modal);
        m_modal->hide();
        // The old card lives on until the event loop deletes it, so its name is cleared to keep a
        // lookup by name from finding it. Deletion is deferred because this can be reached from
        // within one of the card's own signals.
        m_modal->setObjectName({});
        m_modal->deleteLater();
        // Only these three are set to null. The other form pointers, such as m_name and m_phone,
        // keep their old addresses and are left unread because refresh() stops at m_handover.
        m_send = nullptr;
        m_cancel = nullptr;
        m_badges = nullptr;

        QList<QWidget*> children;
        // A missing code and an empty one are treated alike. The invitation itself went through in
        // both cases, so the text points to the pending list instead of reporting a failed
        // sending.
        if (!result.claimCode || result.claimCode->isEmpty()) {
            auto* note = new ModalNote(
                QStringLiteral("تعذّر قراءة رمز الدعوة من الخادم. افتح قائمة الدعوات المعلّقة "
                               "لعرضه، أو ألغِ الدعوة وأعد إرسالها."),
                Tone::warn, PosIcon::alert);
            note->setObjectName(QStringLiteral("inviteNoCode"));
            children << note;
        } else {
            // Copied out of the holder's state, because the copy button keeps the code for as long
            // as the dialog lives.
            const QString code = *result.claimCode;
            auto* block = new QWidget;
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, dpi(4), 0, dpi(4));
            column->setSpacing(dpi(8));
            auto* caption = text(QStringLiteral("رمز الدعوة"), 12.5, T::muted, 700);
            caption->setAlign(TextBlock::Align::center);
            column->addWidget(caption);
            auto* label = new QLabel(code);
            label->setObjectName(QStringLiteral("inviteCode"));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
            // The page's text is Arabic, so the code's direction is fixed to keep its characters
            // in the order they have to be typed.
            label->setLayoutDirection(Qt::LeftToRight);
            label->setAlignment(Qt::AlignCenter);
            label->setFont(AppText::mono(30).withWeight(800).withLetterSpacing(6).font());
            label->setStyleSheet(QStringLiteral("color: %1;").arg(T::ink.name()));
            column->addWidget(label);
            PosModalButtonOptions copyOptions;
            copyOptions.kind = Tone::plain;
            copyOptions.icon = PosIcon::copy;
            m_copy = new PosModalButton(QStringLiteral("نسخ الرمز"), {}, copyOptions);
            m_copy->setObjectName(QStringLiteral("inviteCopy"));
            m_copy->setAction([this, code] { copy(code); });
            column->addWidget(m_copy, 0, Qt::AlignHCenter);
            children << block;

            QString how = QStringLiteral(
                "أرسل له الرمز مع الرقم الذي دعوته به: يفتح التطبيق، يختار «إنشاء حساب جديد»، "
                "ويكتب رقمه وكلمة مرور يختارها هو ثم هذا الرمز.");
            // The expiry is optional in the result. Without it the instructions simply end before
            // the sentence about the date.
            if (result.expiresAt) {
                how += QStringLiteral("\n\nالرمز صالح حتى ") + dayMonth(*result.expiresAt) +
                       QStringLiteral(" — بعدها تنتهي الدعوة ويلزم إرسال واحدة جديدة.");
            }
            auto* note = new ModalNote(how, Tone::accent, PosIcon::alert);
            note->setObjectName(QStringLiteral("inviteHowTo"));
            children << note;
            auto* small = text(QStringLiteral("الرمز ليس كلمة مرور — لا يمنح الدخول وحده، ولا يفيد "
                                              "أحداً غير صاحب الرقم المدعو."),
                               11.5, T::muted, 500);
            children << small;
        }
        PosModalButtonOptions doneOptions;
        doneOptions.kind = Tone::accent;
        doneOptions.icon = PosIcon::check;
        auto* done = new PosModalButton(
            QStringLiteral("تم"),
            [this] {
                if (m_route)
                    m_route->closeWith(true);
            },
            doneOptions);
        done->setObjectName(QStringLiteral("inviteDone"));
        // As the default button with the focus, it takes over from the form's fields, which held
        // the focus until now, and lets the keyboard finish the dialog.
        done->setDefault(true);
        PosModalOptions options;
        options.subtitle = QStringLiteral("أعطِ الموظف الرمز أدناه");
        options.tone = Tone::accent;
        options.size = PosModalSize::md;
        m_modal = new PosModal(QStringLiteral("أُرسلت الدعوة"), PosIcon::check, children,
                               new PosModalFooter({done}), options);
        m_modal->setObjectName(QStringLiteral("inviteHandover"));
        m_layout->addWidget(m_modal);
        done->setFocus();
    }

    // Writes the clipboard on each call, but changes the button only the first time. The
    // replacement button then copies by itself and no longer comes through here.
    void copy(const QString& code) {
        QGuiApplication::clipboard()->setText(code);
        if (!m_copied && m_copy) {
            m_copied = true;
            m_copy->setLabel(QStringLiteral("نُسخ"));
            // The icon turns into a check for the rest of the dialog's life.
            auto* parent = m_copy->parentWidget();
            // The replacement goes into the column that holds the old button, so this relies on
            // the button's parent having a QVBoxLayout, as showHandover() sets up.
            auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
            PosModalButtonOptions copiedOptions;
            copiedOptions.kind = Tone::plain;
            copiedOptions.icon = PosIcon::check;
            auto* copied = new PosModalButton(
                QStringLiteral("نُسخ"), [code] { QGuiApplication::clipboard()->setText(code); },
                copiedOptions);
            copied->setObjectName(QStringLiteral("inviteCopy"));
            // The index is taken while the old button is still in the layout. With the caption at
            // 0, the code at 1 and the button at 2, the new one is inserted at 2 and pushes the
            // old one to 3, where it is hidden.
            const int at = layout->indexOf(m_copy);
            layout->insertWidget(at, copied, 0, Qt::AlignHCenter);
            m_copy->hide();
            m_copy->setObjectName({});
            // This runs inside the old button's own action, and `code` refers to the copy held by
            // that action, so the button must survive until the call has returned.
            m_copy->deleteLater();
            m_copy = copied;
        }
    }

    InviteViewHolder* m_view;
    // Guarded because the route can be gone by the time a button is pressed.
    QPointer<OverlayRoute> m_route;
    QVBoxLayout* m_layout;
    PosModal* m_modal = nullptr;
    QVBoxLayout* m_offline = nullptr;
    ModalTextField* m_name = nullptr;
    ModalTextField* m_phone = nullptr;
    TextBlock* m_target = nullptr;
    ModalSegmented<QString>* m_role = nullptr;
    QVBoxLayout* m_badges = nullptr;
    QVBoxLayout* m_error = nullptr;
    // The error text the note was last made for, compared in refresh() to avoid needless
    // redrawing.
    QString m_shownError;
    PosModalButton* m_send = nullptr;
    PosModalButton* m_cancel = nullptr;
    QPointer<PosModalButton> m_copy;
    // The role preselected in the form. It is set before the constructor's body runs, so
    // buildForm() can already pass it to the control.
    QString m_chosenRole = QStringLiteral("cashier");
    bool m_copied = false;
    // Turns true once and stays so: the page does not go back to the form, and another invitation
    // needs a new dialog.
    bool m_handover = false;
};

}  // namespace

OverlayRoute* showInviteModal(QWidget* context, ProviderContainer& container,
                              std::function<void(bool)> onResult) {
    // The lambda keeps a plain pointer, so the container has to outlive the opening of the dialog
    // and the page built from it.
    ProviderContainer* held = &container;
    return showPosModal<bool>(
        context, [held](OverlayRoute& route) -> QWidget* { return new InvitePage(*held, route); },
        [onResult = std::move(onResult)](std::optional<bool> result) {
            // A dialog closed without an answer gives nullopt, which is reported as false, so the
            // caller sees true only from the hand-over's closing button.
            if (onResult)
                onResult(result.value_or(false));
        });
}

}  // namespace velora
