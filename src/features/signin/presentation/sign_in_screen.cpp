/*
 * Shows the phone and password sign-in card and paints two of its rows itself: the pharmacy
 * choices and the way back to PIN unlock. Typed text goes into the form, and the form's changed
 * signal runs render(), which pushes the state back into the widgets. The PIN staff, the
 * multi-pharmacy flag and the pharmacy come from outside the form, are copied into members and end
 * in the same render(). The choices and the failure note are rebuilt only when their content or
 * the busy flag differs from what is shown. Sign-up is stacked over the card and removed when it
 * closes.
 */
#include "features/signin/presentation/sign_in_screen.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "domain/staff/phone_number.h"
#include "features/signin/application/session_commands.h"
#include "features/signin/application/sign_in_form.h"
#include "features/signin/application/signin_texts.h"
#include "features/signin/presentation/sign_up_screen.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_canonical_phone.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_inline_button.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/auth/signin_parts.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace signin {

// One account of a phone that opens several pharmacies: building icon, the
// pharmacy's name, a chevron pointing left.
class PharmacyChoiceTile : public HoverButton {
public:
    // An empty `onTap` is a normal argument: renderChoices() passes one while a sign-in is
    // running, so the tile stays visible without an action.
    PharmacyChoiceTile(QString name, std::function<void()> onTap, QWidget* parent)
        : HoverButton(std::move(onTap), parent), m_name(std::move(name)) {
        setObjectName(QStringLiteral("signInChoice"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusRadius(12);
        onDisplayScale(this, [this] { setFixedHeight(dpi(50)); });
    }
    QString name() const { return m_name; }

protected:
    void paintButton(QPainter& painter, const Look& look) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal inset = dp(AuthField::kHaloInset);
        // The half units keep the border, 1 wide and centred on the path, inside the widget. With
        // a 400 by 50 widget and an inset of 4, the box runs from 4.5 to 395.5 across and from 0.5
        // to 49.5 down.
        const QRectF box = QRectF(rect()).adjusted(inset + 0.5, 0.5, -inset - 0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, dp(12), dp(12));
        painter.fillPath(path, T::mix(T::white, T::hoverTint, look.hover));
        painter.setPen(QPen(T::mix(T::line, T::brand, look.hover), 1));
        painter.drawPath(path);
        const PaintDirection dir(this);
        const qreal icon = dp(18);
        const qreal pad = dp(14);
        const qreal cy = box.center().y();
        // The building at the start edge, the chevron at the end.
        const QRectF band = box.adjusted(pad, 0, -pad, 0);
        // PaintDirection supplies only the horizontal place, which swaps sides with the layout
        // direction; the vertical one is centred by hand on the box.
        const QRectF lead(dir.atStart(band, icon).left(), cy - icon / 2, icon, icon);
        Ic::paint(painter, lead, PosIcon::building, T::brand);
        const QRectF chev(dir.atEnd(band, icon).left(), cy - icon / 2, icon, icon);
        Ic::paint(painter, chev, PosIcon::chevL, T::mix(T::muted, T::brand, look.hover));
        // Both sides give up the same room (pad, icon, pad), so this box holds for either layout
        // direction. At scale 1 a box 391 wide leaves 14 + 18 + 14 = 46 on each side and 299 for
        // the name.
        const QRectF textBox = QRectF(box.left() + pad * 2 + icon, box.top(),
                                      box.width() - 4 * pad - 2 * icon, box.height());
        ShapedTextOptions options;
        options.width = textBox.width();
        options.singleLine = true;
        options.direction = layoutDirection();
        ShapedText::shape(m_name, AppText::sans(14).withWeight(700), options)
            .draw(painter, textBox, Qt::AlignVCenter);
    }

private:
    QString m_name;
};

// The way back to PIN unlock: up to three avatars of the PIN staff, the
// title, the count phrase and a chevron pointing left.
class PinLink : public HoverButton {
public:
    // The action is kept in a member as well as handed to the base, so that setInert() can take
    // the tap away and later give the same one back.
    PinLink(std::function<void()> onTap, QWidget* parent)
        : HoverButton(parent), m_action(std::move(onTap)) {
        setObjectName(QStringLiteral("signInPinLink"));
        setOnTap(m_action);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusRadius(14);
        onDisplayScale(this, [this] { setFixedHeight(dpi(62)); });
    }
    // The phrase and the avatars are worked out from the list at paint time, so storing it and
    // asking for a repaint is enough.
    void setStaff(const QList<StaffMember>& staff) {
        m_staff = staff;
        update();
    }
    void setInert(bool inert) { setOnTap(inert ? std::function<void()>{} : m_action); }
    // Counts the whole list, unlike avatarCount(): five people give three avatars and a phrase for
    // five.
    QString phrase() const {
        return pinStaffPhrase(static_cast<int>(m_staff.size())) +
               QStringLiteral(" على هذا الجهاز — يعمل دون إنترنت");
    }
    // The explicit type is needed because size() is a qsizetype and 3 is an int, which std::min
    // would not accept together.
    int avatarCount() const { return static_cast<int>(std::min<qsizetype>(3, m_staff.size())); }

protected:
    void paintButton(QPainter& painter, const Look& look) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal inset = dp(AuthField::kHaloInset);
        const QRectF box = QRectF(rect()).adjusted(inset + 0.5, 0.5, -inset - 0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, dp(14), dp(14));
        painter.fillPath(path, T::mix(T::white, T::hoverTint, look.hover));
        painter.setPen(QPen(T::mix(T::line, T::brand, look.hover), 1));
        painter.drawPath(path);

