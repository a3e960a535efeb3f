#include "backend_fixture.h"

namespace velora::backend::testing {
namespace {

class InvitationsPullTest : public BackendFixture {
protected:
    // The stand-in's clock, which a test may move days ahead.
    QString nowText() { return standin().store().now().toString(Qt::ISODateWithMs); }

    json pending(BackendClient& backend, const QString& pharmacyId) {
        return wait(backend.select(
            QStringLiteral("staff_invites"),
            TableQuery()
                .select(QStringLiteral("id, phone, full_name, role, claim_code, invited_at, "
                                       "expires_at, claimed_at, revoked_at"))
                .eq(QStringLiteral("pharmacy_id"), pharmacyId)
                .isNull(QStringLiteral("claimed_at"))
                .isNull(QStringLiteral("revoked_at"))
                .gt(QStringLiteral("expires_at"), nowText())
                .order(QStringLiteral("invited_at"), false, true)));
    }

    // The spaces around the name are there to show that the stored name is trimmed. The client
    // must be signed in, since userId() is dereferenced. The result holds just the two columns
    // named last, so a caller that needs the row's id has to look it up through pending().
    json invite(BackendClient& backend, const QString& pharmacyId, const std::string& phone) {
        return wait(backend.insert(QStringLiteral("staff_invites"),
                                   {{"pharmacy_id", pharmacyId.toStdString()},
                                    {"invited_by", backend.userId()->toStdString()},
                                    {"phone", phone},
                                    {"full_name", "  Staff Member "},
                                    {"role", "pharmacist"}},
                                   QStringLiteral("expires_at,claim_code")));
    }

    static std::string codeOf(const RestError& error) { return error.code().toStdString(); }

    // Both halves of the cursor are sent on as they came, so the cursor from one answer can start
    // the next pull; "0" and 0 start from the beginning. The default limit of 2000 is far above
    // the 147 rows of a new pharmacy, which then arrive in one bundle.
    json pull(BackendClient& backend, const json& cursor, int limit = 2000) {
        return wait(
            backend.callObject(QStringLiteral("fn_sync_pull"), {{"p_cursor_xid", cursor["xid"]},
                                                                {"p_cursor_seq", cursor["seq"]},
                                                                {"p_limit", limit}}));
    }
};

TEST_F(InvitationsPullTest, InvitationCreatedListedClaimedAndRevoked) {
    auto boss = client(QStringLiteral("owner"));
    owner(*boss);
    const json meta = claims(*boss)["app_metadata"];
    ASSERT_TRUE(meta.contains("pharmacy_id"));
    EXPECT_EQ(meta["hook"], true);
    EXPECT_EQ(meta["pharmacy_role"], "owner");
    const QString pharmacyId = QString::fromStdString(meta["pharmacy_id"].get<std::string>());

    const json created = invite(*boss, pharmacyId, "+9647709876543");
    EXPECT_EQ(created.size(), 2u) << "only the columns asked for";
    const std::string code = created["claim_code"].get<std::string>();
    EXPECT_EQ(code.size(), 8u);
    // The alphabet has 31 characters: 0, 1, I, L and O are left out.
    EXPECT_EQ(code.find_first_not_of("23456789ABCDEFGHJKMNPQRSTUVWXYZ"), std::string::npos);
    const QDateTime expires = QDateTime::fromString(
        QString::fromStdString(created["expires_at"].get<std::string>()), Qt::ISODateWithMs);
    EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(expires), 7 * 86400, 60);

    json listed = pending(*boss, pharmacyId);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["phone"], "+9647709876543");
    EXPECT_EQ(listed[0]["full_name"], "Staff Member");

    // A "+" in a filter value reaches the backend as a "+".
    EXPECT_EQ(wait(boss->select(QStringLiteral("staff_invites"),
                                TableQuery().eq(QStringLiteral("phone"), "+9647709876543")))
                  .size(),
              1u);

