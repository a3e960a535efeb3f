#include "backend_fixture.h"

#include <QTcpServer>

namespace velora::backend::testing {
namespace {

class FailureTest : public BackendFixture {};

TEST_F(FailureTest, RestRefusalsCarryCodeMessageDetailsAndHint) {
    auto backend = client();
    // The account needs a pharmacy already, so that the last part of the test can be refused a
    // second one.
    owner(*backend);
    standin().refuseNext("fn_claim_staff_invite", "P0002", "invitation not found");
    // Caught by hand where the error's fields are checked; EXPECT_THROW would test the type alone.
    try {
        wait(backend->call(QStringLiteral("fn_claim_staff_invite"), {{"p_code", "ABCDEFGH"}}));
        FAIL() << "no refusal";
    } catch (const RestError& error) {
        EXPECT_EQ(error.code(), "P0002");
        EXPECT_EQ(error.message(), "invitation not found");
    }
    // A signature the backend lacks, as the REST interface words it.
    try {
        // The armed refusal is used up, so this one arises from the argument name p_cod. Functions
        // are looked up by name and argument names together, hence a 404 and not a complaint about
        // a missing argument.
        wait(backend->call(QStringLiteral("fn_claim_staff_invite"), {{"p_cod", "X"}}));
        FAIL() << "no refusal";
    } catch (const RestError& error) {
        EXPECT_EQ(error.code(), "PGRST202");
        EXPECT_EQ(error.httpStatus(), 404);
        EXPECT_FALSE(error.details().isEmpty());
    }
    // The backend's own refusal of a second pharmacy for the same account.
    json second = {{"p_name", "Second"}, {"p_owner_name", "Owner"},     {"p_license_no", nullptr},
                   {"p_city", nullptr},  {"p_day_start_time", "00:00"}, {"p_cash_rounding", 250}};
    // The arguments match the signature this time, so the refusal comes from inside the function.
    // P0001 is PostgreSQL's code for an exception raised without a code of its own.
    try {
        wait(backend->call(QStringLiteral("fn_create_pharmacy"), second));
        FAIL() << "no refusal";
    } catch (const RestError& error) {
        EXPECT_EQ(error.code(), "P0001");
    }
}

TEST_F(FailureTest, AccountServiceRefusalsCarryTheirCode) {
    auto backend = client();
    // This account must exist first: the wrong password and the duplicate sign-up below both
    // depend on it.
    wait(backend->signUp(email(QStringLiteral("9647701000001")), QStringLiteral("secret-123")));
    struct Case {
        QString email;
        QString password;
        bool signUp;
        QString code;
    };
    const std::vector<Case> cases = {
        {email(QStringLiteral("9647701000001")), QStringLiteral("wrong-pass"), false,
         QStringLiteral("invalid_credentials")},
        {email(QStringLiteral("9647701000001")), QStringLiteral("secret-123"), true,
         QStringLiteral("user_already_exists")},
        {email(QStringLiteral("9647701000002")), QStringLiteral("123"), true,
         QStringLiteral("weak_password")},
        {QStringLiteral("not-an-email"), QStringLiteral("secret-123"), true,
         QStringLiteral("email_address_invalid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        try {
            if (c.signUp) {
                wait(backend->signUp(c.email, c.password));
            } else {
                wait(backend->signInWithPassword(c.email, c.password));
            }
            // Does not return from the test as FAIL would, so the remaining cases still run.
            ADD_FAILURE() << "no refusal";
        } catch (const AuthError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_FALSE(error.message().isEmpty());
            EXPECT_GE(error.httpStatus(), 400);
        }
    }
    // The older answer form {error, error_description} reads the same way.
    standin().refuseNext("signup", "signup_disabled", "Signups not allowed for this instance", 422);
    // The account number is new and the password long enough, so the armed refusal is what
    // answers, with its own status of 422.
    try {
        wait(backend->signUp(email(QStringLiteral("9647701000003")), QStringLiteral("secret-123")));
        ADD_FAILURE() << "no refusal";
    } catch (const AuthError& error) {
        EXPECT_EQ(error.code(), "signup_disabled");
        EXPECT_EQ(error.httpStatus(), 422);
    }
}

TEST_F(FailureTest, NoAnswerIsOffline) {
    auto backend = client();
    owner(*backend);
    const json none = json::object();
    const QString name = QStringLiteral("fn_pending_pharmacy_deletion");

    standin().dropNext("fn_pending_pharmacy_deletion");
    EXPECT_THROW(wait(backend->call(name, none)), OfflineError);

    // The lost answer: the backend did the work, the client cannot know.
    standin().loseNextAnswer("fn_cancel_pharmacy_deletion");
    // The client sees the same error as for a dropped request, although the work was done. A
    // caller cannot tell from it whether a repeat is harmless.
    EXPECT_THROW(wait(backend->call(QStringLiteral("fn_cancel_pharmacy_deletion"), none)),
                 OfflineError);
    // One request: the client does not repeat by itself a call whose outcome is unknown.
    EXPECT_EQ(standin().requestCount("fn_cancel_pharmacy_deletion"), 1);

    // Nobody listening at all.
    QTcpServer probe;
    // Lets the system pick a free port; once the probe is closed, a connection to it is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    BackendClient nowhere(QStringLiteral("http://127.0.0.1:%1").arg(port),
                          QString::fromLatin1(kAnonKey), m_dir.filePath(QStringLiteral("z")),
                          protector(), m_clock);
    EXPECT_THROW(wait(nowhere.call(name, none)), OfflineError);
    // Account service calls report a missing connection with the same type as function calls, not
    // as AuthError.
    EXPECT_THROW(wait(nowhere.signInWithPassword(email(QStringLiteral("9647701234567")),
                                                 QStringLiteral("x"))),
                 OfflineError);

    // The next call goes through again.
    EXPECT_TRUE(wait(backend->call(name, none)).is_array());
}

TEST_F(FailureTest, SlowAnswerTimesOut) {
    auto backend = client();
    // Well under the 1000 ms delay armed below, so the client gives up before the answer is sent.
    backend->setTimeoutMs(300);
    standin().delayNext("fn_invitation_for_claim_code", 1000);
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        wait(backend->call(QStringLiteral("fn_invitation_for_claim_code"),
                           {{"p_code", "ABCDEFGH"}}));
        FAIL() << "no time-out";
    } catch (const OfflineError& error) {
        // Tells a time-out from a connection that failed, as both have the same type.
        EXPECT_TRUE(error.timedOut());
    }
    // Measured in real time, as the test clock is not moved here. The lower bound leaves 50 ms for
    // a coarse timer; the upper one, below the 1000 ms delay, shows that the client did not wait
    // for the answer.
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_LT(elapsed.elapsed(), 900);
}

TEST_F(FailureTest, AnswerThatMustBeAnObject) {
    auto backend = client();
    owner(*backend);
    const QString name = QStringLiteral("fn_pending_pharmacy_deletion");
    // Callers that read lists are free to.
    EXPECT_TRUE(wait(backend->call(name)).is_array());
    // The same answer that call accepted above is refused here: the check on the type belongs to
    // callObject. The message names the function and the type that came.
    try {
        wait(backend->callObject(name));
        FAIL() << "no failure";
    } catch (const AnswerShapeError& error) {
        EXPECT_EQ(error.message(),
                  "fn_pending_pharmacy_deletion returned array, expected an object");
    }
    // A function that answers nothing gives null, which is no object either.
    EXPECT_TRUE(wait(backend->call(QStringLiteral("fn_cancel_pharmacy_deletion"))).is_null());
    try {
        wait(backend->callObject(QStringLiteral("fn_cancel_pharmacy_deletion")));
        FAIL() << "no failure";
    } catch (const AnswerShapeError& error) {
        EXPECT_EQ(error.message(), "fn_cancel_pharmacy_deletion returned null, expected an object");
    }
    // The accepted case: an object passes through unchanged in type.
    EXPECT_TRUE(wait(backend->callObject(QStringLiteral("fn_delete_my_account"))).is_object());
}

TEST_F(FailureTest, WrongAnonymousKeyIsRefused) {
    BackendClient stranger(QString::fromStdString(standin().url()), QStringLiteral("other-key"),
                           m_dir.filePath(QStringLiteral("s")), protector(), m_clock);
    try {
        // This client has not signed in, so the key is all it can identify itself with.
        wait(stranger.call(QStringLiteral("fn_invitation_for_claim_code"), {{"p_code", "X"}}));
        FAIL() << "no refusal";
    } catch (const RestError& error) {
        EXPECT_EQ(error.httpStatus(), 401);
        // The status doubles as the code in this refusal, so callers that look at the code alone
        // still get a value.
        EXPECT_EQ(error.code(), "401");
    }
}

}  // namespace
}  // namespace velora::backend::testing
