// Invitations and permission edits against the backend stand-in.

#include "data/session/account_fixture.h"
#include "data/staff/permission_editor_repository.h"
#include "data/staff/staff_invitation_repository.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;
using json = nlohmann::ordered_json;

class StaffBackendTest : public testing::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        account();
        json params = {{"p_name", "صيدلية النور"},    {"p_owner_name", "أمل"},
                       {"p_license_no", nullptr},     {"p_city", nullptr},
                       {"p_day_start_time", "06:00"}, {"p_cash_rounding", 250}};
        auto create = m_client->call(QStringLiteral("fn_create_pharmacy"), params);
        const json answer = await(std::move(create));
        m_pharmacyId = QString::fromStdString(answer.at("pharmacy_id").get<std::string>());
        // The pharmacy did not exist when the session was first issued. Refreshing here, before
        // the user id is read and the repositories are built, gives them a session that dates from
        // after its creation.
        await(m_client->refreshSession());
        // With nobody signed in this becomes an empty string instead of throwing; the invited_by
        // check in the first test would then show it.
        m_ownerId = m_client->userId().value_or(QString());
        m_invites = std::make_unique<StaffInviteRepository>(m_client.get(), m_clock);
        m_editor = std::make_unique<PermissionEditorRepository>(m_client.get());
    }
    void TearDown() override {
        // Both repositories were built on the raw pointer of m_client, so they are released before
        // the base fixture tears its own state down.
        m_invites.reset();
        m_editor.reset();
        AccountFixture::TearDown();
    }

    InviteResult invite(const QString& phone, const QString& name = QStringLiteral("سارة علي"),
                        const QString& role = QStringLiteral("cashier")) {
        // The helper takes the phone first, while the repository takes name, owner, pharmacy,
        // phone and role. All five are strings, so a swapped pair would still compile.
        auto task = m_invites->invite(name, m_ownerId, m_pharmacyId, phone, role);
        return await(std::move(task));
    }
    QList<StaffInvite> pending() {
        auto task = m_invites->pending(m_pharmacyId);
        return await(std::move(task));
    }
    InviteResult revoke(const QString& id) {
        auto task = m_invites->revoke(id);
        return await(std::move(task));
    }
    // The invited phone signs up on a device of its own and claims the code;
    // answers the new profile's id.
    QString claim(const QString& phone, const QString& code) {
        // Declared before the client that is given its path: locals are destroyed in reverse
        // order, so the client is gone before the directory is removed.
        QTemporaryDir folder;
        backend::BackendClient other(QString::fromStdString(m_standin->url()),
                                     QString::fromLatin1(kAnonKey), folder.path(), nullptr,
                                     m_clock);
        // The login address is dereferenced unchecked, so callers must pass a number that
        // normalises. The second client signs up on its own and leaves m_client signed in as the
        // owner.
        auto signUp = other.signUp(*PhoneNumber::toLoginEmail(phone), QStringLiteral("pw-staff-1"));
        await(std::move(signUp));
        auto call = other.call(QStringLiteral("fn_claim_staff_invite"),
                               json{{"p_code", code.toStdString()}});
        await(std::move(call));
        // The id is read before signing out, while the session still names the new user.
        const QString id = other.userId().value_or(QString());
        auto out = other.signOut();
        await(std::move(out));
        return id;
    }
    json inviteRows() { return m_standin->store().rows("staff_invites"); }

    QString m_pharmacyId;
    QString m_ownerId;
    std::unique_ptr<StaffInviteRepository> m_invites;
    std::unique_ptr<PermissionEditorRepository> m_editor;
};