    // Table refusals by code.
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"+9647709876543", "23505"}, {"+96407701234", "23514"}, {"+9647701234567", "P0001"}};
    // In PostgreSQL's terms 23505 is a unique violation, as the first number already has an open
    // invitation, 23514 is a failed check constraint and P0001 is an exception raised by server
    // code.
    for (const auto& [phone, expected] : refusals) {
        try {
            invite(*boss, pharmacyId, phone);
            ADD_FAILURE() << phone << " accepted";
        } catch (const RestError& error) {
            EXPECT_EQ(codeOf(error), expected) << phone;
        }
    }

    // The invited person previews and claims with a login labelled for the pharmacy.
    auto staff = client(QStringLiteral("staff"));
    // The preview comes before signUp: the code alone is enough to learn the pharmacy's name and
    // the role.
    const json preview =
        wait(staff->call(QStringLiteral("fn_invitation_for_claim_code"), {{"p_code", code}}));
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0]["pharmacy_name"], "صيدلية النور");
    EXPECT_EQ(preview[0]["role"], "pharmacist");
    // The label is the pharmacy's id in lower case without dashes, so an id starting 0A1B2C3D-4E5F
    // would give 0a1b2c3d4e5f. It becomes part of the login's domain, so one phone number gives a
    // different login for each pharmacy.
    const QString label = pharmacyId.toLower().remove(QLatin1Char('-'));
    wait(staff->signUp(
        QStringLiteral("9647709876543@") + label + QStringLiteral(".login.velora.invalid"),
        QStringLiteral("staff-secret")));
    wait(staff->call(QStringLiteral("fn_claim_staff_invite"), {{"p_code", code}}));
    // The token issued at sign-up predates the claim, so the new role has to be read from a
    // refreshed one.
    wait(staff->refreshSession());
    EXPECT_EQ(claims(*staff)["app_metadata"]["pharmacy_role"], "pharmacist");
    // This checks two things: the claimed row has left the list, and none of the three refused
    // inserts above left an open row behind.
    EXPECT_TRUE(pending(*boss, pharmacyId).empty());
    try {
        wait(staff->call(QStringLiteral("fn_claim_staff_invite"), {{"p_code", code}}));
        ADD_FAILURE() << "claimed twice";
    } catch (const RestError& error) {
        // P0002 is PostgreSQL's "no data found": a used code is treated as one that does not
        // exist.
        EXPECT_EQ(codeOf(error), "P0002");
    }
    // Staff may not invite.
    try {
        // By now this client is signed in as a pharmacist of this very pharmacy, so the refusal is
        // about the role and not about a missing session.
        invite(*staff, pharmacyId, "+9647700000001");
        ADD_FAILURE() << "staff invited";
    } catch (const RestError& error) {
        EXPECT_EQ(codeOf(error), "42501");
    }

    // Revoking: only unclaimed rows change.
    const json second = invite(*boss, pharmacyId, "+9647700000002");
    listed = pending(*boss, pharmacyId);
    ASSERT_EQ(listed.size(), 1u);
    // The update answers with the rows it changed, so a size of 1 proves that the filter matched.
    // Because of the claimed_at filter, an invitation claimed in the meantime would match no row
    // and stay claimed.
    const json revoked = wait(boss->update(
        QStringLiteral("staff_invites"), {{"revoked_at", nowText().toStdString()}},
        TableQuery()
            .eq(QStringLiteral("id"), QString::fromStdString(listed[0]["id"].get<std::string>()))
            .isNull(QStringLiteral("claimed_at"))));
    EXPECT_EQ(revoked.size(), 1u);
    EXPECT_TRUE(pending(*boss, pharmacyId).empty());
    // A revoked code previews as an empty list rather than raising an error.
    EXPECT_TRUE(wait(staff->call(QStringLiteral("fn_invitation_for_claim_code"),
                                 {{"p_code", second["claim_code"]}}))
                    .empty());
    // A revoked number may be invited again.
    invite(*boss, pharmacyId, "+9647700000002");

    // Expired after seven days.
    standin().store().advanceTime(8 * 86400);
    wait(boss->refreshSession());  // the access token lapsed too
    // The invitation made just above is neither claimed nor revoked, so its expiry alone takes it
    // off the list: it lasted seven days and the clock moved eight.
    EXPECT_TRUE(pending(*boss, pharmacyId).empty());
}

