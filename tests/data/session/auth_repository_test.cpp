// The account and PIN repository against the backend stand-in: sign-in and
// its candidates, sign-up refusals, pharmacies and invitations, deletion, and
// the PIN lockout on the test clock.

#include "account_fixture.h"
#include "core/auth/access_claims.h"
#include "core/auth/pin_hash.h"

#include <QDir>
#include <QDirIterator>

namespace velora {
namespace {

using testing::AccountFixture;
using testing::await;
using json = nlohmann::ordered_json;

class AuthRepositoryTest : public AccountFixture {};

// ---- PINs ------------------------------------------------------------------

TEST_F(AuthRepositoryTest, LockoutLadderIsSharedByApprovalsAndRunsOnTheClock) {
    seedPharmacy();
    // An unreadable hash matches nothing and costs no derivation: every try
    // is a wrong PIN until the real hash is stored below.
    seedProfile(QStringLiteral("p1"), "cashier", QStringLiteral("unreadable"));
    AuthRepository& repo = repository();
    const QString wrong = QStringLiteral("2468");
    const QString id = QStringLiteral("p1");

    // Wrong PINs 1 to 4, the third one as an approval: no lockout.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        // `verifyPin` and `unlock` feed the same counter. If approvals counted apart, the fifth
        // try overall would be only the fourth unlock and would not lock.
        const AuthResult r =
            attempt == 3 ? await(repo.verifyPin(wrong, id)) : await(repo.unlock(wrong, id));
        EXPECT_EQ(r.failure, AuthFailure::wrongPin) << attempt;
    }
    struct Step {
        int attempt;
        std::int64_t seconds;
        bool approval;
    };
    // Tries 5 to 7 lock for 60 seconds, 8 and 9 for 300, and from 10 on for 900. The count
    // survives an expired lockout, so after the fifth try each further wrong PIN locks again at
    // once.
    const std::vector<Step> ladder = {{5, 60, false},  {6, 60, true},   {7, 60, false},
                                      {8, 300, false}, {9, 300, false}, {10, 900, true},
                                      {11, 900, false}};
    for (const Step& step : ladder) {
        SCOPED_TRACE(step.attempt);
        // The test clock moves only through `advance`, so the distance to `lockedUntil` can be
        // compared exactly.
        const QDateTime now = m_clock.now().toUTC();
        const AuthResult r =
            step.approval ? await(repo.verifyPin(wrong, id)) : await(repo.unlock(wrong, id));
        ASSERT_EQ(r.failure, AuthFailure::pinLocked);
        ASSERT_TRUE(r.lockedUntil);
        EXPECT_EQ(now.secsTo(*r.lockedUntil), step.seconds);
        EXPECT_EQ(await(repo.failedAttempts(id)), step.attempt);

        // A try while the lockout runs, even the right PIN, is refused and not
        // counted; an approval is blocked the same way.
        m_clock.advance(step.seconds * 1000 - 1000);
        EXPECT_EQ(await(repo.unlock(QStringLiteral("1357"), id)).failure, AuthFailure::pinLocked);
        EXPECT_EQ(await(repo.verifyPin(wrong, id)).failure, AuthFailure::pinLocked);
        // Had the two blocked tries been counted, the next step's attempt number would be off by
        // two.
        EXPECT_EQ(await(repo.failedAttempts(id)), step.attempt);
        // Lands 1 ms past the end, at 60,001 ms for the first step. That the lockout is over also
        // shows that the blocked tries did not extend it.
        m_clock.advance(1001);
        EXPECT_FALSE(await(repo.lockedUntil(id)));
    }

