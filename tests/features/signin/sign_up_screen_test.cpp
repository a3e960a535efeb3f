// Sign-up against the backend stand-in: the layout switch at 980 × 600 that
// keeps what is being typed, the live invitation lookup that never shows an
// answer to an older code, and the account made with and without a code.

#include "features/signin/presentation/sign_up_screen.h"
#include "domain/staff/phone_number.h"
#include "features/signin/application/sign_up_form.h"
#include "features/signin/application/signin_texts.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_preview_row.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/text/text_block.h"
#include "signin_fixture.h"

namespace velora {
namespace {

using testing::await;
using testing::SigninFixture;

const QString kLookup = QStringLiteral("fn_invitation_for_claim_code");
// Shown in both the help line and the side preview while a lookup runs.
const QString kChecking = QStringLiteral("جارٍ التحقّق من الرمز…");

// Helpers for filling the form by key and reading its notes. Tests share m_closed, which is set by
// the signal and never reset, so it tells only whether a page has closed during the test.
class SignUpScreenTest : public SigninFixture {
protected:
    SignUpScreen* open(QSize size = {1366, 768}, int percent = 100) {
        m_screen = show(new SignUpScreen(*m_container), size, percent);
        // The screen is also the context object, so the connection ends with the screen. When a
        // test opens several in turn, an older one leaves no handler behind.
        QObject::connect(m_screen, &SignUpScreen::closed, m_screen, [this] { m_closed = true; });
        return m_screen;
    }

    // An owner of "صيدلية النور" invites a pharmacist; answers the claim code.
    QString invite() {
        // The owner's phone differs from the invited one, so the invited person can still make an
        // account with their own number.
        const QString owner = QStringLiteral("07709876543");
        await(m_client->signUp(*PhoneNumber::toLoginEmail(owner), kPassword));
        const nlohmann::ordered_json params = {
            {"p_name", "صيدلية النور"}, {"p_owner_name", "أمل"},       {"p_license_no", nullptr},
            {"p_city", nullptr},        {"p_day_start_time", "06:00"}, {"p_cash_rounding", 250}};
        nlohmann::ordered_json made =
            await(m_client->call(QStringLiteral("fn_create_pharmacy"), params));
        // The call may answer with a row or with an array holding it; both are reduced to the
        // object that carries pharmacy_id.
        if (made.is_array()) {
            made = made.at(0);
        }
        // The session is renewed between the two steps, so the invitation is inserted with a
        // session issued after the pharmacy existed.
        await(m_client->refreshSession());
        // The last argument names the column wanted back. The claim code comes from the backend
        // and is not made up here.
        nlohmann::ordered_json row =
            await(m_client->insert(QStringLiteral("staff_invites"),
                                   {{"pharmacy_id", made["pharmacy_id"]},
                                    {"invited_by", m_client->userId()->toStdString()},
                                    {"phone", "+9647701234567"},
                                    {"full_name", "سارة أحمد"},
                                    {"role", "pharmacist"}},
                                   QStringLiteral("claim_code")));
        if (row.is_array()) {
            row = row.at(0);
        }
        // Leaves the client without a user, so a userId seen later can only come from the sign-up
        // under test. The code is still readable afterwards, since row is a local copy.
        await(m_client->signOut());
        return QString::fromStdString(row["claim_code"].get<std::string>());
    }

    // The note an optional note slot shows now, or nothing.
    QString noteIn(const char* slot) {
        auto* holder = find<QWidget>(slot);
        // A missing or hidden slot counts as empty, the same as a slot without a visible note.
        if (!holder || !holder->isVisibleTo(m_window.get())) {
            return {};
        }
        // Only direct children are searched, so a note nested deeper in the slot is not taken for
        // the slot's own. Visibility is judged against the slot, which was itself checked above.
        for (auto* note : holder->findChildren<AuthNote*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (note->isVisibleTo(holder)) {
                return note->text();
            }
        }
        return {};
    }
    QString helpLine() { return find<TextBlock>("signUpCodeHelp")->text(); }
    QString previewLine() {
        // The label is dereferenced without a check, so it has to exist even when hidden. Hidden,
        // it answers an empty string.
        auto* line = find<TextBlock>("signUpPreviewLine");
        return line->isVisibleTo(m_window.get()) ? line->text() : QString();
    }
    bool previewNamesTheInvitation() { return shown("signUpPreviewPharmacy"); }
    AuthButton* button() { return find<AuthButton>("signUpButton"); }
    bool busy() { return std::holds_alternative<ActionBusy>(actions().state()); }

