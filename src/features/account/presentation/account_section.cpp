/*
 * Builds the account section, the page around it and the dialog that deletes an account. The
 * section redraws itself completely from its view holder's state, and its delete button opens the
 * dialog. The dialog has a holder of its own: typed text decides whether deletion can start,
 * remove() hands the password to the holder, and each state change comes back through show(),
 * which updates the form, closes the dialog or swaps the form for the pending view. That swap is
 * one-way, and the form's widgets must not be touched after it.
 */
#include "features/account/presentation/account_section.h"

#include "core/providers/provider_container.h"
#include "features/account/application/account_texts.h"
#include "features/account/application/account_view.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/settings/setting_controls.h"
#include "kit/settings/setting_row.h"
#include "kit/theme/display_scale.h"

#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// The deletion dialog: the form, and for an owner's pharmacy deletion the
// pending view after it.
class DeleteAccountPage : public QWidget {
public:
    // The holder is a child of the page and ends with it, so a deletion still running then finds
    // its QPointer null. `owner` is fixed for the dialog's life.
    DeleteAccountPage(ProviderContainer& container, OverlayRoute& route, bool owner)
        : m_view(new DeleteAccountViewHolder(container, this)), m_route(&route), m_owner(owner) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The form must exist before the connection and refresh() below, since both paths use its
        // buttons and layouts.
        buildForm();
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // The holder computed its first state in its constructor, before the connection above, so
        // the buttons are set once by hand.
        refresh();
    }