        const PaintDirection dir(this);
        const qreal pad = dp(14);
        const qreal side = dp(26);
        const qreal step = dp(18);
        const qreal cy = box.center().y();
        const int shown = avatarCount();
        // Drawn from the last so the first lies on top.
        for (int i = shown - 1; i >= 0; --i) {
            const StaffMember& m = m_staff[i];
            // The step is smaller than the circle, so neighbours overlap. At scale 1 the circles
            // start 14, 32 and 50 from the start edge, each 26 wide and covering 8 of the next.
            const qreal offset = pad + i * step;
            // Cuts the offset off the start edge first, then takes one circle's width from what
            // remains, so the row mirrors with the layout direction.
            const qreal x = dir.atStart(dir.afterStart(box, offset), side).left();
            const QRectF circle(x, cy - side / 2, side, side);
            painter.setPen(Qt::NoPen);
            painter.setBrush(T::white);
            // A white disc 2 units larger all round goes under the coloured one and leaves a ring
            // that separates overlapping avatars.
            painter.drawEllipse(circle.adjusted(-dp(2), -dp(2), dp(2), dp(2)));
            painter.setBrush(roleColour(m.role));
            painter.drawEllipse(circle);
            ShapedTextOptions o;
            o.direction = layoutDirection();
            ShapedText::shape(avatarLetter(m.fullName),
                              AppText::sans(11.5).withWeight(800).withColor(T::white), o)
                .draw(painter, circle, Qt::AlignCenter);
        }
        // Room taken by the row of avatars plus a gap of 12: three need 26 + 2 * 18 + 12 = 74, one
        // needs 38. Zero is a separate case because the formula would still give 20 for an empty
        // list.
        const qreal avatars = shown > 0 ? side + (shown - 1) * step + dp(12) : 0;
        const qreal icon = dp(18);
        // The avatars at the start edge, the chevron at the end, the names between.
        const QRectF band = box.adjusted(pad, 0, -pad, 0);
        const QRectF chev(dir.atEnd(band, icon).left(), cy - icon / 2, icon, icon);
        Ic::paint(painter, chev, PosIcon::chevL, T::mix(T::muted, T::brand, look.hover));
        // What is left after both pads, the avatars, the chevron and a gap of 10. At scale 1, a
        // box 391 wide with three avatars leaves 391 - 28 - 74 - 18 - 10 = 261.
        const qreal textWidth = box.width() - 2 * pad - avatars - icon - dp(10);
        // Placed from the end edge, next to the chevron; since the width already leaves out the
        // avatars, the other side of the text stops where their gap ends.
        const qreal textLeft = dir.atEnd(dir.beforeEnd(band, icon + dp(10)), textWidth).left();
        ShapedTextOptions o;
        o.width = textWidth;
        o.singleLine = true;
        o.direction = layoutDirection();
        const ShapedText title = ShapedText::shape(
            QStringLiteral("الدخول برمز PIN"),
            AppText::sans(13.5).withWeight(800).withColor(T::mix(T::ink, T::brand, look.hover)), o);
        const ShapedText sub =
            ShapedText::shape(phrase(), AppText::sans(11).withColor(T::muted), o);
        // Title and count phrase are centred as one block: the sum of their heights is halved
        // around the middle line, and the phrase starts where the title ends.
        const qreal total = title.height() + sub.height();
        const qreal top = cy - total / 2;
        title.draw(painter, QRectF(textLeft, top, textWidth, title.height()), Qt::Alignment());
        sub.draw(painter, QRectF(textLeft, top + title.height(), textWidth, sub.height()),
                 Qt::Alignment());
    }

private:
    std::function<void()> m_action;
    QList<StaffMember> m_staff;
};

}  // namespace signin