    // Types into fields expected to be empty, since the keys add to what is there. The focus ends
    // on the confirmation, and a following Return is pressed from that field.
    void fill(const QString& phone, const QString& password, const QString& confirmation) {
        for (const auto& [field, text] :
             {std::pair{"signUpPhone", phone}, std::pair{"signUpPassword", password},
              std::pair{"signUpConfirmation", confirmation}}) {
            focusOn(editOf(field));
            type(text);
        }
    }
    void typeCode(const QString& code) {
        // Also adds to what the field holds; a test that wants a fresh code must clear the field
        // first.
        focusOn(editOf("signUpCode"));
        type(code);
    }

    SignUpScreen* m_screen = nullptr;
    bool m_closed = false;
};

// Across the switch the same fields move between the layouts: the text, the
// caret and the focus stay where the person left them.
TEST_F(SignUpScreenTest, TheLayoutSwitchKeepsTextCaretAndFocus) {
    open();
    ASSERT_TRUE(m_screen->scaffold()->showsTwoPanes());
    EXPECT_EQ(QApplication::focusWidget(), editOf("signUpPhone"));
    type(QStringLiteral("0770 123"));
    focusOn(editOf("signUpPassword"));
    type(QStringLiteral("secret-12"));
    // "secret-12" has nine characters, so three steps back from the end put the caret at 6,
    // between "secret" and "-12". A caret in the middle would reveal a switch that resets it to
    // either end.
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Left);
    }
    // The pointer is kept through all resizes below. Comparing it with the focus widget shows that
    // the very same field is moved, not a new one filled with the old text.
    QLineEdit* password = editOf("signUpPassword");
    ASSERT_EQ(password->cursorPosition(), 6);

    struct Row {
        QSize size;
        bool twoPanes;
    };
    // Both limits are inclusive and both are needed: 979 × 600 fails on width and 980 × 599 on
    // height. The size 980 × 600 is reached from a smaller window twice, once from the narrow
    // phone layout.
    for (const Row& row : std::vector<Row>{{{979, 600}, false},
                                           {{980, 600}, true},
                                           {{980, 599}, false},
                                           {{1366, 768}, true},
                                           {{390, 844}, false},
                                           {{980, 600}, true}}) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(row.size.width()).arg(row.size.height()).toStdString());
        resizeWindow(row.size);
        EXPECT_EQ(m_screen->scaffold()->showsTwoPanes(), row.twoPanes);
        EXPECT_EQ(QApplication::focusWidget(), password);
        EXPECT_EQ(password->text(), QStringLiteral("secret-12"));
        EXPECT_EQ(password->cursorPosition(), 6);
        EXPECT_EQ(editOf("signUpPhone")->text(), QStringLiteral("0770 123"));

        // Side by side (the password at the start, on the right) in two panes,
        // one above the other in the card; 48 high in two panes.
        const QRect pass = find<AuthField>("signUpPassword")->geometry();
        const QRect confirm = find<AuthField>("signUpConfirmation")->geometry();
        if (row.twoPanes) {
            EXPECT_EQ(pass.top(), confirm.top());
            // With a right-to-left layout the first field is the right one, so the password's left
            // edge lies beyond the confirmation's right edge.
            EXPECT_GT(pass.left(), confirm.right());
            EXPECT_EQ(find<AuthField>("signUpPassword")->boxHeight(), 48);
            EXPECT_EQ(find<AuthField>("signUpCode")->boxHeight(), 48);
        } else {
            EXPECT_GT(confirm.top(), pass.bottom());
            EXPECT_NE(find<AuthField>("signUpPassword")->boxHeight(), 48);
        }
        EXPECT_EQ(shown("signUpPreview"), row.twoPanes);
    }

    // Typing goes on at the caret.
    type(QStringLiteral("x"));
    EXPECT_EQ(password->text(), QStringLiteral("secretx-12"));
}