// The first full bundle is the yardstick here: the test repeats the pull from its cursor, reads
// the same rows again in small pages, and then fetches a single later change.
TEST_F(InvitationsPullTest, PharmacyRowsArriveThroughTheMinimalPull) {
    auto boss = client();
    wait(boss->signUp(email(QStringLiteral("9647701234567")), QStringLiteral("owner-secret-1")));
    // Before the pharmacy, the token names none.
    try {
        pull(*boss, {{"xid", "0"}, {"seq", 0}});
        ADD_FAILURE() << "pulled without a pharmacy";
    } catch (const RestError& error) {
        EXPECT_EQ(codeOf(error), "42501");
    }
    // Without a pharmacy the watermark table gives an empty result, where the pull function
    // refuses with 42501.
    EXPECT_TRUE(wait(boss->select(QStringLiteral("sync_watermark"),
                                  TableQuery().select(QStringLiteral("version"))))
                    .empty());
    createPharmacy(*boss);

    const json bundle = pull(*boss, {{"xid", "0"}, {"seq", 0}});
    EXPECT_EQ(bundle["complete"], true);
    const json& tables = bundle["tables"];
    ASSERT_EQ(tables["pharmacies"].size(), 1u);
    EXPECT_EQ(tables["pharmacies"][0]["day_start_time"], "06:00");
    ASSERT_EQ(tables["profiles"].size(), 1u);
    EXPECT_EQ(tables["profiles"][0]["id"], boss->userId()->toStdString());
    EXPECT_EQ(tables["profiles"][0]["phone"], "+9647701234567");
    // 4 * 36 is 144; with one pharmacy, one profile and one warehouse that makes the 147 rows
    // counted in the paged run below.
    EXPECT_EQ(tables["role_permissions"].size(), 4u * 36u);
    EXPECT_EQ(tables["warehouses"].size(), 1u);
    EXPECT_TRUE(tables["profiles"][0]["sync_seq"].is_number_integer());
    EXPECT_TRUE(bundle["cursor"]["xid"].is_string());

    const json watermark = wait(boss->select(QStringLiteral("sync_watermark"),
                                             TableQuery().select(QStringLiteral("version"))));
    ASSERT_EQ(watermark.size(), 1u);
    EXPECT_EQ(watermark[0]["version"], bundle["watermark"]);

    // Nothing new after the cursor; paging gives the same rows in order.
    const json again = pull(*boss, bundle["cursor"]);
    // Pulling again from the end changes nothing: the answer is complete, holds no tables and
    // hands back the same cursor.
    EXPECT_EQ(again["complete"], true);
    EXPECT_TRUE(again["tables"].empty());
    EXPECT_EQ(again["cursor"], bundle["cursor"]);
    std::size_t paged = 0;
    json cursor = {{"xid", "0"}, {"seq", 0}};
    // Ten pages of 50 leave ample room for 147 rows, and the bound ends the loop even if
    // "complete" stays false.
    for (int page = 0; page < 10; ++page) {
        const json part = pull(*boss, cursor, 50);
        for (const auto& [name, rows] : part["tables"].items()) {
            paged += rows.size();
        }
        // Moved on before the completeness check, because the last page's cursor is compared with
        // the bundle's after the loop.
        cursor = part["cursor"];
        if (part["complete"] == true) {
            break;
        }
    }
    // A row skipped between pages would lower this sum, and a row sent twice would raise it.
    EXPECT_EQ(paged, 147u);
    EXPECT_EQ(cursor, bundle["cursor"]);

    // A person's departure and its removal travel as a row and a tombstone.
    auto staffMember = QString::fromStdString(tables["profiles"][0]["id"].get<std::string>());
    try {
        // The sole profile is the owner's own, and its permissions may not be edited, even by the
        // owner.
        wait(boss->call(QStringLiteral("fn_set_profile_permission"),
                        {{"p_profile", staffMember.toStdString()},
                         {"p_permission", "sell"},
                         {"p_allowed", true}}));
        ADD_FAILURE() << "owner edited";
    } catch (const RestError& error) {
        EXPECT_EQ(codeOf(error), "42501");
    }
    wait(
        boss->call(QStringLiteral("fn_set_role_permission"),
                   {{"p_role", "cashier"}, {"p_permission", "count_stock"}, {"p_allowed", false}}));
    // Pulled from the first bundle's cursor, the one permission just switched off comes back
    // without the other 143.
    const json changed = pull(*boss, bundle["cursor"]);
    ASSERT_EQ(changed["tables"]["role_permissions"].size(), 1u);
    // The flag was sent as false but arrives as the number 0.
    EXPECT_EQ(changed["tables"]["role_permissions"][0]["allowed"], 0);
}

