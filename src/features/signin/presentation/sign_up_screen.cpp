/*
 * Builds the sign-up page once in the constructor and from then on redraws it from the form's
 * state. Typed text goes from the fields into SignUpForm, whose changed signal calls render(),
 * which writes errors, notes, button state and preview back to the widgets. When the scaffold
 * rearranges itself, arrange() adapts the layout and then renders too. Submitting starts a
 * coroutine on the form and returns at once; success comes back as the form's created signal,
 * which leads to close() and closed().
 */
#include "features/signin/presentation/sign_up_screen.h"

#include <QBoxLayout>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "domain/staff/phone_number.h"
#include "features/signin/application/sign_up_form.h"
#include "features/signin/application/signin_texts.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_canonical_phone.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_preview_row.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/auth/signin_parts.h"
#include "kit/controls/dashed_rule.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {
// Used both under the code field and in the side preview, so the two places read the same during a
// lookup.
const QString kChecking = QStringLiteral("جارٍ التحقّق من الرمز…");

// Makes an empty, hidden holder that setNote() later fills with at most one note. The slots are
// added to the column once, so a note keeps its place among the others however often it comes and
// goes, and a hidden slot takes up no room.
QWidget* makeNoteSlot(QWidget* parent, const char* name) {
    auto* slot = new QWidget(parent);
    slot->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(slot);
    box->setContentsMargins(0, 0, 0, 0);
    slot->hide();
    return slot;
}
}  // namespace

