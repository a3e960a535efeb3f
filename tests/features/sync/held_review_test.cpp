// The repair flows of the held transactions page over a seeded database:
// the acting person's right, a flow that runs once at a time, and the
// support file.

#include "features/sync/application/held_review.h"

#include "core/session/session_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <coroutine>

namespace velora {
namespace {

using json = nlohmann::ordered_json;
using testing::await;

// Shared by the payload that hold() writes and the text of closedMessage(), so the held row and
// the refusal name the same shift.
const char* const kHeldFlowShift = "0195a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// Holds each late post until the test lets it go.
class HeldFlowSink : public sync::LatePostSink {
public:
    // With a session always reported, an empty call list in a test comes from the right and not
    // from a missing sign-in.
    bool hasSession() const override { return true; }
    QCoro::Task<json> latePost(json, QString quarantineId, QString, std::optional<QString>,
                               QString) override {
        // Noted before the gate, so a test can see that a post has arrived while it is still held
        // there.
        calls.append(quarantineId);
        if (!open) {
            // Suspends only while the gate is closed and leaves its handle in the sink. There is
            // room for one handle, so only one post may wait at a time: a second would overwrite
            // the first, which could then not be resumed.
            struct Wait {
                HeldFlowSink* sink;
                bool await_ready() const { return sink->open; }
                void await_suspend(std::coroutine_handle<> h) { sink->waiting = h; }
                void await_resume() const {}
            };
            co_await Wait{this};
        }
        co_return json{{"status", "applied"}};
    }
    // Opens the gate before resuming, because the resumed flow may go straight on to its next
    // post, which must not wait again. The handle is taken out first, so a second call, such as
    // the one in TearDown, resumes nothing.
    void release() {
        open = true;
        if (auto h = std::exchange(waiting, {}))
            h.resume();
    }
    QStringList calls;
    // Open by default: posts run straight through unless a test closes the gate first.
    bool open = true;
    std::coroutine_handle<> waiting;
};

struct HeldFlowPerson {
    const char* role;
    bool right;
};

// Each test calls signIn() first, since it builds the container and the review; then hold() seeds
// rows and listed() waits for the review to show them before a flow is started.
class HeldReviewTest : public testing::ProviderFixture {
protected:
    // The container needs the person's profile and the seams as overrides, so signIn() makes it
    // once they are known.
    bool makesContainerAtSetUp() override { return false; }
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void TearDown() override {
        // A post still held, for instance after a failed assertion, finishes here while the review
        // exists. The review goes next, before the base tears down, as it was built on the
        // container.
        m_sink->release();
        m_review.reset();
        ProviderFixture::TearDown();
    }

    // The person at the till, and whether the database grants them the
    // review right.
    void signIn(HeldFlowPerson person) {
        const std::string role = person.role;
        sql({testing::insertRow("profiles", {{"id", "me"}, {"role", role}, {"is_active", "1"}})});
        // Without the right no row is written at all; the refusal is tested against a missing
        // grant, not one with allowed set to 0.
        if (person.right) {
            sql({testing::insertRow(
                "role_permissions",
                {{"role", role}, {"permission", "resolve_quarantine"}, {"allowed", "1"}})});
        }
        Profile profile;
        profile.id = QStringLiteral("me");
        profile.pharmacyId = QStringLiteral("ph");
        profile.role = QString::fromStdString(role);
        HeldRepairSeams seams;
        // The closure shares ownership of the sink, so the flows post into the same object whose
        // calls the test reads.
        seams.sink = [sink = m_sink](ProviderContainer&) { return sink; };
        seams.logPath = [this] { return m_logPath; };
        // Keeps the text in m_saved instead of writing a file, and answers success under the stem
        // with ".txt" added.
        seams.saveSupportFile = [this](ProviderContainer&, QString text,
                                       QString stem) -> QCoro::Task<ExportResult> {
            m_saved = text;
            co_return ExportResult::success(stem + QStringLiteral(".txt"), text.size());
        };
        makeContainer({currentProfileProvider.overrideWithValue(std::optional<Profile>(profile)),
                       heldRepairSeamsProvider.overrideWithValue(seams)});
        m_review = std::make_unique<HeldReview>(*m_container);
        QObject::connect(m_review.get(), &HeldReview::message,
                         [this](const HeldMessage& m) { m_messages.append(m); });
    }

