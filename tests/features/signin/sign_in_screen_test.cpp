// The password sign-in against the backend stand-in: failures word for
// word, the choice list of a phone with several accounts, the offline way
// back to PIN, and the sign-up page on top.

#include "features/signin/presentation/sign_in_screen.h"
#include "domain/staff/phone_number.h"
#include "features/signin/application/sign_in_form.h"
#include "features/signin/application/signin_texts.h"
#include "features/signin/presentation/sign_up_screen.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_canonical_phone.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_scaffold.h"
#include "signin_fixture.h"

namespace velora {
namespace {

using testing::await;
using testing::SigninFixture;

class SignInScreenTest : public SigninFixture {
protected:
    SignInScreen* open(bool noPin = false, QSize size = {1366, 768}, int percent = 100) {
        return show(new SignInScreen(*m_container, noPin), size, percent);
    }
    // Answers the failure only while its note is visible within the window, and an empty string
    // when it is absent or hidden. Tests can therefore use isEmpty() for "no failure shown".
    QString failureText() {
        auto* note = m_window->findChild<AuthNote*>(QStringLiteral("signInFailure"));
        return note && note->isVisibleTo(m_window.get()) ? note->text() : QString();
    }
    // Idle is also the state before a submit, so waits for a failure pair !busy() with a non-empty
    // failure text. Idle alone could end such a wait too early.
    bool busy() { return std::holds_alternative<ActionBusy>(actions().state()); }
    void typeInto(const char* field, const QString& text) {
        focusOn(editOf(field));
        type(text);
    }
    void clearField(const char* field) {
        // The field is focused first because the Backspace goes to the focused widget. Clearing by
        // key takes the same path as a person's edit, unlike setText().
        focusOn(editOf(field));
        editOf(field)->selectAll();
        key(Qt::Key_Backspace);
    }
    QList<HoverButton*> choiceTiles() {
        QList<HoverButton*> out;
        // findChildren also returns hidden buttons, so each tile is checked for visibility before
        // it counts as an offered choice.
        for (auto* b : m_window->findChildren<HoverButton*>(QStringLiteral("signInChoice"))) {
            if (b->isVisibleTo(m_window.get())) {
                out.append(b);
            }
        }
        return out;
    }
};

TEST_F(SignInScreenTest, AWrongPasswordIsRefusedThenTheRightOneSignsIn) {
    account();
    // The account has to exist on the backend while no session is left on this client; otherwise
    // the test would not begin signed out.
    await(m_client->signOut());
    open();
    // The phone field has the focus from the start.
    EXPECT_EQ(QApplication::focusWidget(), editOf("signInPhone"));
    auto* button = find<AuthButton>("signInButton");
    EXPECT_FALSE(button->isActiveButton());

    type(QStringLiteral("0770 123 4567"));
    EXPECT_TRUE(shown("authCanonicalPhone"));
    // The canonical line drops the spaces and the leading 0 and puts +964 in front: 0770 123 4567
    // becomes +9647701234567.
    EXPECT_EQ(find<AuthCanonicalPhone>("authCanonicalPhone")->shownPhone(),
              QStringLiteral("+9647701234567"));
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editOf("signInPassword"));
    type(QStringLiteral("wrong-one"));
    EXPECT_TRUE(button->isActiveButton());
    key(Qt::Key_Return);
    until([&] { return !busy() && !failureText().isEmpty(); });
    EXPECT_EQ(failureText(), QStringLiteral("رقم الهاتف أو كلمة المرور غير صحيحة."));
    // The refusal marks the password field alone and leaves its text in place, although the
    // message speaks of the phone or the password.
    EXPECT_TRUE(find<AuthField>("signInPassword")->isError());
    EXPECT_FALSE(find<AuthField>("signInPhone")->isError());
    EXPECT_EQ(editOf("signInPassword")->text(), QStringLiteral("wrong-one"));
    EXPECT_FALSE(isUnlocked());
    snapshot(QStringLiteral("sign-in-wrong-password-1366x768"));

