/*
 * Follows a client's session through sign-up, sign-in, refresh, restart and sign-out, and checks
 * the state changes it emits on the way. Lifetimes and retries run on the fixture's test clock, so
 * a test advances it to make a timer due. The answer then still comes over a real socket, which is
 * why an advance is followed by a wait on the event loop. Clients made in turn share one folder
 * and one event list, so a later client finds what an earlier one stored, and some tests clear the
 * list in between.
 */
#include "backend_fixture.h"

#include <QDir>

namespace velora::backend::testing {
namespace {

class AuthFlowTest : public BackendFixture {};

TEST_F(AuthFlowTest, SignUpSignOutSignInAndRefreshEmitTheirChanges) {
    auto backend = client();
    // Nothing is stored yet, but the restore still emits initialSession, the first entry in the
    // list compared at the end.
    wait(backend->restoreSession());
    EXPECT_EQ(backend->currentSession(), std::nullopt);

    const AuthResponse up =
        wait(backend->signUp(email(QStringLiteral("9647701111111")), QStringLiteral("secret-123")));
    // Stops the test here, since the lines below dereference both.
    ASSERT_TRUE(up.session && up.user);
    EXPECT_EQ(backend->userId(), up.user->id);
    EXPECT_EQ(backend->email(), email(QStringLiteral("9647701111111")));
    EXPECT_EQ(backend->authState().change, AuthChange::signedIn);

    wait(backend->signOut());
    EXPECT_EQ(backend->currentSession(), std::nullopt);
    EXPECT_FALSE(
        QFile::exists(m_dir.filePath(QStringLiteral("a/") + BackendClient::sessionFileName())));

    const AuthResponse in = wait(backend->signInWithPassword(email(QStringLiteral("9647701111111")),
                                                             QStringLiteral("secret-123")));
    ASSERT_TRUE(in.session);
    EXPECT_EQ(in.user->id, up.user->id);
    const QString before = backend->currentSession()->refreshToken;

    // The timer refreshes a minute before the hour is up; nothing sooner.
    m_clock.advance(3600 * 1000 - 61 * 1000);
    // The clock stands at 3539 s, one second before the refresh is due at 3600 - 60 = 3540 s. This
    // pass lets an event that came too early show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_events.back(), AuthChange::signedIn);
    m_clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return m_events.back() == AuthChange::tokenRefreshed; }));
    EXPECT_NE(backend->currentSession()->refreshToken, before) << "refresh tokens rotate";
    EXPECT_EQ(backend->userId(), up.user->id);
    // The new hour counts from the moment of the refresh, not from the end of the old one.
    EXPECT_EQ(m_clock.now().toUTC().secsTo(backend->currentSession()->expiresAt), 3600);

    // The old refresh token was used up by the refresh.
    wait(backend->fetchUser());
    wait(backend->signOut());
    // The complete order, with one entry for each change: the token refresh does not add a second
    // signedIn.
    EXPECT_EQ(m_events, (std::vector{AuthChange::initialSession, AuthChange::signedIn,
                                     AuthChange::signedOut, AuthChange::signedIn,
                                     AuthChange::tokenRefreshed, AuthChange::signedOut}));
}

TEST_F(AuthFlowTest, ConcurrentRefreshesShareOneRequest) {
    auto backend = client();
    wait(backend->signUp(email(QStringLiteral("9647701111112")), QStringLiteral("secret-123")));
    // Each task is awaited at once: a finished task that nobody awaited
    // keeps no result.
    std::optional<BackendSession> a;
    std::optional<BackendSession> b;
    // The lambda captures nothing; what the coroutine needs after it suspends travels in its
    // parameters. The results go to a and b, which outlive both tasks.
    auto collect = [](QCoro::Task<BackendSession> task,
                      std::optional<BackendSession>* out) -> QCoro::Task<> {
        *out = co_await std::move(task);
    };
    // QCoro tasks start running when called, so both refreshes are under way before the event loop
    // turns.
    auto first = collect(backend->refreshSession(), &a);
    auto second = collect(backend->refreshSession(), &b);
    ASSERT_TRUE(waitUntil([&] { return a && b; }));
    EXPECT_EQ(a, b);
    // Since a refresh uses up its token, a second request with the same one could be refused; the
    // second caller has to join the first.
    EXPECT_EQ(standin().requestCount("token:refresh_token"), 1);
}

