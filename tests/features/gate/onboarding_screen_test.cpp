// The onboarding screen: the claim road, the create form's checks and
// preview, and the texts of its failures.

#include "gate_fixture.h"

#include "domain/common/bidi_text.h"
#include "features/onboarding/application/onboarding_texts.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_preview_row.h"
#include "kit/text/text_block.h"
#include "support/focus_walk.h"
#include "support/print_to.h"

namespace velora::testing {
namespace {

using onboarding::Stage;

class OnboardingScreenTest : public GateFixture {
protected:
    OnboardingScreen* open(QSize size = {1366, 768}) {
        return show(new OnboardingScreen(*m_container), size);
    }
    QString previewOf(const char* row) { return find<AuthPreviewRow>(row)->shownValue(); }
};

TEST_F(OnboardingScreenTest, AFirstClaimWithoutAKeptCodeAsksForTheCode) {
    account();
    // Signed in on the client itself and not through the sign-in screens, so no invitation code
    // was entered on the way.
    await(m_client->signInWithPassword(*PhoneNumber::toLoginEmail(kPhone), kPassword));
    OnboardingScreen* screen = open();
    EXPECT_FALSE(shown("onboardingCode"));
    // A claim without the code field comes first. Its refusal is what brings the field out, so the
    // message asks for a code instead of calling one wrong.
    find<AuthButton>("onboardingClaim")->activate();
    until([&] { return screen->claimMessage().has_value(); });
    EXPECT_EQ(*screen->claimMessage(),
              QStringLiteral("اكتب رمز الدعوة المكوّن من ٨ أحرف الذي أعطاك إياه المالك."));
    EXPECT_TRUE(shown("onboardingCode"));

    // Seven characters: the button is off and Enter does nothing.
    focusOn(editOf("onboardingCode"));
    // Typed in lower case and read back in upper case: the field converts the letters itself. The
    // eighth character further down completes the code and turns the button on.
    type(QStringLiteral("h4k7m2q"));
    EXPECT_EQ(editOf("onboardingCode")->text(), QStringLiteral("H4K7M2Q"));
    EXPECT_FALSE(find<AuthButton>("onboardingClaim")->isActiveButton());
    key(Qt::Key_Return);
    EXPECT_EQ(*screen->claimMessage(),
              QStringLiteral("اكتب رمز الدعوة المكوّن من ٨ أحرف الذي أعطاك إياه المالك."));
    type(QStringLiteral("x"));
    EXPECT_TRUE(find<AuthButton>("onboardingClaim")->isActiveButton());
    gateSnapshot(QStringLiteral("onboarding-claim-code-desktop"));
}

// A code claimed from this device does not make every later refusal a
// success: a wrong code after it is told as one.
TEST_F(OnboardingScreenTest, AWrongCodeAfterARealClaimIsABadCode) {
    const QString staffPhone = QStringLiteral("07705556664");
    const QString code = invitationFor(staffPhone);
    // The account takes the phone number the invitation was made for; a code for another number is
    // refused in the same words as a wrong one.
    account(staffPhone);
    OnboardingScreen* screen = open();
    find<AuthButton>("onboardingClaim")->activate();
    until([&] { return screen->claimMessage().has_value(); });
    ASSERT_TRUE(shown("onboardingCode"));

    editOf("onboardingCode")->setText(code);
    pump();
    find<AuthButton>("onboardingClaim")->activate();
    // Waits on the action and not on the message, since a claim that succeeds leaves no message to
    // wait for.
    until([&] { return std::holds_alternative<ActionDone>(actions().state()); });
    EXPECT_FALSE(screen->claimMessage()) << "the real code was claimed";

    // Eight characters, so the length check lets it through and the refusal is the claim's own.
    editOf("onboardingCode")->setText(QStringLiteral("ZZZZZZZZ"));
    pump();
    find<AuthButton>("onboardingClaim")->activate();
    until([&] { return screen->claimMessage().has_value(); });
    EXPECT_EQ(*screen->claimMessage(),
              QStringLiteral("الرمز غير صحيح أو انتهت الدعوة، أو أنها لرقم هاتف آخر. تأكّد "
                             "من الرمز، أو اطلب من المالك دعوة جديدة."));
    EXPECT_TRUE(std::holds_alternative<ActionFailed>(actions().state()));
    gateSnapshot(QStringLiteral("onboarding-claim-wrong-code-desktop"));
}

// Created on the backend, but the session cannot be refreshed: the screen
// says it waits for the connection and keeps a way back.
TEST_F(OnboardingScreenTest, ACreationWaitingForTheConnectionSaysSoAndCanStepBack) {
    account();
    // Ten drops are queued so that repeated refreshes fail too; a single one would let the next
    // attempt through, and the waiting text could be gone before it is seen.
    for (int i = 0; i < 10; ++i) {
        m_standin->dropNext("token:refresh_token");
    }
    OnboardingScreen* screen = open();
    find<HoverButton>("onboardingCreateTile")->activate();
    editOf("onboardingName")->setText(QStringLiteral("صيدلية الشفاء"));
    editOf("onboardingOwner")->setText(QStringLiteral("أمل"));
    // Licence and city stay empty and the day's start keeps its starting value. That is enough to
    // create, whereas an emptied day's start would turn the button off.
    pump();
    find<AuthButton>("onboardingCreateButton")->activate();
    until([&] { return shown("onboardingCreateWaiting"); });
    EXPECT_EQ(find<AuthNote>("onboardingCreateWaiting")->text(), onboarding::waitingText());
    EXPECT_TRUE(find<AuthButton>("onboardingCreateButton")->isBusy());
    gateSnapshot(QStringLiteral("onboarding-create-waiting-desktop"));
    resizeWindow({390, 844});
    gateSnapshot(QStringLiteral("onboarding-create-waiting-phone"));

    // Stopping ends the action as idle and not as failed, and the screen returns to the choice
    // with neither waiting line left.
    find<HoverButton>("onboardingCreateWaitingStop")->activate();
    until([&] { return std::holds_alternative<ActionIdle>(actions().state()); });
    EXPECT_EQ(screen->mode(), OnboardingScreen::Mode::choose);
    EXPECT_FALSE(shown("onboardingCreateWaiting"));
    EXPECT_FALSE(shown("onboardingWaiting"));
}

// Tab and Shift+Tab on the first card and on the create form stop only on
// controls a person sees, each with its focus drawn.
TEST_F(OnboardingScreenTest, EveryTabStopIsSeen) {
    OnboardingScreen* screen = open();
    for (const bool create : {false, true}) {
        if (create) {
            find<HoverButton>("onboardingCreateTile")->activate();
            ASSERT_EQ(screen->mode(), OnboardingScreen::Mode::create);
        }
        for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            const auto stops = walkTabChain(m_window.get(), 80, modifiers);
            // The lower bound gives the next check its worth: a walk that stopped nowhere would
            // have no hidden stops either. The form is asked for five stops, as many as the text
            // fields listed in the next test.
            EXPECT_GE(stops.size(), create ? 5u : 2u);
            // The hidden stops come back as text, so a failure prints them and an empty string
            // means there are none.
            EXPECT_EQ(hiddenFocusStops(stops), QString())
                << (create ? "create" : "choose") << (modifiers ? " backwards" : " forwards");
        }
    }
}

// The create form starts at its first field and its Tab runs in reading
// order, in one column and side by side: right to left along a row, then
// down to the next.
TEST_F(OnboardingScreenTest, TheCreateFormIsReadFromItsFirstField) {
    for (const QSize size : {QSize(1366, 768), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        OnboardingScreen* screen = open(size);
        find<HoverButton>("onboardingCreateTile")->activate();
        ASSERT_EQ(screen->mode(), OnboardingScreen::Mode::create);
        pump();
        ASSERT_TRUE(editOf("onboardingName")->hasFocus());
        const auto place = [&](const char* name) {
            // Mapped to the window, because the fields may have different parents and their own
            // positions could then not be compared.
            QWidget* w = editOf(name);
            return QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size());
        };
        const char* order[] = {"onboardingName", "onboardingOwner", "onboardingLicence",
                               "onboardingCity", "onboardingDayStart"};
        for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
            const QRect a = place(order[i]);
            const QRect b = place(order[i + 1]);
            // Two fields share a row when their heights overlap. Tops and bottoms of 100 to 140
            // against 100 to 140 overlap, so the next field must lie wholly to the left; 100 to
            // 140 against 160 to 200 do not, so it must lie wholly below.
            const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
            EXPECT_TRUE(sameRow ? b.right() < a.left() : b.top() > a.bottom())
                << order[i] << " before " << order[i + 1];
        }
        // The day's start is read before the rounding beside it.
        const QRect day = place("onboardingDayStart");
        QWidget* rounding = find<QWidget>("onboardingRounding0");
        const QRect choice(rounding->mapTo(m_window.get(), QPoint(0, 0)), rounding->size());
        EXPECT_TRUE(choice.right() < day.left() || choice.top() > day.bottom());
    }
}