    // Typing leaves the failure in place until the next submit.
    clearField("signInPassword");
    type(kPassword);
    EXPECT_FALSE(failureText().isEmpty());
    key(Qt::Key_Return);
    until([&] { return isUnlocked(); });
    EXPECT_TRUE(failureText().isEmpty());
}

TEST_F(SignInScreenTest, PhoneAndPasswordRulesAndTheBadPhoneNote) {
    open(false, {390, 844});
    auto* button = find<AuthButton>("signInButton");
    struct Row {
        QString phone;
        QString password;
        bool enabled;
    };
    // The button asks only for a phone that is not blank and a password that is not empty. Whether
    // the phone is a real number is left to the submit, which is why "12" enables it.
    const std::vector<Row> rows = {
        {QStringLiteral("   "), QStringLiteral("secret"), false},
        {QStringLiteral("0770"), QString(), false},
        // A password of blanks is a password: it is never trimmed.
        {QStringLiteral("12"), QStringLiteral("   "), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phone.toStdString());
        // setText replaces the whole content, so no row inherits text from the one before. The
        // last row stays in the fields and is what gets submitted after the loop.
        editOf("signInPhone")->setText(row.phone);
        editOf("signInPassword")->setText(row.password);
        pump();
        EXPECT_EQ(button->isActiveButton(), row.enabled);
    }
    // "12" does not normalise: no canonical line, and the submit says so.
    EXPECT_FALSE(shown("authCanonicalPhone"));
    focusOn(editOf("signInPhone"));
    // Key_Enter is the keypad key, while other tests press Key_Return; both have to submit, here
    // from the phone field.
    key(Qt::Key_Enter);
    until([&] { return !failureText().isEmpty(); });
    EXPECT_EQ(failureText(),
              QStringLiteral("رقم الهاتف غير صحيح. اكتبه كما تتصل به عادةً، مثل 07701234567."));
    EXPECT_TRUE(find<AuthField>("signInPhone")->isError());
    EXPECT_FALSE(find<AuthField>("signInPassword")->isError());
    snapshot(QStringLiteral("sign-in-bad-phone-390x844"));
}

TEST_F(SignInScreenTest, ArabicIndicDigitsArriveAsWesternInBothFields) {
    open();
    typeInto("signInPhone", QStringLiteral("٠٧٧٠١٢٣٤٥٦٧"));
    EXPECT_EQ(editOf("signInPhone")->text(), QStringLiteral("07701234567"));
    // Eleven digits give a caret at 11, the end of the text: rewriting the digits must not move
    // the caret away from where typing continues.
    EXPECT_EQ(editOf("signInPhone")->cursorPosition(), 11);
    // The digits come from two Unicode sets: ٣ and ٤ are Arabic-Indic, ۵ is the extended form used
    // for Persian. Both sets become Western digits while the letters stay as typed.
    typeInto("signInPassword", QStringLiteral("كلمة٣٤۵"));
    EXPECT_EQ(editOf("signInPassword")->text(), QStringLiteral("كلمة345"));
    EXPECT_EQ(editOf("signInPassword")->echoMode(), QLineEdit::Password);
}

TEST_F(SignInScreenTest, SeveralAccountsOfferAChoiceThatAnyEditRemoves) {
    // Both accounts belong to the same phone. The second gets a login address of its own through
    // the extra id given to toLoginEmail, so one phone and password can match two accounts.
    accountWithPharmacy(*PhoneNumber::toLoginEmail(kPhone), QStringLiteral("صيدلية النور"));
    accountWithPharmacy(
        *PhoneNumber::toLoginEmail(kPhone, QStringLiteral("0b9e6a1c-1111-4222-8333-444455556666")),
        QStringLiteral("صيدلية الشفاء"));
    open();
    typeInto("signInPhone", kPhone);
    typeInto("signInPassword", kPassword);
    key(Qt::Key_Return);
    until([&] { return choiceTiles().size() == 2; });
    EXPECT_TRUE(shown("signInChoicesNote"));
    // Several matches must not unlock anything by themselves; the person has to pick a pharmacy
    // first.
    EXPECT_FALSE(isUnlocked());
    EXPECT_TRUE(failureText().isEmpty());
    snapshot(QStringLiteral("sign-in-choices-1366x768"));

    // One character more removes the list; taking it back does not return it.
    type(QStringLiteral("x"));
    EXPECT_TRUE(choiceTiles().isEmpty());
    key(Qt::Key_Backspace);
    EXPECT_TRUE(choiceTiles().isEmpty());

    // The Backspace has restored the right password, so submitting again brings the two choices
    // back.
    key(Qt::Key_Return);
    until([&] { return choiceTiles().size() == 2; });
    // The tiles are reached by Tab and pressed with Space.
    HoverButton* second = choiceTiles().at(1);
    // The tile is looked up after the second submit, since the buttons of the first list may be
    // gone by now.
    focusOn(second);
    key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    until([&] { return isUnlocked(); });
    EXPECT_TRUE(choiceTiles().isEmpty());
}

TEST_F(SignInScreenTest, OfflineOffersThePinWhenStaffHaveOne) {
    seedStaff(3);
    open(false, {1000, 700});
    // The link appears some time after the screen opens, so it is awaited. That also makes sure
    // the PIN staff are known before the connection is cut.
    until([&] { return shown("signInPinLink"); });
    typeInto("signInPhone", kPhone);
    typeInto("signInPassword", kPassword);
    // Stopped after typing and before Return, so it is this submit that meets the missing
    // connection.
    m_standin->stop();
    key(Qt::Key_Return);
    until([&] { return !busy() && !failureText().isEmpty(); });
    EXPECT_EQ(failureText(),
              QStringLiteral("لا يوجد اتصال بالإنترنت. الدخول بكلمة المرور يحتاج اتصالاً."));
    // The ordinary link gives way to the offline button, so the way to the PIN is not offered
    // twice.
    EXPECT_FALSE(shown("signInPinLink"));
    ASSERT_TRUE(shown("signInOfflinePin"));
    snapshot(QStringLiteral("sign-in-offline-pin-1000x700"));
    find<HoverButton>("signInOfflinePin")->activate();
    // The first of the PIN staff by name (no one signed out here before).
    until([&] { return stateOf(QStringLiteral("profile_id")).has_value(); });
    EXPECT_EQ(stateOf(QStringLiteral("profile_id")), QStringLiteral("p00"));
}

TEST_F(SignInScreenTest, OfflineWithoutPinStaffSaysSoAndOffersNothing) {
    seedStaff(2);
    // With the no-PIN flag nobody counts as having a PIN here.
    open(true, {979, 700});
    auto* body = find<QWidget>("signInBody");
    // Item 0 of the body's layout is its first entry, so the note must stand above the fields and
    // not merely be present.
    EXPECT_EQ(body->layout()->itemAt(0)->widget()->objectName(), QStringLiteral("signInNoPinNote"));
    EXPECT_FALSE(shown("signInPinLink"));
    typeInto("signInPhone", kPhone);
    typeInto("signInPassword", kPassword);
    m_standin->stop();
    key(Qt::Key_Return);
    until([&] { return !busy() && !failureText().isEmpty(); });
    // The wording differs from the case with PIN staff: with no button to offer, the message
    // itself mentions a PIN on this device.
    EXPECT_EQ(failureText(),
              QStringLiteral("لا يوجد اتصال بالإنترنت. الدخول بكلمة المرور يحتاج اتصالاً؛ إذا كان "
                             "لديك رمز PIN على هذا الجهاز استخدمه بدلاً من ذلك."));
    EXPECT_FALSE(shown("signInOfflinePin"));
    EXPECT_FALSE(shown("signInPinLink"));
    snapshot(QStringLiteral("sign-in-no-pin-offline-979x700"));
}

TEST_F(SignInScreenTest, ThePinLinkCountsTheStaffWithAPin) {
    struct Row {
        int count;
        const char* phrase;
    };
    // The rows sit on the borders of Arabic counting: one and two have forms without a numeral, 3
    // to 10 take the plural, and from 11 the noun is singular again.
    for (const Row& row : std::vector<Row>{{1, "موظف واحد لديه رمز"},
                                           {2, "موظفان لديهما رمز"},
                                           {3, "3 موظفين لديهم رمز"},
                                           {10, "10 موظفين لديهم رمز"},
                                           {11, "11 موظفاً لديهم رمز"}}) {
        EXPECT_EQ(signin::pinStaffPhrase(row.count), QString::fromUtf8(row.phrase));
    }
    QList<StaffMember> staff = {
        {QStringLiteral("a"), QStringLiteral("أمل"), QStringLiteral("owner"), true},
        {QStringLiteral("b"), QStringLiteral("باسم"), QStringLiteral("cashier"), false}};
    // Only the first member's last value is true, so one remains. With the no-PIN flag set the
    // same list gives none.
    EXPECT_EQ(signin::pinStaffOf(staff, false).size(), 1);
    EXPECT_TRUE(signin::pinStaffOf(staff, true).isEmpty());

    seedStaff(4);
    open();
    until([&] { return shown("signInPinLink"); });
    snapshot(QStringLiteral("sign-in-pin-link-1366x768"));
    find<HoverButton>("signInPinLink")->activate();
    until([&] { return stateOf(QStringLiteral("profile_id")).has_value(); });
}

TEST_F(SignInScreenTest, TheBrandNamesThePharmacyOnlyOnADeviceOfSeveral) {
    seedPharmacy();
    auto* single = open();
    pump();
    EXPECT_EQ(single->scaffold()->brandTitle(), QStringLiteral("نظام الصيدلية"));
    // Nothing is seeded again, so the screen on the new container has to read the pharmacy's name
    // from the data already there. It is awaited because the title may change after the screen has
    // opened.
    makeContainer(true);
    auto* multi = open();
    until([&] { return multi->scaffold()->brandTitle() == QStringLiteral("صيدلية النور"); });
}

TEST_F(SignInScreenTest, SignUpOpensOnTopAndGoesWithTheScreen) {
    auto* screen = open();
    typeInto("signInPhone", QStringLiteral("0770"));
    find<HoverButton>("signInSignUpLink")->activate();
    pump();
    ASSERT_TRUE(screen->signUp());
    EXPECT_TRUE(screen->signUp()->isVisible());
    // The sign-in content is hidden, not destroyed, while the sign-up page is open. That is how
    // the half-typed 0770 is still there after going back.
    EXPECT_FALSE(screen->scaffold()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editOf("signUpPhone"));
    find<HoverButton>("signUpBack")->activate();
    until([&] { return !screen->signUp(); });
    EXPECT_TRUE(screen->scaffold()->isVisible());
    EXPECT_EQ(editOf("signInPhone")->text(), QStringLiteral("0770"));

    find<HoverButton>("signInSignUpLink")->activate();
    pump();
    // A QPointer turns null when its object is destroyed, so it can be read after the window is
    // gone. The plain screen pointer must not be used past the reset.
    QPointer<SignUpScreen> page = screen->signUp();
    m_window.reset();
    EXPECT_FALSE(page);
}

// Every size the screen meets, at both scales; the sign-in screen never
// shows two panes.
TEST_F(SignInScreenTest, OneCardAtEverySize) {
    struct Row {
        QSize size;
        int percent;
        const char* name;
        AuthScaffold::Tier tier;
    };
    // The tiers follow the height: 844 and 768 are regular, 700 compact, 600 tight. At 125 % the
    // rows agree with the size divided by 1.25: 768 gives about 614 and is tight, 844 gives about
    // 675 and is compact.
    for (const Row& row : std::vector<Row>{
             {{1366, 768}, 100, "sign-in-1366x768", AuthScaffold::Tier::regular},
             {{1000, 700}, 100, "sign-in-1000x700", AuthScaffold::Tier::compact},
             {{979, 700}, 100, "sign-in-979x700", AuthScaffold::Tier::compact},
             {{979, 600}, 100, "sign-in-979x600", AuthScaffold::Tier::tight},
             {{980, 600}, 100, "sign-in-980x600", AuthScaffold::Tier::tight},
             {{390, 844}, 100, "sign-in-390x844", AuthScaffold::Tier::regular},
             {{1366, 768}, 125, "sign-in-1366x768-125", AuthScaffold::Tier::tight},
             {{390, 844}, 125, "sign-in-390x844-125", AuthScaffold::Tier::compact},
         }) {
        SCOPED_TRACE(row.name);
        auto* screen = open(false, row.size, row.percent);
        EXPECT_FALSE(screen->scaffold()->showsTwoPanes());
        EXPECT_EQ(screen->scaffold()->currentTier(), row.tier);
        snapshot(QString::fromLatin1(row.name));
    }
}

}  // namespace
}  // namespace velora
