// The invitation dialog against the stand-in: the form's checks, the send,
// the hand-over of the code and the refusals.

#include "features/staff/presentation/invite_dialog.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/text/text_block.h"
#include "staff_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

namespace velora {
namespace {

using json = nlohmann::ordered_json;

using testing::await;

// Opens the dialog over the fixture's window and keeps the answer it gives through its callback.
// The widgets are looked up by name on every call instead of being stored, so a null result means
// that this part of the dialog is not up at the moment.
class InviteDialogTest : public testing::StaffFixture {
protected:
    void open(int width = 1280, int height = 820) {
        window(width, height);
        showInviteModal(m_window.get(), *m_container, [this](bool sent) { m_result = sent; });
        settle([this] { return find("inviteModal") != nullptr; });
    }
    ModalTextField* name() { return find<ModalTextField>("inviteName"); }
    ModalTextField* phone() { return find<ModalTextField>("invitePhone"); }
    PosModalButton* sendButton() { return find<PosModalButton>("inviteSend"); }
    void fill(const QString& fullName, const QString& number) {
        // setText() emits textChanged but not textEdited, so a check tied to textEdited alone
        // would not run here. The events are drained so that marks and button are up to date when
        // fill() returns.
        name()->edit()->setText(fullName);
        phone()->edit()->setText(number);
        testing::drainEvents();
    }

    // Empty until the dialog answers, then true after an invitation was sent or false after a
    // cancel. A plain bool could not tell a cancel from a dialog that is still open.
    std::optional<bool> m_result;
};

TEST_F(InviteDialogTest, TheFormChecksNameAndPhone) {
    open();
    ASSERT_TRUE(name() && phone() && sendButton());
    EXPECT_FALSE(sendButton()->isEnabledButton()) << "empty name: disabled, but not marked";
    EXPECT_FALSE(name()->isError());

    struct Case {
        const char* name;
        const char* phone;
        bool nameError;
        bool phoneError;
        bool enabled;
    };
    // The name is judged without its outer spaces: two letters are refused with or without them,
    // four are accepted. A phone that is begun but too short is marked, while an empty one is left
    // unmarked and merely keeps the button disabled.
    const Case cases[] = {
        {"سا", "07701112233", true, false, false},
        {"   سا", "07701112233", true, false, false},
        {"سارة", "0770", false, true, false},
        {"سارة", "", false, false, false},
        {"سارة علي", "0770 111 2233", false, false, true},
    };
    // The cases run in one open dialog, each over the values of the one before, so marks have to
    // go away as well as appear: the third case expects the name error of the second to be gone.
    for (const Case& c : cases) {
        fill(QString::fromUtf8(c.name), QString::fromUtf8(c.phone));
        EXPECT_EQ(name()->isError(), c.nameError) << c.name;
        EXPECT_EQ(phone()->isError(), c.phoneError) << c.phone;
        EXPECT_EQ(sendButton()->isEnabledButton(), c.enabled) << c.name << " / " << c.phone;
    }
    // The last case is still in the form. Its number 0770 111 2233 loses the spaces, and the
    // leading 0 gives way to +964, which makes +9647701112233.
    auto* target = find<TextBlock>("inviteTarget");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->text(), QStringLiteral("ستُرسل إلى +9647701112233"));
    snapshotWidths(QStringLiteral("invite-form"));
}

TEST_F(InviteDialogTest, SendingHandsTheCodeOver) {
    open();
    fill(QStringLiteral("سارة علي"), QStringLiteral("0770 111 2233"));
    auto* roles = find<ModalSegmentedBase>("inviteRole");
    ASSERT_TRUE(roles);
    roles->segmentButtons().at(1)->activate();  // pharmacist
    sendButton()->activate();
    settle([this] { return find("inviteHandover") != nullptr; });
    ASSERT_TRUE(find("inviteHandover"));

    // The stored row is the measure for what the dialog shows: the number arrives in its
    // international form, and the code is compared with the row's claim_code instead of a fixed
    // text.
    const json rows = m_standin->store().rows("staff_invites");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["role"], "pharmacist");
    EXPECT_EQ(rows[0]["phone"], "+9647701112233");
    auto* code = find<QLabel>("inviteCode");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text().toStdString(), rows[0]["claim_code"].get<std::string>());
    snapshotWidths(QStringLiteral("invite-handover"));

    find<PosModalButton>("inviteCopy")->activate();
    testing::drainEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code->text());
    // Looked up again after the events have run instead of trusting the earlier pointer, as the
    // change of label may have redrawn the button.
    ASSERT_TRUE(find<PosModalButton>("inviteCopy"));
    EXPECT_EQ(find<PosModalButton>("inviteCopy")->label(), QStringLiteral("نُسخ"));

    find<PosModalButton>("inviteDone")->activate();
    // Waits for an answer of either kind, so a wrong false ends the wait and fails in the
    // comparison below.
    settle([this] { return m_result.has_value(); });
    EXPECT_EQ(m_result, true);
}

TEST_F(InviteDialogTest, ARefusalStaysInTheFormWithItsText) {
    open(390, 800);
    fill(QStringLiteral("سارة علي"), QStringLiteral("07701112233"));
    // Armed before the send, since it applies to the next request on this table. 23505 is
    // PostgreSQL's code for a unique violation, which the dialog turns into its own sentence about
    // a live invitation instead of showing the raw message.
    m_standin->refuseNext("staff_invites", "23505", "duplicate");
    sendButton()->activate();
    settle([this] { return find("inviteError") != nullptr; });
    auto* error = find<ModalNote>("inviteError");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->findChild<TextBlock*>()->text(),
              QStringLiteral("هناك دعوة سارية على هذا الرقم بالفعل — ألغِها أو انتظر انتهاءها"));
    EXPECT_EQ(name()->text(), QStringLiteral("سارة علي")) << "typed values stay";
    snapshot(m_window.get(), QStringLiteral("invite-error-phone"));

    // Typing clears the error; cancelling answers false.
    type(name()->edit(), QStringLiteral(" م"));
    // The drain comes before the lookup because a null is expected: without it the note could
    // still be there, waiting for its removal.
    testing::drainEvents();
    EXPECT_FALSE(find("inviteError"));
    find<PosModalButton>("inviteCancel")->activate();
    settle([this] { return m_result.has_value(); });
    EXPECT_EQ(m_result, false);
}

}  // namespace
}  // namespace velora