TEST_F(OnboardingScreenTest, TheDayStartIsCheckedAsItIsTyped) {
    OnboardingScreen* screen = open();
    find<HoverButton>("onboardingCreateTile")->activate();
    ASSERT_EQ(screen->mode(), OnboardingScreen::Mode::create);
    // Name and owner are filled in first, so that the day's start alone decides whether the form
    // may be sent.
    editOf("onboardingName")->setText(QStringLiteral("صيدلية الشفاء"));
    editOf("onboardingOwner")->setText(QStringLiteral("أمل"));
    struct Case {
        const char* typed;
        bool note;
        bool allowed;
        const char* preview;
    };
    // A time needs two digits for the hour and ends at 23:59, and spaces around it are dropped. An
    // empty field is a case of its own: it holds the button back like a wrong time but shows no
    // note and no error. Where there is no valid time the preview keeps its dash.
    const Case cases[] = {
        {"8:00", true, false, "—"},        {"24:00", true, false, "—"},
        {"23:59", false, true, "23:59"},   {"", false, false, "—"},
        {" 06:30 ", false, true, "06:30"},
    };
    for (const Case& c : cases) {
        editOf("onboardingDayStart")->setText(QString::fromUtf8(c.typed));
        pump();
        EXPECT_EQ(shown("onboardingTimeNote"), c.note) << c.typed;
        EXPECT_EQ(find<AuthField>("onboardingDayStart")->isError(), c.note) << c.typed;
        EXPECT_EQ(find<AuthButton>("onboardingCreateButton")->isAllowed(), c.allowed) << c.typed;
        EXPECT_EQ(previewOf("receiptDayStart"), QString::fromUtf8(c.preview)) << c.typed;
    }
}

