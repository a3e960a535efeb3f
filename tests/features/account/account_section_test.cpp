// The account section and its deletion dialog against the stand-in.

#include "features/account/presentation/account_section.h"
#include "features/account/application/account_texts.h"
#include "features/staff/staff_fixture.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/page_button.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"

#include <QLineEdit>

namespace velora {
namespace {

using testing::await;

// Without a date, deletionDate gives a phrase about 30 days instead of an empty text. The role
// labels are the account section's own: roles::label calls the owner مدير النظام, while
// accountRoleLabel gives الحساب الرئيسي. An unknown or absent role gives a dash, not the cashier's
// label.
TEST(AccountTextsTest, DatesAndRoleLabels) {
    EXPECT_EQ(deletionDate(QDateTime(QDate(2026, 3, 5), QTime(10, 0))),
              QStringLiteral("05/03/2026"));
    EXPECT_EQ(deletionDate(std::nullopt), QStringLiteral("غضون 30 يوماً"));
    EXPECT_EQ(accountRoleLabel(QStringLiteral("owner")), QStringLiteral("الحساب الرئيسي"));
    EXPECT_EQ(accountRoleLabel(QStringLiteral("pharmacist")), QStringLiteral("صيدلي"));
    EXPECT_EQ(accountRoleLabel(QStringLiteral("other")), QStringLiteral("—"));
    EXPECT_EQ(accountRoleLabel(std::nullopt), QStringLiteral("—"));
    EXPECT_TRUE(staffDeletionWarning(QStringLiteral("سارة"))
                    .contains(QStringLiteral("«موظف محذوف (سارة)»")));
    EXPECT_TRUE(ownerDeletionWarning(QStringLiteral("النور"))
                    .startsWith(QStringLiteral(
                        "أنت صاحب الصيدلية، لذلك حذف حسابك يحذف الصيدلية «النور» بالكامل:")));
}

// Opens the account page in a window, then its deletion dialog. open has to run first, and
// openDialog needs a page that shows the delete button, which is absent when the device belongs to
// another person.
class AccountSectionTest : public testing::StaffFixture {
protected:
    void open(int width = 1280, int height = 820) {
        window(width, height);
        showPage(new AccountPage(*m_container, {}));
        // The page shows either the delete button or the other-device note, so waiting for the
        // button alone would not end well in the second case.
        settle([this] { return find("accountDelete") || find("accountOtherDevice"); });
    }
    // Looked up afresh on each call, and null while the dialog is closed; openDialog and the
    // cancel step below wait on that.
    PosModalButton* confirm() { return find<PosModalButton>("deleteAccountConfirm"); }
    void openDialog() {
        find<PageButton>("accountDelete")->activate();
        settle([this] { return confirm() != nullptr; });
    }
};

// Walks the owner's path in one session: the form's conditions, a wrong password, then the right
// one. The order counts, since the last step requests the deletion that the earlier ones must
// leave undone.
TEST_F(AccountSectionTest, TheOwnersDeletionAsksForTheWordAndThePassword) {
    open();
    EXPECT_EQ(find<SettingValue>("accountName")->text(), QStringLiteral("أمل الراوي"));
    EXPECT_EQ(find<SettingValue>("accountRole")->text(), QStringLiteral("الحساب الرئيسي"));
    auto* button = find<PageButton>("accountDelete");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->options().label, QStringLiteral("حذف الصيدلية وحسابي"));
    snapshotWidths(QStringLiteral("account"), "account");

    openDialog();
    auto* word = find<ModalTextField>("deleteAccountWord");
    auto* password = find<ModalTextField>("deleteAccountPassword");
    ASSERT_TRUE(word && password);
    struct Case {
        const char* word;
        const char* password;
        bool enabled;
    };
    // The word is trimmed and must match whole, so حذفت fails and the padded word passes. The
    // password is not trimmed: a single space is enough to enable the button.
    const Case cases[] = {{"", "x", false},
                          {"حذف", "", false},
                          {"حذفت", "x", false},
                          {"  حذف ", "x", true},
                          {"حذف", " ", true}};
    for (const Case& c : cases) {
        word->edit()->setText(QString::fromUtf8(c.word));
        password->edit()->setText(QString::fromUtf8(c.password));
        testing::drainEvents();
        EXPECT_EQ(confirm()->isEnabledButton(), c.enabled) << c.word << "/" << c.password;
    }
    snapshotWidths(QStringLiteral("account-delete-owner"), "account");