// Follows one number through invite, duplicate, list, revoke and a second invite. Each step needs
// the state the previous one left.
TEST_F(StaffBackendTest, InviteListRevokeAndInviteAgain) {
    // The phone has spaces and the name has blanks around it. The row below must hold the
    // normalised forms: 0770 111 2233 becomes +9647701112233, and the name is trimmed.
    const InviteResult sent =
        invite(QStringLiteral("0770 111 2233"), QStringLiteral("  سارة علي "));
    ASSERT_TRUE(sent.ok()) << sent.message().toStdString();
    EXPECT_EQ(sent.message(), QStringLiteral("أُرسلت الدعوة"));
    ASSERT_TRUE(sent.claimCode);
    EXPECT_EQ(sent.claimCode->size(), 8);
    ASSERT_TRUE(sent.expiresAt);
    // daysTo counts the dates crossed and not spans of 24 hours, so the time of day within the two
    // instants does not matter.
    EXPECT_EQ(QDateTime::currentDateTimeUtc().daysTo(*sent.expiresAt), 7);
    EXPECT_TRUE(logMentions(QStringLiteral("Invited +9647701112233 as cashier")));

    const json rows = inviteRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["phone"], "+9647701112233");
    EXPECT_EQ(rows[0]["full_name"], "سارة علي");
    EXPECT_EQ(rows[0]["invited_by"], m_ownerId.toStdString());

    // Written without spaces, this is the same number once normalised, so it collides with the
    // invitation above.
    const InviteResult twice = invite(QStringLiteral("07701112233"));
    EXPECT_EQ(twice.failure, InviteFailure::duplicate);
    EXPECT_EQ(twice.message(),
              QStringLiteral("هناك دعوة سارية على هذا الرقم بالفعل — ألغِها أو انتظر انتهاءها"));

    const auto list = pending();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].fullName, QStringLiteral("سارة علي"));
    EXPECT_EQ(list[0].phone, QStringLiteral("+9647701112233"));
    EXPECT_EQ(list[0].claimCode, sent.claimCode);
    EXPECT_EQ(list[0].expiresAt, *sent.expiresAt);

    const InviteResult revoked = revoke(list[0].id);
    EXPECT_TRUE(revoked.ok()) << revoked.message().toStdString();
    EXPECT_TRUE(pending().isEmpty());
    // Only a live invitation blocks a number: once the first is revoked, the same phone can be
    // invited again.
    EXPECT_TRUE(invite(QStringLiteral("07701112233")).ok());
}

TEST_F(StaffBackendTest, RevokingAClaimedInvitationIsAFailureOfItsOwn) {
    const InviteResult sent = invite(QStringLiteral("07702223344"));
    ASSERT_TRUE(sent.ok() && sent.claimCode);
    // The id is taken while the invitation is still pending, because the claim on the next line
    // ends that state.
    const QString id = pending().at(0).id;
    ASSERT_FALSE(claim(QStringLiteral("07702223344"), *sent.claimCode).isEmpty());

    const InviteResult late = revoke(id);
    // A revoke that comes too late must not read as a success: it has a failure and a text of its
    // own, and the row keeps its null revoked_at.
    EXPECT_EQ(late.failure, InviteFailure::alreadyClaimed);
    EXPECT_NE(late.message(), QStringLiteral("أُلغيت الدعوة"));
    EXPECT_TRUE(late.message().contains(QStringLiteral("استخدمها الموظف بالفعل")));
    EXPECT_TRUE(inviteRows()[0]["revoked_at"].is_null()) << "a claimed invitation is left alone";
}

// The order matters: the refused and dropped attempts must leave no row behind, because the same
// number is invited successfully further down and then used for the revoke failures.
TEST_F(StaffBackendTest, InviteRefusalsAndLostConnections) {
    // A phone that does not normalise never reaches the backend.
    const int before = m_standin->requestCount("staff_invites");
    EXPECT_EQ(invite(QStringLiteral("12345")).failure, InviteFailure::badPhone);
    EXPECT_EQ(m_standin->requestCount("staff_invites"), before);

    struct Case {
        const char* code;
        InviteFailure failure;
    };
    // The codes are SQLSTATE values. A code without a meaning of its own for invitations, here
    // XX000, falls to unknown.
    const Case cases[] = {{"23505", InviteFailure::duplicate},
                          {"42501", InviteFailure::notOwner},
                          {"23514", InviteFailure::badPhone},
                          {"P0001", InviteFailure::alreadyStaff},
                          {"XX000", InviteFailure::unknown}};
    for (const Case& c : cases) {
        // Arms a single refusal, which the next request uses up, so each round has to arm its own.
        m_standin->refuseNext("staff_invites", c.code, "refused here");
        const InviteResult result = invite(QStringLiteral("07703334455"));
        EXPECT_EQ(result.failure, c.failure) << c.code;
        // For an invite, the detail is the code, a space and the backend's message, for example
        // "23505 refused here".
        EXPECT_EQ(result.detail, QString::fromLatin1(c.code) + QStringLiteral(" refused here"));
    }
    // An unknown failure has no specific advice to show, so its message carries the code and
    // detail after a blank line.
    m_standin->refuseNext("staff_invites", "XX000", "boom");
    EXPECT_EQ(invite(QStringLiteral("07703334455")).message(),
              QStringLiteral("تعذّر إرسال الدعوة\n\nرمز الخطأ: XX000 boom"));
    EXPECT_TRUE(logMentions(QStringLiteral("Invite refused: XX000 boom")));

    m_standin->dropNext("staff_invites");
    const InviteResult dropped = invite(QStringLiteral("07703334455"));
    EXPECT_EQ(dropped.failure, InviteFailure::offline);
    EXPECT_TRUE(dropped.detail && !dropped.detail->isEmpty());
    // None of the refusals above, nor the dropped request, stored an invitation.
    EXPECT_TRUE(inviteRows().empty());

    // The real backend refuses the owner's own staff number.
    const InviteResult ownNumber = invite(kPhone);
    EXPECT_EQ(ownNumber.failure, InviteFailure::alreadyStaff);

    const InviteResult sent = invite(QStringLiteral("07703334455"));
    ASSERT_TRUE(sent.ok());
    const QString id = pending().at(0).id;
    // A revoke that fails leaves the invitation as it was, so the same id serves for the three
    // failures that follow.
    m_standin->refuseNext("staff_invites", "42501", "only the owner");
    EXPECT_EQ(revoke(id).failure, InviteFailure::notOwner);
    m_standin->refuseNext("staff_invites", "22000", "odd");
    const InviteResult odd = revoke(id);
    EXPECT_EQ(odd.failure, InviteFailure::unknown);
    // Unlike an invite, a revoke gives the message alone as its detail, without the code in front.
    EXPECT_EQ(odd.detail, QStringLiteral("odd"));
    m_standin->dropNext("staff_invites");
    EXPECT_EQ(revoke(id).failure, InviteFailure::offline);
    // A failed read and an empty list look the same to the caller. The second read, with nothing
    // armed, shows that the invitation is still there.
    m_standin->dropNext("staff_invites");
    EXPECT_TRUE(pending().isEmpty()) << "a failed read lists nothing";
    EXPECT_EQ(pending().size(), 1);
}