TEST_F(InvitationsPullTest, PermissionFunctionsRefuseByCode) {
    auto boss = client();
    owner(*boss);
    struct Case {
        const char* function;
        json params;
        const char* code;
        const char* phrase;
    };
    // The first three cases share 42501, so the phrase in the message is what tells them apart.
    // The last names a role that may give discounts but a percentage over 100, hence the check
    // violation 23514.
    const std::vector<Case> cases = {
        {"fn_set_role_permission",
         {{"p_role", "cashier"}, {"p_permission", "manage_staff"}, {"p_allowed", true}},
         "42501",
         "decided by role"},
        {"fn_set_role_permission",
         {{"p_role", "cashier"}, {"p_permission", "close_day"}, {"p_allowed", true}},
         "42501",
         "outside the ceiling"},
        {"fn_set_discount_ceiling",
         {{"p_role", "cashier"}, {"p_profile", nullptr}, {"p_pct", 10}},
         "42501",
         "may not apply discounts"},
        {"fn_set_discount_ceiling",
         {{"p_role", "pharmacist"}, {"p_profile", nullptr}, {"p_pct", 101}},
         "23514",
         ""},
    };
    for (const Case& c : cases) {
        try {
            wait(boss->call(QString::fromLatin1(c.function), c.params));
            ADD_FAILURE() << c.function << " accepted";
        } catch (const RestError& error) {
            EXPECT_EQ(codeOf(error), c.code);
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.phrase))) << error.what();
        }
    }
    // The role and function that refused 101 accept 15. A refusal would be thrown by wait() and
    // fail the test.
    wait(boss->call(QStringLiteral("fn_set_discount_ceiling"),
                    {{"p_role", "pharmacist"}, {"p_profile", nullptr}, {"p_pct", 15}}));
}

class CodelessClaimTest : public BackendFixture {
protected:
    CodelessClaimTest() : BackendFixture(codeless()) {}
    // Static because it supplies the base class's constructor argument, before this object's own
    // part exists.
    static standin::StandinStore::Options codeless() {
        standin::StandinStore::Options options;
        options.claimTakesCode = false;
        return options;
    }
};

// PGRST202 is PostgREST's answer when no function matches the name and parameters sent. A caller
// can thus tell a backend that lacks this form from one that looked for an invitation and found
// none, which is P0002.
TEST_F(CodelessClaimTest, ClaimWithoutCodeFormAnswersPgrst202) {
    auto person = client();
    wait(person->signUp(email(QStringLiteral("9647705550000")), QStringLiteral("secret-123")));
    try {
        // Eight letters from the allowed alphabet, so the form of the code gives no ground for
        // refusal.
        wait(person->call(QStringLiteral("fn_claim_staff_invite"), {{"p_code", "ABCDEFGH"}}));
        FAIL() << "no refusal";
    } catch (const RestError& error) {
        EXPECT_EQ(error.code(), "PGRST202");
    }
    // The code-less form exists; with no invitation for this phone it says so.
    try {
        // FAIL() leaves the test at once, so this half is reached after the first call was
        // refused.
        wait(person->call(QStringLiteral("fn_claim_staff_invite")));
        FAIL() << "no refusal";
    } catch (const RestError& error) {
        EXPECT_EQ(error.code(), "P0002");
    }
}

}  // namespace
}  // namespace velora::backend::testing