TEST_F(OnboardingScreenTest, TheReceiptPreviewFollowsTheForm) {
    OnboardingScreen* screen = open();
    find<HoverButton>("onboardingCreateTile")->activate();
    EXPECT_EQ(screen->cashRounding(), 250);
    EXPECT_EQ(previewOf("receiptRounding"), QStringLiteral("يُقرَّب لأقرب 250 د.ع"));
    find<HoverButton>("onboardingRounding0")->activate();
    // Zero has a text of its own, as rounding to the nearest 0 would mean nothing.
    EXPECT_EQ(previewOf("receiptRounding"), QStringLiteral("بدون تقريب"));
    find<HoverButton>("onboardingRounding500")->activate();
    EXPECT_EQ(previewOf("receiptRounding"), QStringLiteral("يُقرَّب لأقرب 500 د.ع"));
    // No licence: no licence line.
    EXPECT_FALSE(shown("receiptLicence"));
    editOf("onboardingLicence")->setText(QStringLiteral("  ب-123 "));
    pump();
    EXPECT_TRUE(shown("receiptLicence"));
    // The spaces around the licence are gone. The number is isolated because it mixes an Arabic
    // letter with digits, and the line's right-to-left order could otherwise move its parts.
    EXPECT_EQ(find<TextBlock>("receiptLicence")->text(),
              QStringLiteral("إجازة رقم ") + isolate(QStringLiteral("ب-123")));
    // Until a name is typed the receipt shows the words for "pharmacy name" in its place.
    EXPECT_EQ(find<TextBlock>("receiptName")->text(), QStringLiteral("اسم الصيدلية"));
    editOf("onboardingName")->setText(QStringLiteral("صيدلية الشفاء"));
    pump();
    EXPECT_EQ(find<TextBlock>("receiptName")->text(), QStringLiteral("صيدلية الشفاء"));
    gateSnapshot(QStringLiteral("onboarding-create-desktop"));
    resizeWindow({390, 844});
    gateSnapshot(QStringLiteral("onboarding-create-phone"));
    // Back keeps what was typed.
    find<HoverButton>("onboardingBack")->activate();
    EXPECT_EQ(screen->mode(), OnboardingScreen::Mode::choose);
    find<HoverButton>("onboardingCreateTile")->activate();
    EXPECT_EQ(editOf("onboardingName")->text(), QStringLiteral("صيدلية الشفاء"));
}

TEST(OnboardingTexts, FailuresAndStages) {
    EXPECT_TRUE(onboarding::createFailureText(AuthResult::fail(AuthFailure::pharmacyExists))
                    .startsWith(QStringLiteral("هذا الحساب مرتبط بصيدلية بالفعل")));
    EXPECT_EQ(onboarding::createFailureText(AuthResult::fail(AuthFailure::offline)),
              QStringLiteral("لا يوجد اتصال بالإنترنت. إنشاء الصيدلية يحتاج اتصالاً."));
    // An unknown failure that carries a detail shows that detail word for word; without one, as in
    // the next check, the general sentence is used.
    EXPECT_EQ(
        onboarding::createFailureText(AuthResult::fail(AuthFailure::unknown, QStringLiteral("x"))),
        QStringLiteral("x"));
    EXPECT_EQ(onboarding::createFailureText(AuthResult::fail(AuthFailure::unknown)),
              QStringLiteral("تعذّر إنشاء الصيدلية."));
    const AuthResult bad = AuthResult::fail(AuthFailure::badCode);
    // The flag changes what a bad code means. With false it opens the code field, as on the first
    // claim; with true the field is not opened again and the message says the code is wrong.
    EXPECT_TRUE(onboarding::claimRevealsCode(bad, false));
    EXPECT_FALSE(onboarding::claimRevealsCode(bad, true));
    EXPECT_TRUE(onboarding::claimMessage(bad, true).startsWith(QStringLiteral("الرمز غير صحيح")));
    EXPECT_TRUE(onboarding::claimMessage(AuthResult::fail(AuthFailure::offline), true)
                    .startsWith(QStringLiteral("لا توجد دعوة سارية")));
    // Row 1 runs through steps 0 and 1 and is done at 2, when row 2 runs.
    EXPECT_EQ(onboarding::createStage(0, 1), Stage::running);
    EXPECT_EQ(onboarding::createStage(1, 1), Stage::waiting);
    EXPECT_EQ(onboarding::createStage(0, 2), Stage::done);
    EXPECT_EQ(onboarding::createStage(1, 2), Stage::running);
}

}  // namespace
}  // namespace velora::testing