TEST(StaffInviteTest, DaysLeftAndRows) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 seconds;
        int days;
    };
    // Only full spans of 24 hours count, and the result does not go below 0: 49 hours give 2, one
    // second short of 24 hours gives 0, and an hour past expiry also gives 0.
    const Case cases[] = {
        {5 * 3600, 0}, {49 * 3600, 2}, {-3600, 0}, {24 * 3600 - 1, 0}, {7 * 24 * 3600, 7}};
    for (const Case& c : cases) {
        StaffInvite invite;
        invite.expiresAt = now.addSecs(c.seconds);
        EXPECT_EQ(invite.daysLeft(now), c.days) << c.seconds;
    }
    // An expiry that does not parse falls back to the instant passed in. A missing phone becomes
    // an empty string, while a missing claim code stays absent.
    const StaffInvite bare = StaffInvite::fromRow(json{{"id", "i1"}, {"expires_at", "soon"}}, now);
    EXPECT_EQ(bare.expiresAt, now);
    EXPECT_EQ(bare.phone, QString());
    EXPECT_FALSE(bare.claimCode);
    const StaffInvite full = StaffInvite::fromRow(json{{"id", "i2"},
                                                       {"phone", "+9647701112233"},
                                                       {"full_name", "سارة"},
                                                       {"claim_code", "ABCD2345"},
                                                       {"expires_at", "2026-03-08T12:00:00+00:00"}},
                                                  now);
    EXPECT_EQ(full.daysLeft(now), 7);
    EXPECT_EQ(full.claimCode, QStringLiteral("ABCD2345"));
}