TEST_F(SignUpScreenTest, TheCodeIsLookedUpAsItIsTypedAndAnOlderAnswerNeverShows) {
    // The invitation is made before the screen opens, because it signs the shared client in as the
    // owner and out again.
    const QString code = invite();
    open();
    fill(kPhone, kPassword, kPassword);
    EXPECT_TRUE(button()->isActiveButton()) << "a blank code is settled";
    EXPECT_EQ(previewLine(), QStringLiteral("بلا دعوة — تُنشئ صيدليتك في الخطوة التالية"));

    // Typed in lower case it shows in capitals; seven characters keep the
    // button off.
    typeCode(code.left(7).toLower());
    EXPECT_EQ(editOf("signUpCode")->text(), code.left(7));
    EXPECT_FALSE(button()->isActiveButton());
    EXPECT_EQ(previewLine(), QStringLiteral("أكمل رمز الدعوة لترى الصيدلية"));

    // The eighth character starts a lookup; deleting it while the lookup runs
    // drops that lookup's answer.
    m_standin->delayNext(kLookup.toStdString(), 300);
    type(code.right(1));
    EXPECT_TRUE(m_screen->form().state().checking);
    EXPECT_EQ(helpLine(), kChecking);
    EXPECT_EQ(previewLine(), kChecking);
    EXPECT_FALSE(button()->isActiveButton());
    key(Qt::Key_Backspace);
    EXPECT_FALSE(m_screen->form().state().checking);
    EXPECT_NE(helpLine(), kChecking);
    // The condition is expected never to come true, so a passing run waits the full 1500 ms. That
    // is five times the delay, long enough for the late answer to arrive and be ignored.
    EXPECT_FALSE(testing::waitUntil([&] { return previewNamesTheInvitation(); }, 1500))
        << "the answer to the older code was taken";
    EXPECT_FALSE(m_screen->form().state().preview);
    EXPECT_EQ(previewLine(), QStringLiteral("أكمل رمز الدعوة لترى الصيدلية"));

    // Typed again, the code is answered; a ninth character is refused.
    type(code.right(1).toLower());
    until([&] { return previewNamesTheInvitation(); });
    // Counted once the answer is in, so any request added by the refused ninth character would
    // show as a difference.
    const int asked = m_standin->requestCount(kLookup.toStdString());
    type(QStringLiteral("Z"));
    EXPECT_EQ(editOf("signUpCode")->text(), code);
    // The refused key is no edit of the code: nothing is looked up again.
    EXPECT_FALSE(m_screen->form().state().checking);
    EXPECT_TRUE(m_screen->form().state().preview);
    EXPECT_EQ(m_standin->requestCount(kLookup.toStdString()), asked);
    EXPECT_EQ(find<AuthPreviewRow>("signUpPreviewPharmacy")->shownValue(),
              QStringLiteral("صيدلية النور"));
    EXPECT_EQ(find<AuthPreviewRow>("signUpPreviewName")->shownValue(), QStringLiteral("سارة أحمد"));
    EXPECT_EQ(find<AuthPreviewRow>("signUpPreviewRole")->shownValue(), QStringLiteral("صيدلاني"));
    EXPECT_EQ(find<AuthPreviewRow>("signUpPreviewLogin")->shownValue(),
              QStringLiteral("+9647701234567"));
    // With two panes the preview already names the pharmacy, and the note in the form stays away
    // so that it is not said twice.
    EXPECT_TRUE(noteIn("signUpJoinSlot").isEmpty()) << "the side preview shows the invitation";
    EXPECT_TRUE(button()->isActiveButton());
    snapshot(QStringLiteral("sign-up-invitation-1366x768"));

    // One card has no side preview: the note says whom the person joins.
    resizeWindow({979, 700});
    EXPECT_EQ(noteIn("signUpJoinSlot"),
              QStringLiteral("ستنضم إلى صيدلية النور باسم سارة أحمد — صيدلاني."));
    snapshot(QStringLiteral("sign-up-invitation-979x700"));

    // The account is made for the invitation, and the code kept for the
    // claim that follows.
    key(Qt::Key_Return);
    until([&] { return m_closed; });
    // Signing up does not use up the code: it is stored under pending_claim_code on the device.
    EXPECT_EQ(stateOf(QStringLiteral("pending_claim_code")), code);
    EXPECT_TRUE(m_client->userId());
}

