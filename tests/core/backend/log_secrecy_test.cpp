/*
 * Takes a client through a session's whole life, failures included, while a listener gathers the
 * log records, then searches the joined text for values that must not be in it. The list of
 * secrets grows along the way, since sign-up, refresh and sign-in each bring new tokens.
 */
#include "backend_fixture.h"

#include "core/utils/logger.h"

#include <QStringList>

#include <mutex>

namespace velora::backend::testing {
namespace {

class LogSecrecyTest : public BackendFixture {};

// Every line any logger writes during a whole run of sign-up, sign-in, calls,
// table writes, refusals and failures: none may carry a password, a token or
// a request or answer body.
TEST_F(LogSecrecyTest, NoSecretOrBodyReachesTheLog) {
    // Guards the list in case records arrive from more than one thread.
    std::mutex mutex;
    QStringList lines;
    // At the Info level set again at the end, finer lines would be missed and the search would
    // prove less.
    logging::setRootLevel(LogLevel::Fine);
    // The listener holds references to the local mutex and list, so it must be removed before this
    // function returns. Error text and stack traces are kept too, as a secret could slip out there
    // as well.
    logging::setListener([&](const LogRecord& record) {
        std::lock_guard lock(mutex);
        lines << logging::formatLine(record) << record.error.value_or(QString())
              << record.stackTrace.value_or(QString());
    });

    const QString password = QStringLiteral("Pa55-word-never-logged");
    QStringList secrets{password};
    {
        auto backend = client();
        wait(backend->restoreSession());
        wait(backend->signUp(email(QStringLiteral("9647708888888")), password));
        // Noted straight away, because the refresh below replaces the session.
        secrets << *backend->accessToken() << backend->currentSession()->refreshToken;
        wait(backend->call(QStringLiteral("fn_create_pharmacy"),
                           {{"p_name", "Body-Marker-Pharmacy"},
                            {"p_owner_name", "Body-Marker-Owner"},
                            {"p_license_no", nullptr},
                            {"p_city", nullptr},
                            {"p_day_start_time", "00:00"},
                            {"p_cash_rounding", 250}}));
        wait(backend->refreshSession());
        secrets << *backend->accessToken() << backend->currentSession()->refreshToken;
        const QString pharmacy = QString::fromStdString(
            claims(*backend)["app_metadata"]["pharmacy_id"].get<std::string>());
        wait(backend->insert(QStringLiteral("staff_invites"),
                             {{"pharmacy_id", pharmacy.toStdString()},
                              {"invited_by", backend->userId()->toStdString()},
                              {"phone", "+9647707777777"},
                              {"full_name", "Body-Marker-Invitee"},
                              {"role", "cashier"}}));
        // The wrong password contains the right one, so the search for the right one would find
        // either in the log.
        EXPECT_THROW(wait(backend->signInWithPassword(email(QStringLiteral("9647708888888")),
                                                      password + QStringLiteral("x"))),
                     AuthError);
        // The dropped call takes the path for network failures, whose log lines differ from those
        // of a refusal.
        standin().dropNext("fn_pending_pharmacy_deletion");
        EXPECT_THROW(wait(backend->call(QStringLiteral("fn_pending_pharmacy_deletion"))),
                     OfflineError);
        wait(backend->signInWithPassword(email(QStringLiteral("9647708888888")), password));
        secrets << *backend->accessToken() << backend->currentSession()->refreshToken;
        wait(backend->signOut());
        auto restored = client();
        wait(restored->restoreSession());
    }
    // Removed after the block above has ended, so lines written as its clients go out of scope are
    // still gathered.
    logging::setListener({});
    logging::setRootLevel(LogLevel::Info);

    const QString all = lines.join(QLatin1Char('\n'));
    // Without these two checks an empty log would pass the test.
    EXPECT_TRUE(all.contains(QStringLiteral("POST /auth/v1/token")));
    EXPECT_TRUE(all.contains(QStringLiteral("POST /rest/v1/rpc/fn_create_pharmacy 200")));
    // These stand for request and answer bodies, the invited phone number, the token request's
    // parameters and the text of the failed sign-in.
    secrets << QStringLiteral("Body-Marker") << QStringLiteral("9647707777777")
            << QStringLiteral("grant_type") << QStringLiteral("Invalid login credentials");
    for (const QString& secret : secrets) {
        // A failure prints at most the first 24 characters of the value, enough to tell which one
        // leaked.
        EXPECT_FALSE(all.contains(secret)) << secret.left(24).toStdString();
    }
}

}  // namespace
}  // namespace velora::backend::testing
