// The provisioning screen: the suggested code, its checks, the reclaim
// confirmation and the card for other roles.

#include "gate_fixture.h"

#include "features/provisioning/application/provision_rules.h"
#include "features/provisioning/presentation/provision_screen.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_preview_row.h"
#include "kit/text/text_block.h"

namespace velora::testing {
namespace {

TEST(ProvisionRules, SuggestionAndCodeProblems) {
    // The suggestion counts on from the codes in use: 1 for an empty list, 3 after POS1 and POS2.
    EXPECT_EQ(provisioning::suggestCode({}), QStringLiteral("POS1"));
    EXPECT_EQ(provisioning::suggestCode({QStringLiteral("POS1"), QStringLiteral("POS2")}),
              QStringLiteral("POS3"));
    QStringList all;
    // With 1 to 99 in use no number is left to suggest and the bare prefix comes back, still a
    // well-formed code of three letters.
    for (int n = 1; n <= 99; ++n) {
        all << QStringLiteral("POS%1").arg(n);
    }
    EXPECT_EQ(provisioning::suggestCode(all), QStringLiteral("POS"));

    const QString format = QStringLiteral("من ٢ إلى ٦ أحرف إنجليزية أو أرقام، مثل POS1.");
    // Held in upper case, while the cases type it in lower case: a match must not depend on the
    // case.
    const QStringList taken{QStringLiteral("POS1")};
    const QString retired = QStringLiteral(
        "اكتب الرمز POS1 في خانة التأكيد لتؤكّد أن الجهاز القديم لم يعد يُستخدم. جهازان يعملان "
        "بالرمز نفسه يُصدران أرقام فواتير مكرّرة.");
    struct Case {
        const char* typed;
        bool confirmed;
        const char* retiredTyped;
        std::optional<QString> problem;
    };
    // The checks run in an order. Blank input, spaces included, is asked for before its form is
    // judged; then one character is too short, seven are too many, and a hyphen is not allowed. A
    // code in use first needs the tick, so typing pos1 as the retired device's code does not help
    // without it. With the tick, that second entry must name the same code, and spaces and case
    // are ignored there.
    const Case cases[] = {
        {"", false, "", QStringLiteral("أدخل رمز الجهاز.")},
        {"   ", false, "", QStringLiteral("أدخل رمز الجهاز.")},
        {"P", false, "", format},
        {"POS1234", false, "", format},
        {"POS-1", false, "", format},
        {"pos2", false, "", std::nullopt},
        {"pos1", false, "pos1",
         QStringLiteral("الرمز POS1 مسجّل على جهاز في هذه الصيدلية. إن كان هذا هو الجهاز نفسه بعد "
                        "إعادة التثبيت، أكّد ذلك أدناه.")},
        // Confirmed, but the old device is not said to be out of use.
        {"pos1", true, "", retired},
        {"pos1", true, "POS2", retired},
        {"pos1", true, " pos1 ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(provisioning::codeProblem(QString::fromLatin1(c.typed), taken, c.confirmed,
                                            QString::fromLatin1(c.retiredTyped)),
                  c.problem)
            << c.typed << " / " << c.retiredTyped;
    }
    EXPECT_TRUE(provisioning::reclaimText(QStringLiteral("POS1"))
                    .contains(QStringLiteral("فسيُصدر الجهازان أرقام فواتير مكرّرة")));
    // The typed code is trimmed and set in upper case for the invoice number; without a code an
    // ellipsis holds its place.
    EXPECT_EQ(provisioning::previewNumber(QStringLiteral(" pos1 ")),
              QStringLiteral("INV-POS1-000001"));
    EXPECT_EQ(provisioning::previewNumber(QString()), QStringLiteral("INV-…-000001"));
    // The detail code_format is turned into the sentence used for a malformed code, so a failure
    // with it reads like the form's own check.
    EXPECT_EQ(provisioning::failureText(
                  AuthResult::fail(AuthFailure::unknown, QStringLiteral("code_format"))),
              format);
    EXPECT_TRUE(provisioning::failureText(AuthResult::fail(AuthFailure::notPermitted))
                    .startsWith(QStringLiteral("هذا الحساب لا يملك صلاحية")));
}

class ProvisionScreenTest : public GateFixture {
protected:
    // The codes are those already registered in the pharmacy. The suggestion and the check for a
    // code in use both depend on them.
    ProvisionScreen* open(const QString& role, QStringList codes, QSize size = {1366, 768}) {
        return show(
            new ProvisionScreen(*m_container, QStringLiteral("ph"), QStringLiteral("صيدلية النور"),
                                QStringLiteral("p00"), role, std::move(codes)),
            size);
    }
};

TEST_F(ProvisionScreenTest, ARegisteredCodeNeedsTheSameDeviceConfirmedEachTime) {
    ProvisionScreen* screen =
        open(QStringLiteral("owner"), {QStringLiteral("POS1"), QStringLiteral("POS2")});
    EXPECT_EQ(editOf("provisionCode")->text(), QStringLiteral("POS3"));
    EXPECT_TRUE(shown("provisionRegistered"));
    // The suggested POS3 is free, so there is nothing to take over yet.
    EXPECT_FALSE(shown("provisionReclaim"));

    editOf("provisionCode")->setText(QStringLiteral("pos1"));
    pump();
    EXPECT_EQ(find<TextBlock>("provisionPreviewNumber")->text(), QStringLiteral("INV-POS1-000001"));
    EXPECT_EQ(find<AuthPreviewRow>("provisionPreviewCode")->shownValue(), QStringLiteral("POS1"));
    EXPECT_TRUE(shown("provisionReclaim"));
    // The first press, without the tick, is turned down: it brings the message and marks the
    // field.
    find<AuthButton>("provisionButton")->activate();
    ASSERT_TRUE(screen->message());
    EXPECT_TRUE(screen->message()->startsWith(QStringLiteral("الرمز POS1 مسجّل")));
    EXPECT_TRUE(find<AuthField>("provisionCode")->isError());
    gateSnapshot(QStringLiteral("provision-taken-desktop"));

    find<HoverButton>("provisionReclaim")->activate();
    EXPECT_TRUE(screen->sameDeviceConfirmed());
    EXPECT_FALSE(screen->message()) << "confirming clears the message";
    EXPECT_TRUE(shown("provisionRetired"));
    EXPECT_EQ(find<TextBlock>("provisionRetiredPrompt")->text(),
              QStringLiteral("اكتب POS1 لتأكيد أن الجهاز القديم لم يعد يُستخدم"));
    EXPECT_TRUE(find<TextBlock>("provisionReclaimText")
                    ->text()
                    .contains(QStringLiteral("أوقف الجهاز القديم نهائياً")));
    // The tick alone does not take the code over.
    find<AuthButton>("provisionButton")->activate();
    ASSERT_TRUE(screen->message());
    EXPECT_TRUE(screen->message()->startsWith(QStringLiteral("اكتب الرمز POS1 في خانة التأكيد")));
    // Read from the device's stored state, so this holds for what was written and not just for
    // what is on screen.
    EXPECT_FALSE(stateOf(QStringLiteral("terminal_id"))) << "nothing was provisioned";
    gateSnapshot(QStringLiteral("provision-reclaim-desktop"));
    editOf("provisionRetired")->setText(QStringLiteral("pos1"));
    pump();
    EXPECT_FALSE(screen->message()) << "typing the code clears the message";
    // One letter changed and back: the confirmation is gone.
    editOf("provisionCode")->setText(QStringLiteral("pos"));
    // Set back with no pump in between: the text ends as it began, so it is the change itself that
    // must drop the tick.
    editOf("provisionCode")->setText(QStringLiteral("pos1"));
    pump();
    EXPECT_FALSE(screen->sameDeviceConfirmed());
    EXPECT_FALSE(shown("provisionRetired"));
    EXPECT_TRUE(editOf("provisionRetired")->text().isEmpty()) << "each take-over typed afresh";
    resizeWindow({390, 844});
    gateSnapshot(QStringLiteral("provision-taken-phone"));
}

TEST_F(ProvisionScreenTest, ACashierSeesOnlyTheCard) {
    open(QStringLiteral("cashier"), {});
    EXPECT_TRUE(shown("provisionNotYours"));
    // Looked up without regard to visibility: for a cashier the form is not built at all, as a
    // hidden field would still be found.
    EXPECT_FALSE(m_window->findChild<QWidget*>(QStringLiteral("provisionCode")));
    EXPECT_TRUE(shown("provisionNotYoursSignOut"));
}

}  // namespace
}  // namespace velora::testing