    // Seeds one held transaction with a single invoice insert. The id runs through it: "r1" gives
    // txn-r1, inv-r1 and INV-r1. `code` lands in the sqlstate column, and the resolution is left
    // unset.
    void hold(const char* id, const char* code, const std::string& message, bool reported = true,
              bool withShift = false) {
        json payload = {{"doc_no", std::string("INV-") + id}, {"total_iqd", 1500}};
        if (withShift)
            payload["shift_id"] = kHeldFlowShift;
        const json stored = {{"txn_id", std::string("txn-") + id},
                             {"first_seq", 1},
                             {"ops", json::array({{{"seq", 1},
                                                   {"table", "invoices"},
                                                   {"op", "insert"},
                                                   {"pk", std::string("inv-") + id},
                                                   {"payload", payload}}})}};
        const QString text = QString::fromStdString(stored.dump());
        const QString rowId = QString::fromLatin1(id);
        const QString sqlstate = QString::fromLatin1(code);
        const QString said = QString::fromStdString(message);
        // The lambda copies its values, already turned into QStrings, so the write does not lean
        // on the caller's pointers.
        await(pool().write([=](db::Connection& c) {
            c.exec(
                "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, "
                "message, payload, created_at, reported) VALUES (?, 'insert', 'invoices', "
                "?, ?, ?, ?, '2026-03-10T08:00:00.000Z', ?)",
                {rowId, QStringLiteral("inv-") + rowId, sqlstate, said, text, reported ? 1 : 0});
        }));
    }
    std::string closedMessage() const {
        return std::string("shift ") + kHeldFlowShift + " is closed; cannot be posted into it";
    }
    // Counts cards over all groups, since several rows can share one group, and waits for exactly
    // `open` of them.
    void listed(int open) {
        settleUntil([&] {
            int n = 0;
            for (const auto& g : m_review->state().groups)
                n += g.cards.size();
            return n == open;
        });
    }
    // No value means that no flow has closed the row yet.
    std::optional<QString> resolution(const char* id) {
        return await(pool().read([id = QString::fromLatin1(id)](db::Connection& c) {
            return c.queryOne<QString>("SELECT resolution FROM sync_failures WHERE id = ?", {id});
        }));
    }
    std::int64_t outboxRows() {
        return await(pool().read([](db::Connection& c) {
            return c.queryOne<std::int64_t>("SELECT count(*) FROM outbox").value_or(0);
        }));
    }