private:
    bool busy() const { return m_view->state().busy; }
    // Whether the form is filled in enough to delete. Staff need a password only; an owner must
    // also type the confirmation word.
    bool ready() const {
        // The password is taken as typed, so spaces count, while the word is trimmed. Testing
        // m_owner first matters: m_word is null for staff.
        return !m_password->text().isEmpty() &&
               (!m_owner || m_word->text().trimmed() == QStringLiteral("حذف"));
    }

    void buildForm() {
        // The warning and the error each get a box with its own layout, so their notes can be
        // replaced later without rebuilding the modal or losing what was typed.
        auto* warningBox = new QWidget;
        m_warning = new QVBoxLayout(warningBox);
        m_warning->setContentsMargins(0, 0, 0, 0);
        QList<QWidget*> children{warningBox};
        if (m_owner) {
            ModalTextFieldOptions wordOptions;
            wordOptions.hint = QStringLiteral("حذف");
            m_word = new ModalTextField(wordOptions);
            m_word->setObjectName(QStringLiteral("deleteAccountWord"));
            ModalFieldOptions wordField;
            wordField.label = QStringLiteral("اكتب كلمة «حذف» للتأكيد");
            wordField.required = true;
            children << new ModalField(m_word, wordField);
            // Each edit re-evaluates ready(), so the delete button gains or loses its action while
            // the user types.
            connect(m_word->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        }
        ModalTextFieldOptions passwordOptions;
        passwordOptions.obscure = true;
        passwordOptions.ltr = true;
        // Submitting from the field does not go through the delete button, so it repeats the
        // button's conditions; otherwise it could start a deletion without the word or during a
        // running one.
        passwordOptions.onSubmitted = [this](const QString&) {
            if (ready() && !busy())
                remove();
        };
        m_password = new ModalTextField(passwordOptions);
        m_password->setObjectName(QStringLiteral("deleteAccountPassword"));
        ModalFieldOptions passwordField;
        passwordField.label = QStringLiteral("كلمة المرور");
        passwordField.required = true;
        passwordField.help = QStringLiteral("كلمة مرور هذا الحساب، للتأكد أنك صاحبه");
        children << new ModalField(m_password, passwordField);
        connect(m_password->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        auto* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);
        children << errorBox;

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("deleteAccountCancel"));
        PosModalButtonOptions deleteOptions;
        deleteOptions.kind = Tone::danger;
        deleteOptions.icon = PosIcon::trash;
        // Created without label or action: refresh() supplies both, as they depend on the role,
        // the input and the busy state.
        m_delete = new PosModalButton({}, {}, deleteOptions);
        m_delete->setObjectName(QStringLiteral("deleteAccountConfirm"));
        PosModalOptions options;
        options.tone = Tone::danger;
        options.size = PosModalSize::md;
        m_modal = new PosModal(
            m_owner ? QStringLiteral("حذف الصيدلية وحسابك") : QStringLiteral("حذف حسابك"),
            PosIcon::trash, children, new PosModalFooter({m_cancel, m_delete}), options);
        m_modal->setObjectName(QStringLiteral("deleteAccountModal"));
        m_layout->addWidget(m_modal);
        // Fills the warning box for the first time. The names may not be loaded yet; show() calls
        // this again when the state changes.
        refreshWarning();
    }

    // Applies a new state. The outcomes are tested before the form: a started pharmacy deletion
    // replaces it, a deleted account closes the dialog, and only otherwise are the error, warning
    // and buttons updated.
    void show(const DeleteAccountView& v) {
        if (m_pending)
            return;
        if (v.pending) {
            showPending(*v.pending);
            return;
        }
        if (v.deleted) {
            // The route may already be gone, in which case there is nothing left to dismiss.
            if (m_route)
                m_route->dismiss();
            return;
        }
        const QString error = v.error.value_or(QString());
        // The note is rebuilt only when the text changes. The holder clears its error at the start
        // of each attempt, so two equal refusals in a row pass through the empty text and the
        // second one is shown again.
        if (error != m_shownError) {
            m_shownError = error;
            setError(error);
        }
        refreshWarning();
        refresh();
    }

    // Rewrites the warning with the names known so far. With an empty pharmacy name the quotes in
    // the text stay empty until the profile arrives and the state changes.
    void refreshWarning() {
        if (m_pending)
            return;
        const DeleteAccountView& v = m_view->state();
        const QString text =
            m_owner ? ownerDeletionWarning(v.pharmacyName) : staffDeletionWarning(v.fullName);
        // State changes that leave the names alone, such as busy turning on, keep the existing
        // note.
        if (text == m_shownWarning)
            return;
        m_shownWarning = text;
        clearLayout(m_warning);
        auto* note = new ModalNote(text, Tone::danger, PosIcon::alert);
        note->setObjectName(QStringLiteral("deleteAccountWarning"));
        m_warning->addWidget(note);
    }

    // Sets the buttons from the input and the busy state. It runs on each edit and each state
    // change, so it only adjusts existing widgets.
    void refresh() {
        if (m_pending)
            return;
        const bool running = busy();
        m_delete->setLabel(running ? QStringLiteral("جارٍ الحذف…")
                                   : (m_owner ? QStringLiteral("حذف الصيدلية")
                                              : QStringLiteral("حذف حسابي نهائياً")));
        // An empty function takes the action away. For an owner with a password but without the
        // word, ready() is false and the button does nothing.
        m_delete->setAction(ready() && !running ? std::function<void()>([this] { remove(); })
                                                : std::function<void()>());
        // While a session action runs the cancel button has no action either, so it cannot close
        // the dialog before the outcome is shown.
        m_cancel->setAction(running ? std::function<void()>() : std::function<void()>([this] {
            if (m_route)
                m_route->dismiss();
        }));
    }

    // Replaces the error note; an empty text just removes it.
    void setError(const QString& text) {
        clearLayout(m_error);
        if (text.isEmpty())
            return;
        auto* note = new ModalNote(text, Tone::warn, PosIcon::alert);
        note->setObjectName(QStringLiteral("deleteAccountError"));
        m_error->addWidget(note);
    }

    // Callers check ready() and busy() first; nothing is checked here.
    void remove() { m_view->remove(m_password->text()); }

    // Replaces the form with the final view, which names the pharmacy and its purge date. Without
    // a date, deletionDate() supplies a period instead.
    void showPending(const std::optional<QDateTime>& purgeAfter) {
        // Set before the form goes: show(), refreshWarning() and refresh() test it, and from here
        // on their pointers into the old modal must not be used.
        m_pending = true;
        m_layout->removeWidget(m_modal);
        // Removing a widget from a layout does not hide it, and deleteLater() waits for the event
        // loop, so without this the old form would stay visible beside the new one for a moment.
        m_modal->hide();
        // The old modal remains a child until it is deleted; without its name, a lookup by object
        // name no longer finds it.
        m_modal->setObjectName({});
        m_modal->deleteLater();
        auto* note = new ModalNote(
            QStringLiteral("توقفت جميع نقاط البيع عن البيع. ستُحذف الصيدلية «") +
                m_view->state().pharmacyName + QStringLiteral("» وجميع بياناتها نهائياً في ") +
                deletionDate(purgeAfter) +
                QStringLiteral(".\n\nإلى ذلك التاريخ يمكنك إلغاء الحذف: سجّل الدخول واضغط «إلغاء "
                               "الحذف». بعده لا يمكن استرجاع أي شيء."),
            Tone::danger, PosIcon::alert);
        note->setObjectName(QStringLiteral("deleteAccountPendingNote"));
        auto* understood = new PosModalButton(
            QStringLiteral("فهمت"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            Tone::accent);
        understood->setObjectName(QStringLiteral("deleteAccountUnderstood"));
        understood->setDefault(true);
        PosModalOptions options;
        options.tone = Tone::danger;
        options.size = PosModalSize::sm;
        m_modal = new PosModal(QStringLiteral("سيتم حذف الصيدلية"), PosIcon::trash, {note},
                               new PosModalFooter({understood}), options);
        m_modal->setObjectName(QStringLiteral("deleteAccountPending"));
        m_layout->addWidget(m_modal);
        // The field that had the focus went with the form, so the focus moves to the one button
        // left.
        understood->setFocus();
    }

    DeleteAccountViewHolder* m_view;
    // A QPointer, because the route can be destroyed independently of this page; each use tests it
    // first.
    QPointer<OverlayRoute> m_route;
    bool m_owner;
    // The warning and error texts now on screen, kept to skip needless rebuilds of their notes.
    QString m_shownWarning;
    QString m_shownError;
    // Never set back to false: the pending view is the last one this dialog shows.
    bool m_pending = false;
    QVBoxLayout* m_layout;
    PosModal* m_modal = nullptr;
    QVBoxLayout* m_warning = nullptr;
    // Stays null for staff, whose form has no confirmation word.
    ModalTextField* m_word = nullptr;
    ModalTextField* m_password = nullptr;
    QVBoxLayout* m_error = nullptr;
    PosModalButton* m_cancel = nullptr;
    PosModalButton* m_delete = nullptr;
};