using signin::EyeButton;
using signin::PharmacyChoiceTile;
using signin::PinLink;
using signin::TextLink;

// The widget pointers without initialisers in the header are set here one by one, and render()
// uses nearly all of them. So the signals and listeners that lead to render() are connected after
// the last widget is made; keep new widgets above that point.
SignInScreen::SignInScreen(ProviderContainer& container, bool noPin, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_noPin(noPin),
      m_form(std::make_unique<SignInForm>(container)) {
    setObjectName(QStringLiteral("signInScreen"));
    m_stack = new QStackedLayout(this);
    // StackOne shows just the current page, so the card is hidden while the sign-up page is open.
    m_stack->setStackingMode(QStackedLayout::StackOne);

    AuthScaffold::Options options;
    options.title = QStringLiteral("تسجيل الدخول");
    options.subtitle = QStringLiteral(
        "أدخل رقم هاتفك وكلمة المرور.\nبعد أول دخول ستستخدم رمز PIN فقط — دون حاجة للإنترنت.");
    options.cardWidth = 420;
    options.wideWidth = 900;
    options.brandTitle = QStringLiteral("نظام الصيدلية");
    options.brandSubtitle = QStringLiteral("نقطة البيع");
    m_scaffold = new AuthScaffold(options, this);
    m_stack->addWidget(m_scaffold);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("signInBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);

    // Made always: the session may find later that no PIN is saved here.
    auto* note = new AuthNote(
        QStringLiteral("لا يوجد رمز PIN محفوظ على هذا الجهاز، لذلك يلزم الدخول بكلمة المرور "
                       "هذه المرة. بعد الدخول عيّن رمز PIN حتى لا تحتاج الإنترنت مرة أخرى."),
        Tone::danger, nullptr, body);
    note->setObjectName(QStringLiteral("signInNoPinNote"));
    note->setVisible(m_noPin);
    m_noPinNote = note;
    column->addWidget(note);

    AuthField::Options phone;
    phone.label = QStringLiteral("رقم الهاتف");
    phone.placeholder = QStringLiteral("0770 123 4567");
    phone.keyboard = Qt::ImhDialableCharactersOnly;
    phone.ltr = true;
    phone.focusOnOpen = true;
    phone.icon = PosIcon::phone;
    // Enter in either field takes the same path as the button, including the check in submit().
    phone.onEnter = [this] { submit(); };
    m_phone = new AuthField(phone, body);
    m_phone->setObjectName(QStringLiteral("signInPhone"));
    column->addWidget(m_phone);

    m_canonical = new AuthCanonicalPhone(QString(), body);
    // Stays hidden until render() finds a number that can be normalised.
    m_canonical->hide();
    column->addWidget(m_canonical);

    AuthField::Options password;
    password.label = QStringLiteral("كلمة المرور");
    password.hidden = true;
    password.ltr = true;
    password.icon = PosIcon::lock;
    password.onEnter = [this] { submit(); };
    m_password = new AuthField(password, body);
    m_password->setObjectName(QStringLiteral("signInPassword"));
    // The tap changes just the flag in the form; render() then switches the field's echo mode and
    // the eye together.
    m_eye = new EyeButton([this] { m_form->toggleShowPassword(); });
    m_eye->setObjectName(QStringLiteral("signInEye"));
    m_password->setTrailing(m_eye);
    column->addWidget(m_password);

    m_choices = new QWidget(body);
    m_choices->setObjectName(QStringLiteral("signInChoices"));
    // A layout constructed with a widget installs itself there, so no pointer is kept and
    // renderChoices() gets it back through layout(). While the container is hidden it takes no
    // room in the column.
    new QVBoxLayout(m_choices);
    m_choices->layout()->setContentsMargins(0, 0, 0, 0);
    m_choices->hide();
    column->addWidget(m_choices);

    m_failure = new QWidget(body);
    m_failure->setObjectName(QStringLiteral("signInFailureSlot"));
    new QVBoxLayout(m_failure);
    m_failure->layout()->setContentsMargins(0, 0, 0, 0);
    m_failure->hide();
    column->addWidget(m_failure);

    m_button = new AuthButton(
        QStringLiteral("دخول"), [this] { submit(); }, body);
    m_button->setObjectName(QStringLiteral("signInButton"));
    column->addWidget(m_button);

    m_pinLink = new PinLink([this] { returnToPin(); }, body);
    m_pinLink->hide();
    column->addWidget(m_pinLink);
    m_scaffold->setBody(body);

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("signInFooter"));
    auto* footColumn = new QVBoxLayout(footer);
    footColumn->setContentsMargins(0, 0, 0, 0);
    m_signUpLink = new TextLink(
        QStringLiteral("ليس لديك حساب؟ إنشاء حساب جديد"), AppText::sans(13).withWeight(700),
        T::brand, T::brandDeep, [this] { openSignUp(); }, footer);
    m_signUpLink->setObjectName(QStringLiteral("signInSignUpLink"));
    footColumn->addWidget(m_signUpLink);
    auto* hint = new TextBlock(QStringLiteral("المالك يُنشئ الصيدلية، ثم يدعو الموظفين برقم "
                                              "هاتفهم.\nإذا لم تستلم دعوة، راجع صاحب الصيدلية."),
                               AppText::sans(11).withColor(T::muted).withLineHeight(1.6), footer);
    hint->setObjectName(QStringLiteral("signInFooterHint"));
    hint->setAlign(TextBlock::Align::center);
    footColumn->addWidget(hint);
    m_scaffold->setFooter(footer);

    // The captured layouts belong to child widgets of this screen, so they live as long as it
    // does.
    onDisplayScale(this, [column, footColumn] {
        column->setSpacing(dpi(12));
        footColumn->setSpacing(dpi(6));
    });

    // Text flows one way, from the fields to the form. render() doesn't write it back, so typing
    // can't set off a loop or move the cursor.
    connect(m_phone, &AuthField::textChanged, this,
            [this](const QString& t) { m_form->setPhone(t); });
    connect(m_password, &AuthField::textChanged, this,
            [this](const QString& t) { m_form->setPassword(t); });
    connect(m_form.get(), &StateHolderBase::changed, this, [this] { render(); });

    // The state is read once at the start because the changed signal reports only what happens
    // afterwards. The holder is a child of this screen and goes with it.
    auto* localStaff = new LocalStaffHolder(m_container, this);
    m_staff = localStaff->state();
    connect(localStaff, &StateHolderBase::changed, this, [this, localStaff] {
        m_staff = localStaff->state();
        render();
    });
    render();
    // With fireImmediately the callback can run during this call, and it calls render(), so the
    // widgets and the form must already be in place.
    m_container.listen(multiPharmacyDeviceProvider, this,
                       [this](const bool& multi) {
                           m_multiPharmacy = multi;
                           render();
                       },
                       {.fireImmediately = true});
    m_container.listen(pharmacyProvider, this,
                       [this](const AsyncValue<std::optional<Pharmacy>>& pharmacy) {
                           // A pharmacy that has no value yet is treated like none at all: the
                           // name becomes empty and render() falls back to the general brand
                           // title.
                           const std::optional<Pharmacy> p = pharmacy.valueOr(std::nullopt);
                           m_hasPharmacy = p.has_value();
                           m_pharmacyName = p ? p->name : QString();
                           render();
                       },
                       {.fireImmediately = true});
    render();
}

SignInScreen::~SignInScreen() = default;

// The flag affects more than the note: pinStaff() depends on it too, so the PIN link and the
// failure note have to be worked out again by render().
void SignInScreen::setNoPinOnDevice(bool noPin) {
    if (noPin == m_noPin) {
        return;
    }
    m_noPin = noPin;
    m_noPinNote->setVisible(noPin);
    render();
}

// The link, the failure note and returnToPin() all take their people from here, so what is offered
// and what is acted on come from the same list.
QList<StaffMember> SignInScreen::pinStaff() const {
    return signin::pinStaffOf(m_staff, m_noPin);
}

// Safe to call at any time once the constructor has made the widgets: it reads the current state
// and sets every dependent widget from it, whichever source changed.
void SignInScreen::render() {
    const SignInFormState& s = m_form->state();
    const bool busy = m_form->isBusy();
    const std::optional<AuthFailure> failure = s.failure();

    // The normalised number is an optional and is read only when `canonical` holds. Blank input
    // and input that can't be normalised both hide the line, which then keeps its last number
    // unseen.
    const std::optional<QString> normalised = PhoneNumber::normalise(s.phone);
    const bool canonical = !s.phone.trimmed().isEmpty() && normalised.has_value();
    if (canonical) {
        m_canonical->setPhone(*normalised);
    }
    m_canonical->setVisible(canonical);

    // Each field is marked for its own kind of failure. An empty `failure` equals neither value,
    // so both marks go away when there is no failure.
    m_phone->setError(failure == AuthFailure::badPhone);
    m_password->setError(failure == AuthFailure::wrongCredentials);
    // The left side says whether the text is hidden now, so equality means the field and the form
    // disagree. Hidden with showPassword true gives true == true, and the field is revealed;
    // hidden with showPassword false gives true == false, and it is left alone. This avoids
    // setting the mode again on each keystroke.
    if ((m_password->edit()->echoMode() == QLineEdit::Password) == s.showPassword) {
        m_password->setHidden(!s.showPassword);
    }
    m_eye->setShown(s.showPassword);

    renderChoices();
    renderFailure();

    m_button->setAllowed(s.filled());
    m_button->setBusy(busy);

    const QList<StaffMember> staff = pinStaff();
    // When the failure is `offline` the link gives way, because renderFailure() then puts a PIN
    // button inside the note for the same people.
    const bool link = !staff.isEmpty() && failure != AuthFailure::offline;
    m_pinLink->setStaff(staff);
    m_pinLink->setInert(busy);
    m_pinLink->setVisible(link);
    m_signUpLink->setInert(busy);

    // The pharmacy's name needs both conditions; the two arrive through separate listeners, in
    // either order.
    m_scaffold->setBrandTitle(m_multiPharmacy && m_hasPharmacy ? m_pharmacyName
                                                               : QStringLiteral("نظام الصيدلية"));
}

// Compares the choices and the busy flag with what was last built. Busy counts because the tiles
// are made with or without a tap, so a change in it needs new tiles even for the same choices.
void SignInScreen::renderChoices() {
    const QList<SignInChoice> choices = m_form->state().choices();
    const bool busy = m_form->isBusy();
    if (choices == m_shownChoices && busy == m_choicesBusy) {
        return;
    }
    m_shownChoices = choices;
    m_choicesBusy = busy;
    // This can run inside a tile's own tap, through submit() and the changed signal, so the old
    // widgets are deleted later, not on the spot. Hiding them first keeps them from taking room
    // beside the new ones. The layout isn't a widget, so the search passes it by.
    for (QWidget* child : m_choices->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    if (choices.isEmpty()) {
        m_choices->hide();
        return;
    }
    auto* box = static_cast<QVBoxLayout*>(m_choices->layout());
    box->setSpacing(dpi(8));
    auto* note = new AuthNote(
        QStringLiteral("رقمك يعمل في أكثر من صيدلية. اختر الصيدلية التي تريد الدخول إليها:"),
        Tone::accent, nullptr, m_choices);
    note->setObjectName(QStringLiteral("signInChoicesNote"));
    box->addWidget(note);
    for (const SignInChoice& choice : choices) {
        const QString name =
            choice.pharmacyName.isEmpty() ? QStringLiteral("صيدلية") : choice.pharmacyName;
        // Copied into the tap by value, since the tap outlives `choices`. The email is what tells
        // the form which of the accounts to sign in to.
        const QString email = choice.email;
        std::function<void()> tap;
        if (!busy) {
            tap = [this, email] { runUnawaited(m_form->submit(email)); };
        }
        box->addWidget(new PharmacyChoiceTile(name, tap, m_choices));
    }
    m_choices->show();
}

// A change of staff reaches the note as well. After an `offline` failure with staff present the
// note has a PIN button; if the staff list then becomes empty, `inlineButton` turns false, the
// comparison below fails and the note is rebuilt without it.
void SignInScreen::renderFailure() {
    const SignInFormState& s = m_form->state();
    const bool staff = !pinStaff().isEmpty();
    const QString text = s.lastResult ? signin::signInFailureText(*s.lastResult, staff) : QString();
    const bool inlineButton = s.failure() == AuthFailure::offline && staff;
    const bool busy = m_form->isBusy();
    if (text == m_shownFailure && inlineButton == m_failureInline && busy == m_failureBusy) {
        return;
    }
    m_shownFailure = text;
    m_failureInline = inlineButton;
    m_failureBusy = busy;
    // Deleted later for the same reason as the tiles: the PIN button in the old note may be the
    // one whose tap led here.
    for (QWidget* child : m_failure->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    if (text.isEmpty()) {
        m_failure->hide();
        return;
    }
    // Stays null unless the PIN button is wanted; the note is then made without an action.
    AuthInlineButton* action = nullptr;
    if (inlineButton) {
        std::function<void()> tap;
        if (!busy) {
            tap = [this] { returnToPin(); };
        }
        action = new AuthInlineButton(QStringLiteral("الدخول برمز PIN"), tap, PosIcon::lock);
        action->setObjectName(QStringLiteral("signInOfflinePin"));
    }
    auto* note = new AuthNote(text, Tone::accent, action, m_failure);
    note->setObjectName(QStringLiteral("signInFailure"));
    m_failure->layout()->addWidget(note);
    m_failure->show();
}

// The check is needed here because Enter in a field doesn't go through the button and so isn't
// held back by its state. Pharmacy tiles don't pass here; they call the form with their email.
void SignInScreen::submit() {
    if (!m_form->canSubmit()) {
        return;
    }
    runUnawaited(m_form->submit());
}

// Repeats the busy check although the link is made inert, so a running sign-in isn't left behind
// by a tap that still gets through. Only the ids are handed on, in list order.
void SignInScreen::returnToPin() {
    if (m_form->isBusy()) {
        return;
    }
    QStringList ids;
    for (const StaffMember& member : pinStaff()) {
        ids.append(member.id);
    }
    session_commands::returnToPin(m_container, ids);
}

// Callable from outside, so it checks for itself. `m_signUp` is set while a page is open, which
// rules out a second page on the stack.
void SignInScreen::openSignUp() {
    if (m_form->isBusy() || m_signUp) {
        return;
    }
    m_signUp = new SignUpScreen(m_container, this);
    m_stack->addWidget(m_signUp);
    m_stack->setCurrentWidget(m_signUp);
    // The card becomes current before the page leaves the stack. removeWidget() doesn't delete,
    // and the page is still emitting this signal, so its deletion is deferred.
    connect(m_signUp, &SignUpScreen::closed, this, [this] {
        QWidget* page = m_signUp;
        m_stack->setCurrentWidget(m_scaffold);
        if (page) {
            m_stack->removeWidget(page);
            page->deleteLater();
        }
        // Cleared at once: the QPointer would become null only when the deferred deletion runs,
        // and until then openSignUp() would refuse to open a new page.
        m_signUp = nullptr;
        m_phone->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace velora