    // The right PIN clears both rows: the next wrong one counts as the first.
    const QString hash = await(PinHash::hash(QStringLiteral("1357")));
    // Written by SQL and not through `setPin`, which clears a lockout itself and would hide
    // whether the successful unlock does.
    sql({"UPDATE profiles SET pin_hash = '" + hash.toStdString() + "' WHERE id = 'p1'"});
    EXPECT_TRUE(await(repo.unlock(QStringLiteral("1357"), id)).ok());
    EXPECT_EQ(stateOf(QStringLiteral("profile_id")), id);
    EXPECT_FALSE(stateOf(QStringLiteral("pin_attempts:p1")));
    EXPECT_FALSE(stateOf(QStringLiteral("pin_locked_until:p1")));
    // If the count of 11 had survived, this would be try 12 and answer `pinLocked` for 900
    // seconds. Instead it is the first.
    EXPECT_EQ(await(repo.unlock(wrong, id)).failure, AuthFailure::wrongPin);
    EXPECT_EQ(await(repo.failedAttempts(id)), 1);
}

TEST_F(AuthRepositoryTest, NoPinOrInactiveProfileIsAWrongPinAndCounts) {
    seedPharmacy();
    seedProfile(QStringLiteral("nopin"), "cashier", std::nullopt);
    // This profile's hash matches the PIN tried below, so being inactive is the only reason for
    // the refusal.
    seedProfile(QStringLiteral("gone"), "cashier", await(PinHash::hash(QStringLiteral("1357"))), 0);
    for (const QString& id : {QStringLiteral("nopin"), QStringLiteral("gone")}) {
        // Both cases give the same failure as a mistyped PIN, so the answer does not reveal
        // whether the profile has a PIN or is active. They also move the counter towards a
        // lockout.
        EXPECT_EQ(await(repository().unlock(QStringLiteral("1357"), id)).failure,
                  AuthFailure::wrongPin);
        EXPECT_EQ(await(repository().failedAttempts(id)), 1);
    }
    // A refused unlock must not make the profile the current one.
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id")));
}

TEST_F(AuthRepositoryTest, SetPinRefusesWeakPinsAndClearsALockout) {
    seedPharmacy();
    seedProfile(QStringLiteral("p1"), "cashier", std::nullopt);
    const AuthResult weak =
        await(repository().setPin(QStringLiteral("1234"), QStringLiteral("p1")));
    EXPECT_EQ(weak.failure, AuthFailure::weakPin);
    EXPECT_EQ(weak.detail, QStringLiteral("guessable"));
    // Five wrong tries reach the first rung of the ladder. They count although p1 has no PIN yet.
    for (int i = 0; i < 5; ++i) {
        await(repository().unlock(QStringLiteral("2468"), QStringLiteral("p1")));
    }
    ASSERT_TRUE(await(repository().lockedUntil(QStringLiteral("p1"))));

    // Accepted while the lockout is still running; setting a PIN does not wait for it to end.
    EXPECT_TRUE(await(repository().setPin(QStringLiteral("1357"), QStringLiteral("p1"))).ok());
    EXPECT_FALSE(await(repository().lockedUntil(QStringLiteral("p1"))));
    // Exactly one row also shows that the refused "1234" queued nothing.
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE table_name = 'profiles'"), 1)
        << "the new hash travels";
    // Works without moving the clock, so the lockout was removed and did not just expire.
    EXPECT_TRUE(await(repository().unlock(QStringLiteral("1357"), QStringLiteral("p1"))).ok());
    // An empty optional differs from every value, so this also fails when no profile is stored.
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id")) != QStringLiteral("p1"));
}

// ---- sign-in ---------------------------------------------------------------

TEST_F(AuthRepositoryTest, SignInStoresTheAccountAndRefusalsAreWrongCredentials) {
    account();
    // `account()` leaves a session open. Ending it makes the calls below start signed out.
    await(m_client->signOut());
    // Text that is no phone number gets its own failure, distinct from a refused password.
    EXPECT_EQ(await(repository().signIn(QStringLiteral("12"), kPassword)).failure,
              AuthFailure::badPhone);
    const AuthResult refused = await(repository().signIn(kPhone, QStringLiteral("not-it")));
    EXPECT_EQ(refused.failure, AuthFailure::wrongCredentials);
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id")));

    const AuthResult ok = await(repository().signIn(kPhone, kPassword));
    EXPECT_TRUE(ok.ok());
    // The local profile id is the backend user's id, which is what ties the stored profile to the
    // account.
    EXPECT_EQ(stateOf(QStringLiteral("profile_id")), m_client->userId());
}

TEST_F(AuthRepositoryTest, CandidatesComeInOrderWithoutRepeats) {
    account();
    await(m_client->signOut());
    // The open database belongs to a pharmacy: its labelled login is tried
    // before the plain one, which is the account here.
    await(pool().write([](db::Connection& c) {
        // Only the id is stored, with no row in `pharmacies`; the labelled login is built from
        // this entry.
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES ('pharmacy_id', "
            "'0b9e6a1c-1111-4222-8333-444455556666', '2026-01-01')");
    }));
    const int before = m_standin->requestCount("token:password");
    EXPECT_TRUE(await(repository().signIn(kPhone, kPassword)).ok());
    // One request for the labelled login, which is refused, and one for the plain login, which is
    // accepted. Trying the refused one again would make three.
    EXPECT_EQ(m_standin->requestCount("token:password") - before, 2);
    await(m_client->signOut());

    // A picked e-mail is the only candidate and skips the lookup.
    const int lookups = m_standin->requestCount("fn_pharmacies_for_sign_in");
    // The picked address is the plain login that worked above, so the wrong password alone causes
    // the refusal. `toLoginEmail` returns an optional, and `kPhone` has to be a valid number for
    // the dereference.
    const AuthResult picked = await(
        repository().signIn(kPhone, QStringLiteral("wrong"), *PhoneNumber::toLoginEmail(kPhone)));
    EXPECT_EQ(picked.failure, AuthFailure::wrongCredentials);
    EXPECT_EQ(m_standin->requestCount("fn_pharmacies_for_sign_in"), lookups);
}

TEST_F(AuthRepositoryTest, RepeatedRefusalsOfALimitedPhoneAreSignInLimited) {
    account();
    await(m_client->signOut());
    // The results are ignored on purpose: these five refusals only bring the phone to its limit,
    // and the sixth is the one checked.
    for (int i = 0; i < 5; ++i) {
        await(repository().signIn(kPhone, QStringLiteral("guess")));
    }
    const AuthResult limited = await(repository().signIn(kPhone, QStringLiteral("guess")));
    EXPECT_EQ(limited.failure, AuthFailure::signInLimited);
    EXPECT_FALSE(limited.detail);

    // Without an answer from the lookup, a refusal is never "limited".
    m_standin->dropNext("fn_pharmacies_for_sign_in");
    EXPECT_EQ(await(repository().signIn(kPhone, QStringLiteral("guess"))).failure,
              AuthFailure::wrongCredentials);
    m_standin->dropNext("fn_pharmacies_for_sign_in");
    // The right password still works for a limited phone, even with the lookup dropped. The limit
    // changes how a refusal is reported and is no local bar to signing in.
    EXPECT_TRUE(await(repository().signIn(kPhone, kPassword)).ok());
}

TEST_F(AuthRepositoryTest, DroppedConnectionsAreOfflineNotWrongCredentials) {
    account();
    await(m_client->signOut());
    m_standin->dropNext("token:password");
    // A lost connection says nothing about the password, so it must not be reported as a wrong
    // one.
    EXPECT_EQ(await(repository().signIn(kPhone, kPassword)).failure, AuthFailure::offline);
    m_standin->dropNext("signup");
    EXPECT_EQ(await(repository().signUp(QStringLiteral("07801234567"), kPassword)).failure,
              AuthFailure::offline);
    // Neither a dropped sign-in nor a dropped sign-up may leave a profile behind.
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id")));
}

TEST_F(AuthRepositoryTest, ThePasswordNeverReachesALogADetailOrAFile) {
    const QString secret = QStringLiteral("s3cret-Pa55");
    account(kPhone, secret);
    await(m_client->signOut());
    // A backend that quotes its arguments back in its messages.
    m_standin->refuseNext("fn_pharmacies_for_sign_in", "22P02",
                          "invalid input syntax: \"" + secret.toStdString() + "\"");
    m_standin->refuseNext("token:password", "invalid_credentials",
                          "no account for password " + secret.toStdString());
    const AuthResult refused = await(repository().signIn(kPhone, secret));
    EXPECT_FALSE(refused.detail.value_or(QString()).contains(secret));
    m_standin->refuseNext("signup", "weak_password", "password " + secret.toStdString());
    const AuthResult weak = await(repository().signUp(QStringLiteral("07801234567"), secret));
    // The kind of failure is still recognised from the code although the message cannot be passed
    // on as it came.
    EXPECT_EQ(weak.failure, AuthFailure::weakPassword);
    EXPECT_FALSE(weak.detail.value_or(QString()).contains(secret));
    // A successful sign-in is included so that the searches below cover what that path writes as
    // well.
    EXPECT_TRUE(await(repository().signIn(kPhone, secret)).ok());
    EXPECT_FALSE(logMentions(secret));

    // Walks the fixture's whole directory, subdirectories included, and compares raw bytes. It
    // finds the password only where it is stored verbatim as UTF-8.
    QDirIterator files(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }
    // Looks for a fragment, so a shortened or wrapped password in a stored value is found too.
    EXPECT_EQ(count("SELECT count(*) FROM device_state WHERE value LIKE '%s3cret%'"), 0);
}

// ---- sign-up ---------------------------------------------------------------

TEST_F(AuthRepositoryTest, SignUpRefusalsMapToTheirKinds) {
    struct Row {
        const char* code;
        const char* message;
        AuthFailure expected;
    };
    // Each kind is reached by its code and, where the code is empty, by the wording of the
    // message. `kPhone` is well formed, so a refused address counts as `signupDisabled` and not as
    // a bad phone. The last row matches neither way and falls through to `unknown`.
    const std::vector<Row> rows = {
        {"user_already_exists", "x", AuthFailure::phoneTaken},
        {"email_exists", "x", AuthFailure::phoneTaken},
        {"", "User already registered", AuthFailure::phoneTaken},
        {"email_address_invalid", "x", AuthFailure::signupDisabled},
        {"", "Email address \"a\" is invalid", AuthFailure::signupDisabled},
        {"weak_password", "x", AuthFailure::weakPassword},
        {"", "Password should be at least 6 characters.", AuthFailure::weakPassword},
        {"signup_disabled", "x", AuthFailure::signupDisabled},
        {"", "Signups not allowed for this instance", AuthFailure::signupDisabled},
        {"over_request_rate_limit", "Too many requests", AuthFailure::unknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // Armed once per row, since each refusal is used up by the sign-up that follows.
        m_standin->refuseNext("signup", row.code, row.message, 422);
        const AuthResult r = await(repository().signUp(kPhone, kPassword));
        EXPECT_EQ(r.failure, row.expected);
        // Here the backend's message is handed on unchanged as the detail, including for kinds
        // that were recognised by code.
        EXPECT_EQ(r.detail, QString::fromUtf8(row.message));
    }
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id")));
}

TEST_F(AuthRepositoryTest, SignUpKeepsOnlyAValidInvitationCode) {
    EXPECT_TRUE(
        await(repository().signUp(kPhone, kPassword, QStringLiteral(" ab cd ef gh "))).ok());
    // The code is normalised before it is stored: spaces go and letters become capitals, so " ab
    // cd ef gh " is kept as the eight characters ABCDEFGH.
    EXPECT_EQ(stateOf(QStringLiteral("pending_claim_code")), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(stateOf(QStringLiteral("profile_id")), m_client->userId());
    await(m_client->signOut());
    // An invalid code does not stop the sign-up; the account is created and the code is dropped.
    // The code pending from the first account is gone by then as well.
    EXPECT_TRUE(
        await(repository().signUp(QStringLiteral("07801234567"), kPassword, QStringLiteral("IO01")))
            .ok());
    EXPECT_FALSE(stateOf(QStringLiteral("pending_claim_code")));
    // An account that exists already.
    await(m_client->signOut());
    EXPECT_EQ(await(repository().signUp(kPhone, kPassword)).failure, AuthFailure::phoneTaken);
}

// ---- pharmacies and invitations ---------------------------------------------

TEST_F(AuthRepositoryTest, CreatePharmacyRefusals) {
    account();
    // Compared after the blank name to show that the missing field is refused before a request is
    // made.
    const int calls = m_standin->requestCount("fn_create_pharmacy");
    const AuthResult blank = await(repository().createPharmacy(
        QStringLiteral("  "), QStringLiteral("أمل"), {}, {}, QStringLiteral("06:00"), 250));
    EXPECT_EQ(blank.failure, AuthFailure::unknown);
    EXPECT_EQ(blank.detail, QStringLiteral("required"));
    EXPECT_EQ(m_standin->requestCount("fn_create_pharmacy"), calls);

    struct Row {
        const char* code;
        AuthFailure expected;
    };
    // P0001 means "exists" here because this device has not recorded a creation of its own. Codes
    // without a meaning of their own become `unknown`, and the message is kept as the detail in
    // every row.
    for (const Row& row : std::vector<Row>{{"P0001", AuthFailure::pharmacyExists},
                                           {"42501", AuthFailure::wrongCredentials},
                                           {"PGRST202", AuthFailure::unknown},
                                           {"23514", AuthFailure::unknown}}) {
        SCOPED_TRACE(row.code);
        m_standin->refuseNext("fn_create_pharmacy", row.code, "refused");
        const AuthResult r = await(repository().createPharmacy(
            QStringLiteral("صيدلية"), QStringLiteral("أمل"), {}, {}, QStringLiteral("06:00"), 250));
        EXPECT_EQ(r.failure, row.expected);
        EXPECT_EQ(r.detail, QStringLiteral("refused"));
    }
    // A dropped request is `offline` rather than `unknown`, as the backend gave no answer to
    // interpret.
    m_standin->dropNext("fn_create_pharmacy");
    EXPECT_EQ(await(repository().createPharmacy(QStringLiteral("صيدلية"), QStringLiteral("أمل"), {},
                                                {}, QStringLiteral("06:00"), 250))
                  .failure,
              AuthFailure::offline);
}

TEST_F(AuthRepositoryTest, CreatedPharmacyIsInTheClaimsAndASecondTryAfterItIsNotAFailure) {
    account();
    // The name has spaces around it and the third argument is a lone space. The checks below
    // expect the trimmed name and a null licence number, not an empty text.
    const AuthResult created = await(repository().createPharmacy(
        QStringLiteral(" صيدلية النور "), QStringLiteral("أمل"), QStringLiteral(" "),
        QStringLiteral("بغداد"), QStringLiteral("06:00"), 250));
    ASSERT_TRUE(created.ok());
    // False because the token was refreshed after the creation; the next check reads the new
    // pharmacy's id from that token.
    EXPECT_FALSE(created.claimsStale);
    const json pharmacies = m_standin->store().rows("pharmacies");
    // Has to stop the test on failure, since the lines below index the first row.
    ASSERT_EQ(pharmacies.size(), 1u);
    EXPECT_EQ(pharmacies[0]["name"], "صيدلية النور");
    EXPECT_TRUE(pharmacies[0]["license_no"].is_null());
    EXPECT_EQ(AccessClaims::read(m_client->accessToken()).pharmacyId,
              QString::fromStdString(pharmacies[0]["id"].get<std::string>()));

    // The backend answers P0001 now; after a creation recorded on this device
    // that means "refresh and download", not "exists".
    const AuthResult again =
        await(repository().createPharmacy(QStringLiteral("صيدلية النور"), QStringLiteral("أمل"), {},
                                          {}, QStringLiteral("06:00"), 250));
    EXPECT_TRUE(again.ok());
    // Another device of the same account has no such record.
    await(pool().write(
        [](db::Connection& c) { c.exec("DELETE FROM device_state WHERE id LIKE 'onboarded:%'"); }));
    EXPECT_EQ(
        await(repository().createPharmacy(QStringLiteral("صيدلية النور"), QStringLiteral("أمل"), {},
                                          {}, QStringLiteral("06:00"), 250))
            .failure,
        AuthFailure::pharmacyExists);
}

TEST_F(AuthRepositoryTest, ARefreshThatFailsAfterCreationMarksTheClaimsStale) {
    account();
    // Armed after `account()`, so that it hits the refresh that follows the creation.
    m_standin->dropNext("token:refresh_token");
    const AuthResult created = await(repository().createPharmacy(
        QStringLiteral("صيدلية"), QStringLiteral("أمل"), {}, {}, QStringLiteral("06:00"), 250));
    EXPECT_TRUE(created.ok()) << "the pharmacy exists on the backend";
    // Success with this flag tells the caller that the pharmacy exists but the token in hand still
    // predates it. Reporting a failure instead would invite a second creation, which the backend
    // refuses.
    EXPECT_TRUE(created.claimsStale);
}

TEST_F(AuthRepositoryTest, ClaimInvitationCodesAndRefusals) {
    account();
    const int calls = m_standin->requestCount("fn_claim_staff_invite");
    EXPECT_EQ(await(repository().claimInvitation()).failure, AuthFailure::badCode)
        << "no code and nothing pending";
    // Stored directly, so the code is pending without a sign-up that carried it.
    await(pool().write([](db::Connection& c) {
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES ('pending_claim_code', "
            "'ABCDEFGH', '2026-01-01')");
    }));
    // A code passed in takes precedence over the pending one. When it is invalid the call fails
    // locally and does not fall back to the pending code, which stays stored.
    EXPECT_EQ(await(repository().claimInvitation(QStringLiteral("1O"))).failure,
              AuthFailure::badCode);
    EXPECT_EQ(stateOf(QStringLiteral("pending_claim_code")), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(m_standin->requestCount("fn_claim_staff_invite"), calls);

    struct Row {
        const char* code;
        AuthFailure expected;
    };
    // No code is passed, so each call uses the pending one. These refusals must keep it, or the
    // person would have to enter it again for the next try.
    for (const Row& row : std::vector<Row>{{"P0001", AuthFailure::pharmacyExists},
                                           {"42501", AuthFailure::wrongCredentials},
                                           {"22023", AuthFailure::unknown}}) {
        SCOPED_TRACE(row.code);
        m_standin->refuseNext("fn_claim_staff_invite", row.code, "refused");
        EXPECT_EQ(await(repository().claimInvitation()).failure, row.expected);
        EXPECT_EQ(stateOf(QStringLiteral("pending_claim_code")), QStringLiteral("ABCDEFGH"));
    }
    m_standin->dropNext("fn_claim_staff_invite");
    EXPECT_EQ(await(repository().claimInvitation()).failure, AuthFailure::offline);

    // A backend without the one-parameter form: the code-less call is made
    // once, and its P0002 (no invitation) drops the pending code.
    const int before = m_standin->requestCount("fn_claim_staff_invite");
    m_standin->refuseNext("fn_claim_staff_invite", "PGRST202", "no such function", 404);
    EXPECT_EQ(await(repository().claimInvitation()).failure, AuthFailure::badCode);
    // Two requests: the one with the code and the one without. A third would mean that the
    // fallback repeats.
    EXPECT_EQ(m_standin->requestCount("fn_claim_staff_invite") - before, 2);
    EXPECT_FALSE(stateOf(QStringLiteral("pending_claim_code")));
}

// "Already claimed from this device" holds for that claim only: another
// code is a bad code, and once the pharmacy's profile has been pulled the
// marker is gone.
TEST_F(AuthRepositoryTest, OnlyTheSameClaimRefusedAgainCountsAsDone) {
    const QString staffPhone = QStringLiteral("07705556664");
    const QString code = invitationFor(staffPhone);
    account(staffPhone);
    const QString user = m_client->userId().value_or(QString());
    ASSERT_TRUE(await(repository().claimInvitation(code)).ok());
    // The marker is stored under the user's id and its value includes the claimed code. That is
    // what lets the repository tell the same claim from a different one.
    const auto marker = stateOf(QStringLiteral("onboarded:") + user);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->contains(code)) << marker->toStdString();

    // With the marker present, any refusal could be mistaken for an earlier success. Another code
    // must still fail.
    EXPECT_EQ(await(repository().claimInvitation(QStringLiteral("ZZZZZZZZ"))).failure,
              AuthFailure::badCode);
    // The same code again (its answer was lost, say): the backend's "no such
    // invitation" is this device's own claim.
    EXPECT_TRUE(await(repository().claimInvitation(code)).ok());
    // A creation refused with "exists" is not that claim either.
    EXPECT_EQ(await(repository().createPharmacy(QStringLiteral("صيدلية"), QStringLiteral("أمل"), {},
                                                {}, QStringLiteral("06:00"), 250))
                  .failure,
              AuthFailure::pharmacyExists);

    // The pull brings the profile of that pharmacy: the marker goes.
    const std::string pharmacy =
        m_standin->store().rows("pharmacies").back()["id"].get<std::string>();
    // Stands in for a pull by writing the rows directly. The profile carries the signed-in user's
    // id and the inviting pharmacy, which is the pair that ends the onboarding.
    sql({"INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('" + pharmacy +
             "', 'صيدلية الدعوة', 'x', 'x')",
         "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
         "updated_at) VALUES ('" +
             user.toStdString() + "', '" + pharmacy + "', 'موظف مدعو', 'cashier', 1, 'x', 'x')"});
    // The same call succeeded a few lines up. With the profile present locally, the refusal is
    // taken at face value again.
    EXPECT_EQ(await(repository().claimInvitation(code)).failure, AuthFailure::badCode);
    EXPECT_FALSE(stateOf(QStringLiteral("onboarded:") + user));
}

TEST_F(AuthRepositoryTest, InvitationPreviewRefusals) {
    const int calls = m_standin->requestCount("fn_invitation_for_claim_code");
    // The lookup holds either an invitation or an `AuthResult`. Finding an invitation gives a null
    // pointer here and so counts as "not this failure".
    auto isFailure = [](const CodeLookup& lookup, AuthFailure kind) {
        const auto* result = std::get_if<AuthResult>(&lookup);
        return result && result->failure == kind;
    };
    EXPECT_TRUE(isFailure(await(repository().invitationForCode(QStringLiteral("short"))),
                          AuthFailure::badCode));
    // The malformed code was refused without asking the backend.
    EXPECT_EQ(m_standin->requestCount("fn_invitation_for_claim_code"), calls);
    EXPECT_TRUE(isFailure(await(repository().invitationForCode(QStringLiteral("ABCDEFGH"))),
                          AuthFailure::badCode))
        << "an empty list";
    // P0002 and an empty list mean the same to the caller: no such invitation. Other codes, such
    // as P0001 below, are not blamed on the code entered.
    m_standin->refuseNext("fn_invitation_for_claim_code", "P0002", "gone");
    EXPECT_TRUE(isFailure(await(repository().invitationForCode(QStringLiteral("ABCDEFGH"))),
                          AuthFailure::badCode));
    m_standin->refuseNext("fn_invitation_for_claim_code", "P0001", "odd");
    EXPECT_TRUE(isFailure(await(repository().invitationForCode(QStringLiteral("ABCDEFGH"))),
                          AuthFailure::unknown));
    m_standin->dropNext("fn_invitation_for_claim_code");
    EXPECT_TRUE(isFailure(await(repository().invitationForCode(QStringLiteral("ABCDEFGH"))),
                          AuthFailure::offline));
}

// ---- deletion and sign-out ----------------------------------------------------

TEST_F(AuthRepositoryTest, DeletingAnOwnersAccountSchedulesThePharmacyAndStaysSignedIn) {
    account();
    ASSERT_TRUE(await(repository().createPharmacy(QStringLiteral("صيدلية"), QStringLiteral("أمل"),
                                                  {}, {}, QStringLiteral("06:00"), 250))
                    .ok());
    // The password is checked before anything is scheduled, so a wrong one returns no deletion.
    const DeletionOutcome wrong = await(repository().deleteAccount(QStringLiteral("nope")));
    EXPECT_EQ(wrong.result.failure, AuthFailure::wrongCredentials);
    EXPECT_FALSE(wrong.deletion);

    const DeletionOutcome outcome = await(repository().deleteAccount(kPassword));
    ASSERT_TRUE(outcome.result.ok());
    ASSERT_TRUE(outcome.deletion);
    EXPECT_EQ(outcome.deletion->kind, AccountDeletionKind::pharmacy);
    ASSERT_TRUE(outcome.deletion->purgeAfter);
    // The session stays open for an owner, and the cancellation further down needs it.
    EXPECT_TRUE(m_client->userId());
    const auto pending = await(repository().pendingPharmacyDeletion());
    ASSERT_TRUE(pending);
    // The date read back later must be the one announced when the deletion was requested.
    EXPECT_EQ(*pending, *outcome.deletion->purgeAfter);

    EXPECT_TRUE(await(repository().cancelPharmacyDeletion()).ok());
    EXPECT_FALSE(await(repository().pendingPharmacyDeletion()));
    m_standin->dropNext("fn_cancel_pharmacy_deletion");
    // Nothing is pending any more, but a lost connection is still reported as such and not as a
    // success.
    EXPECT_EQ(await(repository().cancelPharmacyDeletion()).failure, AuthFailure::offline);
}

TEST_F(AuthRepositoryTest, DeletingAnAccountWithoutAPharmacySignsOut) {
    ASSERT_TRUE(await(repository().signUp(kPhone, kPassword)).ok());
    // An account without a pharmacy has nothing to cancel, which is a refusal and not a silent
    // success.
    EXPECT_EQ(await(repository().cancelPharmacyDeletion()).failure, AuthFailure::notPermitted);
    m_standin->refuseNext("fn_delete_my_account", "P0001", "not now");
    // A refused deletion leaves the account and its session in place, as the next call succeeds
    // with the same password.
    EXPECT_EQ(await(repository().deleteAccount(kPassword)).result.failure, AuthFailure::unknown);

    const DeletionOutcome outcome = await(repository().deleteAccount(kPassword));
    ASSERT_TRUE(outcome.result.ok());
    EXPECT_EQ(outcome.deletion->kind, AccountDeletionKind::account);
    // Unlike the owner's case, the deletion takes effect at once: the session ends and the stored
    // profile is cleared.
    EXPECT_FALSE(m_client->userId());
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id")));
    EXPECT_EQ(await(repository().deleteAccount(kPassword)).result.failure, AuthFailure::offline)
        << "no session left";
}

TEST_F(AuthRepositoryTest, ReturnToPinPrefersWhoSignedOutLast) {
    ASSERT_TRUE(await(repository().signUp(kPhone, kPassword)).ok());
    // Read before signing out, because the client has no user id to give afterwards.
    const QString me = *m_client->userId();
    m_standin->dropNext("logout");
    await(repository().signOut());
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id"))) << "a failed backend sign-out goes on";
    // "a" comes first in the list, yet the person who signed out last is chosen because they are
    // among the candidates.
    await(repository().returnToPin({QStringLiteral("a"), me}));
    EXPECT_EQ(stateOf(QStringLiteral("profile_id")), me);
    // The last person is not in this list, so the first candidate is taken.
    await(repository().returnToPin({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(stateOf(QStringLiteral("profile_id")), QStringLiteral("a"));
    // An empty list changes nothing: "a" from the call before stays the stored profile.
    await(repository().returnToPin({}));
    EXPECT_EQ(stateOf(QStringLiteral("profile_id")), QStringLiteral("a"));
}

}  // namespace
}  // namespace velora