// A label and value row. The name goes on the value widget, not on the row, so a lookup by it
// finds the shown value.
QWidget* accountSectionRow(const QString& label, const QString& value, const char* name) {
    auto* shown = new SettingValue(value);
    shown->setObjectName(QString::fromLatin1(name));
    return new SettingRow(label, {}, shown);
}

}  // namespace

// The first rebuild() is called directly because the holder's initial state was set before the
// connection.
AccountSection::AccountSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_view(new AccountViewHolder(container, this)) {
    setObjectName(QStringLiteral("accountSection"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(dpi(16));
    connect(m_view, &StateHolderBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// Throws all cards away and builds them again from the current state. No widget of a previous run
// may be kept in a member, since the next change removes it.
void AccountSection::rebuild() {
    clearLayout(m_column);
    const AccountView v = m_view->state();
    const auto& profile = v.profile;
    const bool owner = v.owner;
    const bool ownDevice = v.ownDevice;

    PageCardOptions mine;
    mine.title = QStringLiteral("حسابي");
    mine.icon = PosIcon::user;
    auto* card = new PageCard(mine);
    card->setObjectName(QStringLiteral("accountCard"));
    // A missing person and an empty name both show a dash.
    const QString name =
        profile && !profile->fullName.isEmpty() ? profile->fullName : QStringLiteral("—");
    for (QWidget* part : settingRows(
             {accountSectionRow(QStringLiteral("الاسم"), name, "accountName"),
              accountSectionRow(
                  QStringLiteral("الدور"),
                  accountRoleLabel(profile ? std::optional<QString>(profile->role) : std::nullopt),
                  "accountRole")}))
        card->addChild(part);
    m_column->addWidget(card);

    // An owner's pharmacy that waits for its purge can still be kept.
    if (v.pendingDeletion) {
        PageCardOptions waiting;
        waiting.title = QStringLiteral("الصيدلية بانتظار الحذف");
        waiting.icon = PosIcon::clock;
        auto* pendingCard = new PageCard(waiting);
        pendingCard->setObjectName(QStringLiteral("accountPendingDeletion"));
        // The outer optional, tested above, says that a deletion waits; the inner one is its date
        // and may be empty, which deletionDate() accepts.
        pendingCard->addChild(
            new SettingNote(QStringLiteral("ستُحذف الصيدلية وجميع بياناتها نهائياً في ") +
                                deletionDate(*v.pendingDeletion) +
                                QStringLiteral(". إلى ذلك التاريخ يمكنك إلغاء الحذف."),
                            PosIcon::alert, Tone::warn, dpMargins(16, 12, 16, 12)));
        PageButtonOptions keep;
        keep.label = QStringLiteral("إلغاء الحذف");
        keep.icon = PosIcon::refresh;
        keep.kind = Tone::accent;
        // While the cancel runs the button is rebuilt without a handler; the state change at its
        // end rebuilds it with one if the deletion still waits.
        if (!v.cancelling)
            keep.onTap = [this] { m_view->cancelDeletion(); };
        auto* button = new PageButton(keep);
        button->setObjectName(QStringLiteral("accountCancelDeletion"));
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(dpi(16), 0, dpi(16), dpi(14));
        holderLayout->addWidget(button, 0, Qt::AlignLeading);
        pendingCard->addChild(holder);
        m_column->addWidget(pendingCard);
    }

    PageCardOptions removal;
    removal.title = QStringLiteral("حذف الحساب");
    removal.icon = PosIcon::trash;
    auto* deletion = new PageCard(removal);
    deletion->setObjectName(QStringLiteral("accountDeletionCard"));
    auto* warning = new SettingNote(
        owner ? QStringLiteral("أنت صاحب الصيدلية: حذف حسابك يحذف الصيدلية كلها وجميع بياناتها بعد "
                               "30 يوماً.")
              : QStringLiteral("يُحذف حساب الدخول ورقم الهاتف ورمز PIN. تبقى الفواتير التي "
                               "سجّلتها في سجلات الصيدلية."),
        PosIcon::alert, Tone::warn, dpMargins(16, 12, 16, 12));
    warning->setObjectName(QStringLiteral("accountDeletionWarning"));
    deletion->addChild(warning);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(dpi(16), 0, dpi(16), dpi(14));
    // Deletion is offered only when the device is signed in with this person's own account. On a
    // shared device where someone else is signed in, a note explains where to do it instead.
    if (ownDevice) {
        PageButtonOptions options;
        options.label = owner ? QStringLiteral("حذف الصيدلية وحسابي") : QStringLiteral("حذف حسابي");
        options.icon = PosIcon::trash;
        options.kind = Tone::warn;
        // `owner` is captured by value as of this rebuild. A changed role changes the state, which
        // builds a new button with the new value.
        options.onTap = [this, owner] { showDeleteAccountDialog(this, m_container, owner); };
        auto* button = new PageButton(options);
        button->setObjectName(QStringLiteral("accountDelete"));
        // Without an alignment the layout lets the button fill the width, as wanted on a phone;
        // AlignLeading keeps its natural size at the leading edge, which is the right one in a
        // right-to-left layout.
        const bool phone = PosLayout::resolve(this).isPhone();
        holderLayout->addWidget(button, 0, phone ? Qt::Alignment() : Qt::AlignLeading);
    } else {
        auto* other = new SettingNote(
            QStringLiteral("هذا الجهاز مسجّل بحساب شخص آخر. لحذف حسابك سجّل الدخول به على هاتفك، "
                           "أو استخدم صفحة حذف الحساب على موقع التطبيق."),
            PosIcon::alert, Tone::accent);
        other->setObjectName(QStringLiteral("accountOtherDevice"));
        holderLayout->addWidget(other);
    }
    deletion->addChild(holder);
    m_column->addWidget(deletion);
}

// Wraps the section in a page with a header. The header gets its back button only when a callback
// is given.
AccountPage::AccountPage(ProviderContainer& container, std::function<void()> onBack,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("accountPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    QList<PageButtonOptions> actions;
    if (onBack) {
        PageButtonOptions back;
        back.label = QStringLiteral("المستخدمون");
        back.icon = PosIcon::users;
        back.kind = Tone::plain;
        back.phone = PagePhoneButton::icon;
        // Moved last: the test above needs the callback still filled.
        back.onTap = std::move(onBack);
        actions << back;
    }
    auto* hero = new PageHero(QStringLiteral("حسابي"), PosIcon::user, actions);
    hero->setObjectName(QStringLiteral("accountHero"));
    body->addSection(hero);
    body->addSection(new AccountSection(container));
    layout->addWidget(body);
}

// Opens the dialog over `context`. The container is used for as long as the dialog is open and
// must outlive it.
void showDeleteAccountDialog(QWidget* context, ProviderContainer& container, bool owner,
                             std::function<void()> done) {
    // A pointer, so that the lambda's by-value capture copies the address and not the container.
    ProviderContainer* held = &container;
    showPosModal<bool>(
        context,
        [held, owner](OverlayRoute& route) -> QWidget* {
            return new DeleteAccountPage(*held, route, owner);
        },
        [done = std::move(done)](std::optional<bool>) {
            // Runs on every close, whatever the result: the value is ignored, so `done` cannot
            // tell a cancel from a deletion.
            if (done)
                done();
        });
}

}  // namespace velora