// The form is built in the initialiser list, so the callbacks below can rely on it. The widgets
// that arrange() and render() touch have to exist before the two calls at the end.
SignUpScreen::SignUpScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_form(std::make_unique<SignUpForm>(container)) {
    setObjectName(QStringLiteral("signUpScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    AuthScaffold::Options options;
    options.title = QStringLiteral("إنشاء حساب جديد");
    options.subtitle = QStringLiteral(
        "رقم هاتفك وكلمة مرور. لا يلزم بريد إلكتروني.\nإنشاء الحساب وحده لا يمنح صلاحية على أي "
        "صيدلية.");
    options.cardWidth = 420;
    options.wideWidth = 900;
    options.brandTitle = QStringLiteral("نظام الصيدلية");
    options.brandSubtitle = QStringLiteral("حساب جديد");
    options.previewCaption = QStringLiteral("الحساب الذي سيُنشأ");
    m_scaffold = new AuthScaffold(options, this);
    outer->addWidget(m_scaffold);

    // Made without a parent and handed to the scaffold by setBody() once it is filled.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("signUpBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The Enter key in the four fields takes the same path as the button. submit() ignores it
    // while the form can't be sent.
    const auto enter = [this] { submit(); };

    AuthField::Options phone;
    phone.label = QStringLiteral("رقم الهاتف");
    phone.placeholder = QStringLiteral("0770 123 4567");
    phone.keyboard = Qt::ImhDialableCharactersOnly;
    phone.ltr = true;
    phone.focusOnOpen = true;
    phone.icon = PosIcon::phone;
    phone.onEnter = enter;
    m_phone = new AuthField(phone, body);
    m_phone->setObjectName(QStringLiteral("signUpPhone"));
    column->addWidget(m_phone);
    m_canonical = new AuthCanonicalPhone(QString(), body);
    // Stays hidden until render() finds a number that can be normalised.
    m_canonical->hide();
    column->addWidget(m_canonical);

    m_pair = new QWidget(body);
    m_pair->setObjectName(QStringLiteral("signUpPasswords"));
    // A plain QBoxLayout, because arrange() switches its direction between stacked and side by
    // side.
    m_pairLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_pair);
    m_pairLayout->setContentsMargins(0, 0, 0, 0);
    AuthField::Options password;
    password.label = QStringLiteral("كلمة المرور");
    password.hidden = true;
    password.ltr = true;
    password.icon = PosIcon::lock;
    password.onEnter = enter;
    m_password = new AuthField(password, m_pair);
    m_password->setObjectName(QStringLiteral("signUpPassword"));
    // The eye only flips the flag in the form. render() then applies the flag to both password
    // fields, so one eye serves the two.
    m_eye = new signin::EyeButton([this] { m_form->toggleShowPassword(); });
    m_eye->setObjectName(QStringLiteral("signUpEye"));
    m_password->setTrailing(m_eye);
    // Copies the hidden text, direction, icon and Enter handling, so only the label differs. The
    // eye was set on the first field itself and not in its options, so the copy doesn't carry it.
    AuthField::Options confirmation = password;
    confirmation.label = QStringLiteral("تأكيد كلمة المرور");
    m_confirmation = new AuthField(confirmation, m_pair);
    m_confirmation->setObjectName(QStringLiteral("signUpConfirmation"));
    m_pairLayout->addWidget(m_password, 1);
    m_pairLayout->addWidget(m_confirmation, 1);
    column->addWidget(m_pair);

    AuthField::Options code;
    code.label = QStringLiteral("رمز الدعوة");
    code.placeholder = QStringLiteral("H4K7M2QX");
    code.ltr = true;
    code.keyboard = Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData;
    code.icon = PosIcon::tag;
    code.letterSpacing = 1.5;
    // The length limit is taken from the form and not repeated as a number, so field and form
    // can't drift apart.
    code.rules = {AuthLineEdit::upperCase(), AuthLineEdit::maxLength(SignUpForm::kCodeLength)};
    code.onEnter = enter;
    m_code = new AuthField(code, body);
    m_code->setObjectName(QStringLiteral("signUpCode"));
    column->addWidget(m_code);
    m_help =
        new TextBlock(QString(), AppText::sans(11).withColor(T::muted).withLineHeight(1.55), body);
    m_help->setObjectName(QStringLiteral("signUpCodeHelp"));
    column->addWidget(m_help);

    m_joinNote = makeNoteSlot(body, "signUpJoinSlot");
    m_codeNote = makeNoteSlot(body, "signUpCodeFailureSlot");
    m_mismatchNote = makeNoteSlot(body, "signUpMismatchSlot");
    m_failureNote = makeNoteSlot(body, "signUpFailureSlot");
    // The order of this list is the order of the notes on the page.
    for (QWidget* slot : {m_joinNote, m_codeNote, m_mismatchNote, m_failureNote}) {
        column->addWidget(slot);
    }
    m_scaffold->setBody(body);

    m_button = new AuthButton(QStringLiteral("إنشاء الحساب"), [this] { submit(); });
    m_button->setObjectName(QStringLiteral("signUpButton"));
    m_scaffold->setPrimaryButton(m_button);

    m_back = new signin::TextLink(QStringLiteral("لديّ حساب — الرجوع لتسجيل الدخول"),
                                  AppText::sans(13).withWeight(600), T::muted, T::brandDeep,
                                  [this] { close(); });
    m_back->setObjectName(QStringLiteral("signUpBack"));
    m_scaffold->setFooter(m_back);

    auto* preview = new QWidget;
    preview->setObjectName(QStringLiteral("signUpPreview"));
    auto* rows = new QVBoxLayout(preview);
    rows->setContentsMargins(0, 0, 0, 0);
    m_login = new AuthPreviewRow(QStringLiteral("رقم الدخول"), std::nullopt, true, preview);
    m_login->setObjectName(QStringLiteral("signUpPreviewLogin"));
    rows->addWidget(m_login);
    rows->addWidget(new DashedRule(std::nullopt, preview));
    m_previewLine = new TextBlock(QString(), AppText::sans(11.5).withColor(T::muted), preview);
    m_previewLine->setObjectName(QStringLiteral("signUpPreviewLine"));
    m_previewLine->setAlign(TextBlock::Align::center);
    rows->addWidget(m_previewLine);
    // Groups the three invitation rows so that render() can swap them as one against the single
    // preview line.
    m_previewRows = new QWidget(preview);
    auto* three = new QVBoxLayout(m_previewRows);
    three->setContentsMargins(0, 0, 0, 0);
    m_pharmacy = new AuthPreviewRow(QStringLiteral("الصيدلية"), std::nullopt, false, m_previewRows);
    m_pharmacy->setObjectName(QStringLiteral("signUpPreviewPharmacy"));
    m_name = new AuthPreviewRow(QStringLiteral("الاسم"), std::nullopt, false, m_previewRows);
    m_name->setObjectName(QStringLiteral("signUpPreviewName"));
    m_role = new AuthPreviewRow(QStringLiteral("الدور"), std::nullopt, false, m_previewRows);
    m_role->setObjectName(QStringLiteral("signUpPreviewRole"));
    three->addWidget(m_pharmacy);
    three->addWidget(m_name);
    three->addWidget(m_role);
    rows->addWidget(m_previewRows);
    m_scaffold->setSidePreview(preview);

    // Spacing follows the display scale. The password pair is left out because its spacing also
    // depends on the number of panes; arrange() sets it.
    onDisplayScale(this, [column, rows, three] {
        column->setSpacing(dpi(12));
        rows->setSpacing(dpi(10));
        three->setSpacing(dpi(10));
    });

    // Text flows one way, from the fields into the form. render() never writes text back to these
    // fields, which keeps the change signals from feeding each other and leaves the cursor alone.
    connect(m_phone, &AuthField::textChanged, this,
            [this](const QString& t) { m_form->setPhone(t); });
    connect(m_password, &AuthField::textChanged, this,
            [this](const QString& t) { m_form->setPassword(t); });
    connect(m_confirmation, &AuthField::textChanged, this,
            [this](const QString& t) { m_form->setConfirmation(t); });
    connect(m_code, &AuthField::textChanged, this,
            [this](const QString& t) { m_form->setCode(t); });
    connect(m_form.get(), &StateHolderBase::changed, this, [this] { render(); });
    connect(m_form.get(), &SignUpForm::created, this, [this] { close(); });
    connect(m_scaffold, &AuthScaffold::arranged, this, [this] { arrange(); });
    // The connections above react only to later changes, so the first layout and drawing are
    // started by hand.
    arrange();
    render();
}

SignUpScreen::~SignUpScreen() = default;

// With two panes the passwords stand side by side, 16 apart, in boxes 48 high. With one card they
// are stacked, 12 apart, and no box height is imposed.
void SignUpScreen::arrange() {
    const bool two = m_scaffold->showsTwoPanes();
    m_pairLayout->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_pairLayout->setSpacing(two ? dpi(16) : dpi(12));
    for (AuthField* field : {m_phone, m_password, m_confirmation, m_code}) {
        field->setBoxHeight(two ? std::optional<qreal>(48) : std::nullopt);
    }
    // The join note depends on the number of panes, so a new arrangement needs a redraw even when
    // the form hasn't changed.
    render();
}

// Leaves the slot with one note of this text and tone, or hidden when the text is empty. render()
// calls it on every form change, so an unchanged note is kept and not rebuilt at each keystroke.
// `tone` is a Tone carried as an int and cast back here.
void SignUpScreen::setNote(QWidget* slot, const QString& text, int tone) {
    // Only direct children count, so nothing nested inside a note can be taken for the note
    // itself.
    auto* current = slot->findChild<AuthNote*>(QString(), Qt::FindDirectChildrenOnly);
    if (current && current->text() == text && static_cast<int>(current->tone()) == tone) {
        slot->setVisible(true);
        return;
    }
    // Gone at once: a note waiting for a later deletion would still be found
    // here, and the same text coming back (the same code failure after an
    // edit) would show an empty slot.
    delete current;
    if (text.isEmpty()) {
        slot->hide();
        return;
    }
    auto* note = new AuthNote(text, static_cast<Tone>(tone), nullptr, slot);
    slot->layout()->addWidget(note);
    slot->show();
}

// Draws the whole page from the state, whichever part of it changed. Nothing in here may change
// the form: its changed signal would lead straight back into this method, and `s` refers to the
// form's own state.
void SignUpScreen::render() {
    const SignUpFormState& s = m_form->state();
    const bool busy = m_form->isBusy();
    const bool two = m_scaffold->showsTwoPanes();
    const std::optional<AuthFailure> failure = s.failure();

    // The normalised number feeds both the line under the field and the login row of the preview.
    // If there is none, the line is hidden and the row is emptied.
    const std::optional<QString> normalised = PhoneNumber::normalise(s.phone);
    const bool shown = normalised && !s.phone.trimmed().isEmpty();
    if (shown) {
        m_canonical->setPhone(*normalised);
    }
    m_canonical->setVisible(shown);

    // Failures only mark the fields here. Their wording comes from the last result, in the note
    // further down.
    m_phone->setError(failure == AuthFailure::badPhone || failure == AuthFailure::phoneTaken);
    m_password->setError(failure == AuthFailure::weakPassword);
    m_confirmation->setError(s.mismatch);
    m_code->setError(s.codeFailure.has_value());
    const QLineEdit::EchoMode echo = s.showPassword ? QLineEdit::Normal : QLineEdit::Password;
    // Switched only on a real change, since render() runs while the user types. The first field's
    // mode can stand for both because the two are always set together.
    if (m_password->edit()->echoMode() != echo) {
        m_password->setHidden(!s.showPassword);
        m_confirmation->setHidden(!s.showPassword);
    }
    m_eye->setShown(s.showPassword);

    m_help->setText(s.checking ? kChecking
                               : QStringLiteral("اتركه فارغاً إذا كنت تُنشئ صيدلية جديدة. إذا دعاك "
                                                "صاحب صيدلية فاكتب الرمز الذي أعطاك إياه."));

    // Only the single card needs this sentence; with two panes the side preview already names the
    // pharmacy, person and role. An empty text makes setNote() hide the slot.
    QString join;
    if (!two && s.preview) {
        join = QStringLiteral("ستنضم إلى ") + s.preview->pharmacyName + QStringLiteral(" باسم ") +
               s.preview->fullName + QStringLiteral(" — ") + signin::roleLabel(s.preview->role) +
               QStringLiteral(".");
    }
    setNote(m_joinNote, join, static_cast<int>(Tone::ok));
    setNote(m_codeNote, s.codeFailure ? signin::codeFailureText(*s.codeFailure) : QString(),
            static_cast<int>(Tone::danger));
    setNote(m_mismatchNote, s.mismatch ? QStringLiteral("كلمتا المرور غير متطابقتين.") : QString(),
            static_cast<int>(Tone::danger));
    // A last result without a failure is a success and gives no note. The text is made from the
    // whole result, not just from the kind of failure.
    setNote(m_failureNote,
            s.lastResult && s.lastResult->failure ? signin::signUpFailureText(*s.lastResult)
                                                  : QString(),
            static_cast<int>(Tone::danger));

    // Completeness and running work are passed on separately. While busy, the back link is inert
    // as well, so it can't close the page under a running action.
    m_button->setAllowed(s.complete());
    m_button->setBusy(busy);
    m_back->setInert(busy);

    m_login->setValue(shown ? std::optional<QString>(QStringLiteral("+") + *normalised)
                            : std::nullopt);
    // A found invitation shows the three rows. Otherwise one line explains why there are none, and
    // the order of the tests matters: a running lookup comes first, then a code without a result,
    // such as "H4K", and last an empty field, which means no invitation.
    if (s.preview) {
        m_previewLine->hide();
        m_pharmacy->setValue(s.preview->pharmacyName);
        m_name->setValue(s.preview->fullName);
        m_role->setValue(signin::roleLabel(s.preview->role));
        m_previewRows->show();
    } else {
        m_previewRows->hide();
        m_previewLine->setText(s.checking ? kChecking
                               : !s.code.trimmed().isEmpty()
                                   ? QStringLiteral("أكمل رمز الدعوة لترى الصيدلية")
                                   : QStringLiteral("بلا دعوة — تُنشئ صيدليتك في الخطوة التالية"));
        m_previewLine->show();
    }
}

// The Enter key gets here without passing through the button, so the form is asked again before
// anything is sent.
void SignUpScreen::submit() {
    if (!m_form->canSubmit()) {
        return;
    }
    // Nothing waits for the outcome here; it arrives through the form's changed and created
    // signals.
    runUnawaited(m_form->submit());
}

// Reached from the back link and from a finished sign-up. It emits closed() at most once in the
// life of the screen: the flag is never taken back, and it is set before the signal so that a slot
// calling in again finds it.
void SignUpScreen::close() {
    if (m_closing) {
        return;
    }
    // The back link is inert while an action runs; a finished sign-up closes.
    m_closing = true;
    emit closed();
}

}  // namespace velora