    std::shared_ptr<HeldFlowSink> m_sink = std::make_shared<HeldFlowSink>();
    std::unique_ptr<HeldReview> m_review;
    QList<HeldMessage> m_messages;
    std::optional<QString> m_logPath;
    QString m_saved;
};

struct HeldRightCase {
    const char* name;
    HeldFlowPerson person;
    bool retried;
    bool discarded;
    // Kept apart from `discarded` because the manager may discard but not cancel, even with the
    // right.
    bool cancelled;
};

class HeldReviewRights : public HeldReviewTest,
                         public ::testing::WithParamInterface<HeldRightCase> {};

// The flows check the person's right themselves, whoever calls them; a
// screen that forgot to ask changes nothing.
TEST_P(HeldReviewRights, EveryRepairAPersonStartsIsCheckedAgainstTheirRight) {
    const HeldRightCase& c = GetParam();
    signIn(c.person);
    // One row for each repair, so the outcome of one cannot hide that of another.
    hold("r1", "503", "timed out");
    hold("r2", "503", "timed out");
    hold("r3", "503", "timed out");
    listed(3);

    await(m_review->retry(QStringLiteral("k1"), {QStringLiteral("r1")}));
    EXPECT_EQ(resolution("r1"),
              c.retried ? std::optional<QString>(QStringLiteral("reposted")) : std::nullopt);
    // The held transaction has one operation, so a retry puts exactly one row in the outbox.
    EXPECT_EQ(outboxRows(), c.retried ? 1 : 0);
    await(m_review->discard(QStringLiteral("r2")));
    EXPECT_EQ(resolution("r2"),
              c.discarded ? std::optional<QString>(QStringLiteral("discarded")) : std::nullopt);
    await(m_review->cancel(QStringLiteral("r3")));
    // A cancel that goes through also ends as "discarded"; for the manager the row stays
    // unresolved.
    EXPECT_EQ(resolution("r3"),
              c.cancelled ? std::optional<QString>(QStringLiteral("discarded")) : std::nullopt);
    // Only the cashier case comes here; the manager's refused cancel is judged by its row alone.
    if (!c.retried) {
        ASSERT_FALSE(m_messages.isEmpty());
        EXPECT_TRUE(m_messages.front().warning);
        EXPECT_TRUE(m_messages.front().text.contains(QStringLiteral("مراجعة الحجر")) ||
                    m_messages.front().text.contains(QStringLiteral("معالجة الحجر")))
            << m_messages.front().text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    People, HeldReviewRights,
    ::testing::Values(HeldRightCase{"OwnerWithTheRight", {"owner", true}, true, true, true},
                      HeldRightCase{"ManagerWithTheRight", {"manager", true}, true, true, false},
                      HeldRightCase{"CashierWithout", {"cashier", false}, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The row is a closed-shift one, as in the owner's test below, and the gate is open, so a post
// that got past the check would show in the calls.
TEST_F(HeldReviewTest, ALatePostWithoutTheRightNeverReachesTheBackend) {
    signIn({"cashier", false});
    hold("r1", "P0001", closedMessage(), true, true);
    listed(1);
    await(m_review->latePost(QStringLiteral("k"), {QStringLiteral("r1")}));
    EXPECT_TRUE(m_sink->calls.isEmpty());
    EXPECT_EQ(resolution("r1"), std::nullopt);
}

TEST_F(HeldReviewTest, ASecondPressWhileALatePostRunsDoesNotPostAgain) {
    signIn({"owner", true});
    hold("r1", "P0001", closedMessage(), true, true);
    hold("r2", "P0001", closedMessage(), true, true);
    listed(2);
    const QString key = QStringLiteral("group:closedShift");
    const QStringList ids{QStringLiteral("r1"), QStringLiteral("r2")};
    m_sink->open = false;
    // Started but not awaited: it stops inside the sink on r1, and is awaited only after the
    // release.
    auto first = m_review->latePost(key, ids);
    settleUntil([&] { return m_sink->calls.size() == 1; });
    const HeldButtonView* action = &*m_review->state().groups.front().action;
    // Nothing of the two is done while r1 is held, hence 0 of 2.
    EXPECT_EQ(action->label, QStringLiteral("جارٍ الترحيل ٠ من ٢"));
    EXPECT_FALSE(action->enabled);
    // The same button, and a card of one of its members.
    await(m_review->latePost(key, ids));
    // Another key, but r2 belongs to the running group. Both extra presses must return while the
    // gate is still closed.
    await(m_review->latePost(QStringLiteral("card:r2:latePost"), {QStringLiteral("r2")}));
    // Only r1 so far: the flow posts its rows in turn, and r2 waits for r1 to finish.
    EXPECT_EQ(m_sink->calls, QStringList{QStringLiteral("r1")});
    m_sink->open = true;
    m_sink->release();
    await(std::move(first));
    EXPECT_EQ(m_sink->calls, ids);
    // One message for the whole run; the two ignored presses add none.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages.front().text, QStringLiteral("رُحّلت 2 عملية."));
    EXPECT_FALSE(m_messages.front().warning);
    // The group may be gone, have no action, or have one that is no longer running; each shows
    // that the flow has ended.
    EXPECT_TRUE(m_review->state().groups.isEmpty() || !m_review->state().groups.front().action ||
                !m_review->state().groups.front().action->running);
}

TEST_F(HeldReviewTest, TheSupportFileCarriesNoSecret) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("pharmacy.log"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The secrets come in different shapes: key=value pairs, a JSON field and header text. The
    // name shares a line with the PIN hash, so dropping whole lines would fail the last check.
    file.write(
        "INFO auth: refreshed session access_token=eyWuuKaoJkTMEjF1JxO8.eyJzdWIiOiJ4In0.c2ln "
        "refresh_token=v1.abcdef\n"
        "INFO sync: pushed {\"pin_hash\": \"argon2id$v=19$abc\", \"full_name\": \"Sara\"}\n"
        "INFO http: Authorization: Bearer abc.def.ghi apikey: sb-anon-123\n");
    file.close();
    m_logPath = log;
    signIn({"owner", true});
    hold("r1", "23505", "duplicate key value violates unique constraint \"invoices_doc_no_key\"");
    listed(1);
    await(m_review->sendToSupport(QStringLiteral("r1")));
    // Checked first, because an empty text would pass every check for a missing secret.
    ASSERT_FALSE(m_saved.isEmpty());
    for (const char* secret :
         {"eyWuuKaoJkTMEjF1JxO8", "v1.abcdef", "argon2id$v=19$abc", "abc.def.ghi", "sb-anon-123"}) {
        EXPECT_FALSE(m_saved.contains(QString::fromLatin1(secret))) << secret;
    }
    // What support needs stays.
    EXPECT_TRUE(m_saved.contains(QStringLiteral("r1")));
    // The document number comes from the held payload, the constraint name below from the stored
    // message.
    EXPECT_TRUE(m_saved.contains(QStringLiteral("sale INV-r1")));
    EXPECT_TRUE(m_saved.contains(QStringLiteral("invoices_doc_no_key")));
    EXPECT_TRUE(m_saved.contains(QStringLiteral("Sara")));
}

}  // namespace
}  // namespace velora