TEST_F(StaffBackendTest, PermissionEditsReachTheBackend) {
    auto roleEdit = m_editor->setRolePermission(QStringLiteral("cashier"), Permission::sell, false);
    const PermissionEditResult applied = await(std::move(roleEdit));
    EXPECT_TRUE(applied.ok());
    EXPECT_EQ(applied.message(), QStringLiteral("حُفظت الصلاحية"));
    EXPECT_TRUE(logMentions(QStringLiteral("Permission change applied: cashier.sell = false")));
    // Without this flag the loop would pass silently if the store held no cashier/sell row at all.
    bool found = false;
    for (const auto& row : m_standin->store().rows("role_permissions")) {
        if (row["role"] == "cashier" && row["permission"] == "sell") {
            found = true;
            EXPECT_EQ(row["allowed"], 0);
        }
    }
    EXPECT_TRUE(found);

    // What the real backend refuses, and how it reads.
    auto gated =
        m_editor->setRolePermission(QStringLiteral("cashier"), Permission::manageStaff, true);
    EXPECT_EQ(await(std::move(gated)).failure, PermissionEditFailure::roleGated);
    // An absent value asks to remove the personal setting; on the owner's profile even that is
    // refused.
    auto owner = m_editor->setProfilePermission(m_ownerId, Permission::sell, std::nullopt);
    EXPECT_EQ(await(std::move(owner)).failure, PermissionEditFailure::notPermitted);
    // A ceiling is a percentage, so 101 is just past the upper end. The first argument names a
    // role and the second a profile; these calls fill in one of the two.
    auto badPct = m_editor->setDiscountCeiling(QStringLiteral("cashier"), std::nullopt, 101);
    EXPECT_EQ(await(std::move(badPct)).failure, PermissionEditFailure::badCeiling);

    // All three keys always travel: the backend knows the function only so.
    const InviteResult sent = invite(QStringLiteral("07704445566"), QStringLiteral("سارة علي"),
                                     QStringLiteral("pharmacist"));
    ASSERT_TRUE(sent.ok() && sent.claimCode);
    // A claimed invitation yields a second profile, needed because the owner's own was refused
    // above.
    const QString staffId = claim(QStringLiteral("07704445566"), *sent.claimCode);
    auto backToRole = m_editor->setDiscountCeiling(std::nullopt, staffId, std::nullopt);
    const PermissionEditResult reset = await(std::move(backToRole));
    // Only unknown fails the check: a refusal that maps to a known failure still shows that the
    // backend recognised the call.
    EXPECT_NE(reset.failure, PermissionEditFailure::unknown)
        << reset.detail.value_or(QString()).toStdString();
    auto personal = m_editor->setProfilePermission(staffId, Permission::applyDiscount, true);
    EXPECT_TRUE(await(std::move(personal)).ok());
    EXPECT_TRUE(logMentions(QStringLiteral("Permission change applied: profile ") + staffId +
                            QStringLiteral(".apply_discount = true")));
    auto ceiling = m_editor->setDiscountCeiling(std::nullopt, staffId, 15);
    EXPECT_TRUE(await(std::move(ceiling)).ok());
    // Without a value the edit returns the person to the role's setting, which the log writes as
    // "role default" and not as true or false.
    auto roleDefault =
        m_editor->setProfilePermission(staffId, Permission::applyDiscount, std::nullopt);
    EXPECT_TRUE(await(std::move(roleDefault)).ok());
    EXPECT_TRUE(logMentions(QStringLiteral("= role default")));
}

TEST_F(StaffBackendTest, RefusalsReadByCodeAndPhrase) {
    struct Case {
        const char* code;
        const char* message;
        PermissionEditFailure failure;
    };
    // The code is read first, then the phrase. 42501 splits by its text into roleGated,
    // cannotDiscount or the general notPermitted, whereas 23514 stays badCeiling even with the
    // words "decided by role".
    const Case cases[] = {
        {"42501", "sell is decided by role", PermissionEditFailure::roleGated},
        {"42501", "x is outside the ceiling of role cashier", PermissionEditFailure::roleGated},
        {"42501", "role cashier may not apply discounts", PermissionEditFailure::cannotDiscount},
        {"42501", "not permitted to manage staff", PermissionEditFailure::notPermitted},
        {"23514", "decided by role", PermissionEditFailure::badCeiling},
        {"P0001", "something else", PermissionEditFailure::unknown},
    };
    for (const Case& c : cases) {
        m_standin->refuseNext("fn_set_role_permission", c.code, c.message);
        auto task =
            m_editor->setRolePermission(QStringLiteral("pharmacist"), Permission::sell, true);
        const PermissionEditResult result = await(std::move(task));
        EXPECT_EQ(result.failure, c.failure) << c.code << " " << c.message;
        EXPECT_EQ(result.detail, QString::fromUtf8(c.message));
    }
    // A time-out, not a dropped connection: the network layer may resend a
    // request whose connection closed unanswered.
    m_client->setTimeoutMs(300);
    // The answer is held for 1500 ms against a limit of 300 ms, so the client gives up first and
    // the edit is reported as offline.
    m_standin->delayNext("fn_set_role_permission", 1500);
    auto task = m_editor->setRolePermission(QStringLiteral("pharmacist"), Permission::sell, true);
    const PermissionEditResult offline = await(std::move(task));
    EXPECT_EQ(offline.failure, PermissionEditFailure::offline);
    EXPECT_EQ(offline.message(), QStringLiteral("تعديل الصلاحيات يحتاج اتصالاً — لم يُحفظ شيء"));
    EXPECT_TRUE(logMentions(QStringLiteral("Permission change failed: ")));
}

}  // namespace
}  // namespace velora