TEST_F(AuthFlowTest, SessionSurvivesARestartSealed) {
    QString userId;
    QString token;
    {
        // The client is destroyed at the end of this block without signing out, so its session
        // file stays behind for the next one.
        auto first = client();
        wait(first->signUp(email(QStringLiteral("9647702222222")), QStringLiteral("secret-123")));
        userId = *first->userId();
        token = *first->accessToken();
    }
    QFile file(m_dir.filePath(QStringLiteral("a/") + BackendClient::sessionFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains(token.toLatin1()));
    EXPECT_FALSE(stored.contains(userId.toLatin1()));

    // Drops the first client's entries, so the comparison below sees the second client alone.
    m_events.clear();
    auto second = client();
    wait(second->restoreSession());
    EXPECT_EQ(m_events, std::vector{AuthChange::initialSession});
    EXPECT_EQ(second->userId(), userId);
    EXPECT_EQ(second->accessToken(), token);
    // The restored token works against the backend.
    EXPECT_TRUE(wait(second->call(QStringLiteral("fn_pending_pharmacy_deletion"))).is_array());
}

TEST_F(AuthFlowTest, StaleStoredSessionIsRefreshedAndForeignOneIsDropped) {
    {
        auto first = client();
        wait(first->signUp(email(QStringLiteral("9647703333333")), QStringLiteral("secret-123")));
    }
    // Two hours are past the token's one-hour life, so the stored session has expired when it is
    // read.
    m_clock.advance(2 * 3600 * 1000);
    auto second = client();
    wait(second->restoreSession());
    // Moves no time; it lets a refresh that is due at once fire.
    m_clock.advance(0);
    ASSERT_TRUE(waitUntil([&] { return m_events.back() == AuthChange::tokenRefreshed; }));
    // Releases the client before another one opens the same folder. The session file stays.
    second.reset();

    // Sealed on another machine: unreadable here, so the device starts signed out.
    QFile other(m_dir.filePath(QStringLiteral("other-id")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("ffffffffffffffffffffffffffffffff");
    // Closing flushes the id to disk before the protector is given the path.
    other.close();
    m_events.clear();
    // Same folder, other machine id: the session file is found but cannot be unsealed. It is then
    // removed, and the start still reports initialSession.
    auto third = client(QStringLiteral("a"), protector(other.fileName()));
    wait(third->restoreSession());
    EXPECT_EQ(third->currentSession(), std::nullopt);
    EXPECT_EQ(m_events, std::vector{AuthChange::initialSession});
    EXPECT_FALSE(
        QFile::exists(m_dir.filePath(QStringLiteral("a/") + BackendClient::sessionFileName())));
}

TEST_F(AuthFlowTest, RefusedRefreshSignsOut) {
    auto backend = client();
    wait(backend->signUp(email(QStringLiteral("9647704444444")), QStringLiteral("secret-123")));
    standin().refuseNext("token:refresh_token", "refresh_token_not_found", "Invalid Refresh Token");
    // A refusal is final, so the session ends, unlike the lost connection in the next test, which
    // keeps it.
    EXPECT_THROW(wait(backend->refreshSession()), AuthError);
    EXPECT_EQ(backend->currentSession(), std::nullopt);
    EXPECT_EQ(m_events.back(), AuthChange::signedOut);
}

TEST_F(AuthFlowTest, OfflineRefreshKeepsTheSessionAndRetries) {
    auto backend = client();
    wait(backend->signUp(email(QStringLiteral("9647705555555")), QStringLiteral("secret-123")));
    // Armed before the clock moves, because the timer starts the refresh and not the test. It
    // covers one request, so the retry gets through.
    standin().dropNext("token:refresh_token");
    m_clock.advance(3600 * 1000 - 60 * 1000);
    ASSERT_TRUE(waitUntil([&] { return standin().requestCount("token:refresh_token") == 1; }));
    // The failed refresh leaves the session and arms a retry.
    ASSERT_TRUE(waitUntil([&] { return m_clock.pendingTimers() == 1; }));
    EXPECT_TRUE(backend->currentSession().has_value());
    // The retry is due within five seconds of the failure.
    m_clock.advance(5000);
    ASSERT_TRUE(waitUntil([&] { return m_events.back() == AuthChange::tokenRefreshed; }));
}

class ConfirmingBackendTest : public BackendFixture {
protected:
    // Turns on the store option under which a sign-up returns a user but no session.
    ConfirmingBackendTest() : BackendFixture(standin::StandinStore::Options{true}) {}
};

TEST_F(ConfirmingBackendTest, SignUpWithConfirmationOpensNoSession) {
    auto backend = client();
    const AuthResponse up =
        wait(backend->signUp(email(QStringLiteral("9647706666666")), QStringLiteral("secret-123")));
    EXPECT_FALSE(up.session.has_value());
    ASSERT_TRUE(up.user.has_value());
    EXPECT_FALSE(up.user->id.isEmpty());
    // No session means no signedIn, and restoreSession was not called, so there is no
    // initialSession either.
    EXPECT_TRUE(m_events.empty());
}

}  // namespace
}  // namespace velora::backend::testing