TEST_F(SignUpScreenTest, CodeFailuresWordForWord) {
    open({390, 844});
    struct Row {
        const char* code;
        std::function<void()> fault;
        const char* text;
    };
    // Four ways to fail, three texts. A code that cannot exist and one nobody was invited with
    // read the same, a dropped connection is named as such, and an unexpected refusal gets the
    // general text. An empty function means that no fault is arranged.
    const std::vector<Row> rows = {
        // O is not in the code alphabet: refused without asking the backend.
        {"ABCDEFGO", {}, "هذا الرمز غير صالح أو انتهت صلاحيته. اطلب من صاحب الصيدلية رمزاً جديداً."},
        // Nobody was invited with it.
        {"ABCDEFGH", {}, "هذا الرمز غير صالح أو انتهت صلاحيته. اطلب من صاحب الصيدلية رمزاً جديداً."},
        {"ABCDEFGJ", [this] { m_standin->dropNext(kLookup.toStdString()); },
         "لا يوجد اتصال بالإنترنت. التحقّق من الرمز يحتاج اتصالاً."},
        {"ABCDEFGK", [this] { m_standin->refuseNext(kLookup.toStdString(), "P0001", "odd"); },
         "تعذّر التحقّق من الرمز. أعد المحاولة."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Clearing the field also removes the failure of the row before. Without that the wait
        // below could end at once on the old note.
        editOf("signUpCode")->clear();
        pump();
        const int asked = m_standin->requestCount(kLookup.toStdString());
        if (row.fault) {
            // Armed after the clearing and just before the typing, so the fault meets the lookup
            // of this row's code.
            row.fault();
        }
        typeCode(QString::fromLatin1(row.code));
        until([&] { return !noteIn("signUpCodeFailureSlot").isEmpty(); });
        EXPECT_EQ(noteIn("signUpCodeFailureSlot"), QString::fromUtf8(row.text));
        EXPECT_TRUE(find<AuthField>("signUpCode")->isError());
        EXPECT_FALSE(button()->isActiveButton());
        // Only the row with the O is checked for silence: its code has the full eight characters,
        // yet the count must not rise.
        if (QString::fromLatin1(row.code).contains(QLatin1Char('O'))) {
            EXPECT_EQ(m_standin->requestCount(kLookup.toStdString()), asked);
        }
    }
    snapshot(QStringLiteral("sign-up-code-failure-390x844"));
    // Any edit forgets the failure.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(noteIn("signUpCodeFailureSlot").isEmpty());
    EXPECT_FALSE(find<AuthField>("signUpCode")->isError());

    // An empty role is labelled like a cashier, so the label is never blank for it.
    for (const auto& [role, label] :
         std::vector<std::pair<const char*, const char*>>{{"owner", "مدير النظام"},
                                                          {"manager", "مدير"},
                                                          {"pharmacist", "صيدلاني"},
                                                          {"cashier", "كاشير"},
                                                          {"", "كاشير"}}) {
        EXPECT_EQ(signin::roleLabel(QString::fromLatin1(role)), QString::fromUtf8(label));
    }
}

TEST_F(SignUpScreenTest, AMismatchSendsNothingAndAFailureKeepsEveryText) {
    account();
    await(m_client->signOut());
    open({979, 700});
    fill(kPhone, kPassword, QStringLiteral("other-secret"));
    key(Qt::Key_Return);
    // Checked right after the key without waiting: the mismatch is found in the form, before any
    // action begins.
    EXPECT_FALSE(busy());
    EXPECT_EQ(noteIn("signUpMismatchSlot"), QStringLiteral("كلمتا المرور غير متطابقتين."));
    EXPECT_TRUE(find<AuthField>("signUpConfirmation")->isError());
    EXPECT_FALSE(m_client->userId());
    snapshot(QStringLiteral("sign-up-mismatch-979x700"));

    // The same confirmation: the phone already has an account.
    editOf("signUpConfirmation")->setText(kPassword);
    pump();
    EXPECT_FALSE(noteIn("signUpMismatchSlot").isEmpty()) << "the note stays until the submit";
    button()->activate();
    // Waits for the failure slot and not for idleness alone, which would also hold before the
    // submit has begun.
    until([&] { return !busy() && !noteIn("signUpFailureSlot").isEmpty(); });
    EXPECT_EQ(noteIn("signUpFailureSlot"),
              QStringLiteral("هذا الرقم له حساب بالفعل. ارجع وسجّل الدخول بكلمة المرور."));
    EXPECT_TRUE(noteIn("signUpMismatchSlot").isEmpty());
    // The error mark moves to the field at fault now: the phone is marked and the confirmation,
    // marked before, is released.
    EXPECT_TRUE(find<AuthField>("signUpPhone")->isError());
    EXPECT_FALSE(find<AuthField>("signUpConfirmation")->isError());
    EXPECT_EQ(editOf("signUpPhone")->text(), kPhone);
    EXPECT_EQ(editOf("signUpPassword")->text(), kPassword);
    EXPECT_EQ(editOf("signUpConfirmation")->text(), kPassword);
    EXPECT_FALSE(m_closed);
    snapshot(QStringLiteral("sign-up-phone-taken-979x700"));
}

TEST_F(SignUpScreenTest, WithoutACodeTheAccountIsMadeForANewPharmacy) {
    // Exactly the smallest size with two panes, so the filled form and the preview are also
    // pictured where room is scarcest.
    open({980, 600});
    EXPECT_TRUE(m_screen->scaffold()->showsTwoPanes());
    fill(QStringLiteral("٠٧٧٠ ١٢٣ ٤٥٦٧"), kPassword, kPassword);
    // Only the digits are rewritten; the spaces stay in the field as typed and disappear only in
    // the login shown by the preview.
    EXPECT_EQ(editOf("signUpPhone")->text(), QStringLiteral("0770 123 4567"));
    EXPECT_EQ(find<AuthPreviewRow>("signUpPreviewLogin")->shownValue(),
              QStringLiteral("+9647701234567"));
    snapshot(QStringLiteral("sign-up-filled-980x600"));
    key(Qt::Key_Return);
    until([&] { return m_closed; });
    // Without an invitation there must be no code left to claim, in contrast to the invited
    // sign-up, which stores one.
    EXPECT_FALSE(stateOf(QStringLiteral("pending_claim_code")));
    EXPECT_TRUE(m_client->userId());
}

// Every size the screen meets, at both scales.
TEST_F(SignUpScreenTest, EverySize) {
    struct Row {
        QSize size;
        int percent;
        const char* name;
        bool twoPanes;
    };
    // The scale counts against the limit as well: 1366 × 768 at 125 % corresponds to about 1093 ×
    // 614, still over 980 × 600, and keeps two panes.
    for (const Row& row : std::vector<Row>{{{1366, 768}, 100, "sign-up-1366x768", true},
                                           {{980, 600}, 100, "sign-up-980x600", true},
                                           {{979, 600}, 100, "sign-up-979x600", false},
                                           {{390, 844}, 100, "sign-up-390x844", false},
                                           {{1366, 768}, 125, "sign-up-1366x768-125", true},
                                           {{390, 844}, 125, "sign-up-390x844-125", false}}) {
        SCOPED_TRACE(row.name);
        open(row.size, row.percent);
        EXPECT_EQ(m_screen->scaffold()->showsTwoPanes(), row.twoPanes);
        // A fresh screen starts in the phone field in either layout, so the person can type
        // without a click.
        EXPECT_EQ(QApplication::focusWidget(), editOf("signUpPhone"));
        snapshot(QString::fromLatin1(row.name));
    }
}

}  // namespace
}  // namespace velora