    // A wrong password keeps the dialog open with its text.
    word->edit()->setText(QStringLiteral("حذف"));
    password->edit()->setText(QStringLiteral("not-the-password"));
    testing::drainEvents();
    confirm()->activate();
    settle([this] { return find("deleteAccountError") != nullptr; });
    auto* error = find<ModalNote>("deleteAccountError");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->findChild<TextBlock*>()->text(), QStringLiteral("كلمة المرور غير صحيحة."));

    // The right one deletes the pharmacy and turns to the pending view.
    password->edit()->setText(kPassword);
    // Just the password is retyped; the word from the failed try is still in its field, so the
    // button can be pressed again.
    testing::drainEvents();
    confirm()->activate();
    // The page behind turns to its pending card once it has read the request
    // again: the pictures wait for both.
    settle([this] {
        return find("deleteAccountPending") != nullptr && find("accountPendingDeletion") != nullptr;
    });
    auto* pending = find<ModalNote>("deleteAccountPendingNote");
    ASSERT_TRUE(pending);
    // The note carries the date 30 days ahead in day/month/year form: a request on 5 March 2026
    // would show 04/04/2026.
    EXPECT_TRUE(pending->findChild<TextBlock*>()->text().contains(
        deletionDate(QDateTime::currentDateTime().addDays(30))));
    snapshotWidths(QStringLiteral("account-delete-pending"), "account");
}

// Covers two relations between the signed-in account and the unlocked profile: first both are the
// cashier, then the profile is the owner's while the cashier's session stays.
TEST_F(AccountSectionTest, AStaffDeviceAndAnotherPersonsDevice) {
    // The unlocked person is a cashier whose own account is signed in.
    const QString staffId = staffOnBackend(QStringLiteral("07706667788"));
    await(m_client->signOut());
    await(m_client->signInWithPassword(*PhoneNumber::toLoginEmail(QStringLiteral("07706667788")),
                                       QStringLiteral("pw-staff-1")));
    // The profile row goes in before device_state points to it, so the lookup of the current
    // person can find a row.
    sql(
        {"INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
         "updated_at) VALUES ('" +
             staffId.toStdString() + "', '" + m_pharmacyId.toStdString() +
             "', 'سارة', 'cashier', 1, 'x', 'x')",
         "UPDATE device_state SET value = '" + staffId.toStdString() +
             "' WHERE id = 'profile_id'"});
    // Waits until the provider gives the new person, so the page does not open with the owner's
    // role. A provider without a value counts as not there yet.
    settle([this, staffId] {
        const auto p = m_container->read(currentProfileProvider).valueOr(std::nullopt);
        return p && p->id == staffId;
    });
    open(390, 800);
    EXPECT_EQ(find<SettingValue>("accountRole")->text(), QStringLiteral("كاشير"));
    EXPECT_EQ(find<PageButton>("accountDelete")->options().label, QStringLiteral("حذف حسابي"));
    snapshot(m_window.get(), QStringLiteral("account-staff-phone"), "account");
    openDialog();
    EXPECT_FALSE(find("deleteAccountWord")) << "no confirmation word for staff";
    find<ModalTextField>("deleteAccountPassword")->edit()->setText(QStringLiteral("x"));
    testing::drainEvents();
    EXPECT_TRUE(confirm()->isEnabledButton());
    snapshot(m_window.get(), QStringLiteral("account-delete-staff-phone"), "account");
    // Cancelled rather than confirmed, so the account still exists for the second half.
    find<PosModalButton>("deleteAccountCancel")->activate();
    settle([this] { return confirm() == nullptr; });

    // Another person's account on this device: no deletion at all.
    sql({"UPDATE device_state SET value = '" + m_ownerId.toStdString() +
         "' WHERE id = 'profile_id'"});
    // The test does not open the page again: the one on screen has to notice the changed profile
    // id and swap the delete button for the note.
    settle([this] { return find("accountOtherDevice") != nullptr; });
    EXPECT_TRUE(find("accountOtherDevice"));
    EXPECT_FALSE(find("accountDelete"));
}

}  // namespace
}  // namespace velora
