#include "core/backend/backend_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <functional>
#include <set>
#include <tuple>

#include <qcoro/qcoronetworkreply.h>

namespace velora::backend::testing {
namespace {

// Builds one entry of a push's p_ops. The key is copied out before the payload is moved into the
// result; a payload without an id gives an empty pk.
json op(const std::string& table, const std::string& kind, json payload) {
    const std::string pk = payload.value("id", std::string());
    return {
        {"seq", 1}, {"table", table}, {"op", kind}, {"pk", pk}, {"payload", std::move(payload)}};
}

class StandinSyncTest : public BackendFixture {
protected:
    // Reads the store directly instead of asking through a client. Call owner() first: at(0)
    // throws while there is no pharmacy.
    std::string pharmacy() {
        return standin().store().rows("pharmacies").at(0)["id"].get<std::string>();
    }
    // The pharmacy is a parameter so that a test can also build a row that belongs to somebody
    // else.
    json category(const std::string& id, const std::string& pharmacyId) {
        return {{"id", id},
                {"pharmacy_id", pharmacyId},
                {"name", "n"},
                {"created_at", "2026-01-01T00:00:00.000Z"},
                {"updated_at", "2026-01-01T00:00:00.000Z"}};
    }
    // Blocks until the call has ended; a refusal comes out as RestError and a missing answer as
    // OfflineError. Passing the same `txn` again makes the push a retry.
    json push(BackendClient& backend, const std::string& txn, json ops) {
        json params = {{"p_txn_id", txn}, {"p_ops", std::move(ops)}, {"p_terminal_id", "t-1"}};
        return wait(backend.call(QStringLiteral("fn_sync_push"), params));
    }
};

// A lost answer used to reach the client whole as a 200 whenever the work
// answered with a body, so a refused call even read as a success.
TEST_F(StandinSyncTest, ALostAnswerIsCutOffWhateverTheWorkAnswered) {
    auto backend = client();
    owner(*backend);
    const json ops = json::array({op("categories", "insert", category("c1", pharmacy()))});
    standin().loseNextAnswer("fn_sync_push");
    EXPECT_THROW(push(*backend, "txn-1", ops), OfflineError);
    // The work was done: the retry is recognised.
    EXPECT_EQ(push(*backend, "txn-1", ops)["status"], "already_applied");

    standin().loseNextAnswer("fn_create_pharmacy");  // refused by the work: still no answer
    json second = {{"p_name", "Second"}, {"p_owner_name", "Owner"},     {"p_license_no", nullptr},
                   {"p_city", nullptr},  {"p_day_start_time", "00:00"}, {"p_cash_rounding", 250}};
    // An OfflineError instead of a RestError shows that the body of the refusal did not get
    // through.
    EXPECT_THROW(wait(backend->call(QStringLiteral("fn_create_pharmacy"), second)), OfflineError);
}

TEST_F(StandinSyncTest, PushIsAtomicIdempotentAndKeptToTheTenant) {
    auto backend = client();
    auto stranger = client(QStringLiteral("b"));
    // This account signs up but creates no pharmacy, so its token names no tenant.
    wait(stranger->signUp(email(QStringLiteral("9647709999999")), QStringLiteral("secret-22")));
    try {
        // The list of operations is empty, so the refusal can only concern the caller and not a
        // row.
        push(*stranger, "txn-0", json::array());
        FAIL() << "no refusal";
    } catch (const RestError& error) {
        EXPECT_EQ(error.code(), "42501");
        EXPECT_TRUE(error.message().contains(QStringLiteral("no tenant in the access token")));
    }
    owner(*backend);
    const std::string mine = pharmacy();
    const json answer = push(*backend, "txn-1",
                             json::array({op("categories", "insert", category("c1", mine)),
                                          op("categories", "insert", category("c2", mine))}));
    EXPECT_EQ(answer["status"], "applied");
    EXPECT_EQ(answer["ops"], 2);
    const json rows = standin().store().rows("categories");
    ASSERT_EQ(rows.size(), 2u);
    // Rows of one transaction still get sync_seq values of their own, growing in the order of the
    // operations.
    EXPECT_LT(rows[0]["sync_seq"].get<std::int64_t>(), rows[1]["sync_seq"].get<std::int64_t>());

    // One bad operation refuses the whole transaction.
    const json mixed = json::array({op("categories", "insert", category("c3", mine)),
                                    op("categories", "insert", category("c4", "someone-else"))});
    // c3 would be accepted on its own; it is c4, with a foreign pharmacy, that takes it down too.
    EXPECT_THROW(push(*backend, "txn-2", mixed), RestError);
    // The row is valid but for one column the catalogue lacks, so that column alone causes the
    // refusal.
    json unknown = category("c5", mine);
    unknown["colour"] = "red";
    EXPECT_THROW(push(*backend, "txn-3", json::array({op("categories", "insert", unknown)})),
                 RestError);
    EXPECT_THROW(
        push(*backend, "txn-4", json::array({op("no_such", "insert", category("x", mine))})),
        RestError);
    // Still c1 and c2 only: the three refused pushes left nothing behind, not even the valid c3.
    EXPECT_EQ(standin().store().rows("categories").size(), 2u);

    // A delete leaves a tombstone in the pull.
    push(*backend, "txn-5", json::array({op("categories", "delete", json{{"id", "c1"}})}));
    // A cursor of "0" and 0 asks from the beginning, so the tombstone is found wherever the delete
    // was numbered.
    const json pulled =
        wait(backend->call(QStringLiteral("fn_sync_pull"),
                           {{"p_cursor_xid", "0"}, {"p_cursor_seq", 0}, {"p_limit", 2000}}));
    ASSERT_TRUE(pulled["tables"].contains("sync_tombstones"));
    EXPECT_EQ(pulled["tables"]["sync_tombstones"][0]["row_id"], "c1");
}

// New rows into a shift closed on the backend or a sealed date are refused
// as the backend refuses them; the late post takes a reported held
// transaction into its closed shift, and refuses the rest with "late post:".
TEST_F(StandinSyncTest, ClosedShiftsSealedDatesAndTheLatePost) {
    auto backend = client();
    owner(*backend);
    const std::string mine = pharmacy();
    const std::string closed = "0190a000-0000-7000-8000-0000000000c5";
    const std::string open = "0190a000-0000-7000-8000-0000000000c6";
    // Seeding writes to the store directly, so a shift can start out closed without a push that
    // closes it.
    for (const auto& [id, status] : {std::pair{closed, "closed"}, std::pair{open, "open"}}) {
        standin().store().seedRow("shifts",
                                  {{"id", id}, {"pharmacy_id", mine}, {"status", status}});
    }
    const auto invoice = [&](const std::string& id, const std::string& shift,
                             const std::string& date) {
        return json::array({op(
            "invoices", "insert",
            {{"id", id}, {"pharmacy_id", mine}, {"shift_id", shift}, {"business_date", date}})});
    };
    // Answers the code and message of a RestError, or two empty strings when the call succeeds, so
    // a missing refusal fails the comparisons that follow. Other exceptions pass through.
    const auto refusal = [](const std::function<void()>& call) -> std::pair<QString, QString> {
        try {
            call();
        } catch (const RestError& error) {
            return {error.code(), error.message()};
        }
        return {};
    };
    // No date is sealed yet, so the closed shift is the only ground for this refusal.
    auto [code, message] =
        refusal([&] { push(*backend, "t1", invoice("i1", closed, "2026-03-10")); });
    EXPECT_EQ(code, QStringLiteral("P0001"));
    EXPECT_EQ(message, QString::fromStdString("shift " + closed) +
                           QStringLiteral(" is closed — cannot be posted into it"));
    // A closure whose reopened_at is null seals its date. From here on 2026-03-10 is refused even
    // for the open shift, while 2026-03-11 still goes through.
    standin().store().seedRow("day_closures", {{"id", "dc1"},
                                               {"pharmacy_id", mine},
                                               {"business_date", "2026-03-10"},
                                               {"reopened_at", nullptr}});
    std::tie(code, message) =
        refusal([&] { push(*backend, "t2", invoice("i2", open, "2026-03-10")); });
    EXPECT_EQ(code, QStringLiteral("P0002"));
    EXPECT_EQ(message,
              QString::fromStdString("business date 2026-03-10 is closed for pharmacy " + mine));
    EXPECT_EQ(push(*backend, "t3", invoice("i3", open, "2026-03-11"))["status"], "applied");

    // `shift` is the shift the late post is meant for, given apart from the shift_id inside the
    // operations; the cases below set the two against each other.
    const auto late = [&](const std::string& quarantine, const std::string& shift,
                          const std::string& txn, json ops) {
        json params = {{"p_quarantine_id", quarantine},
                       {"p_shift_id", shift},
                       {"p_txn_id", txn},
                       {"p_ops", std::move(ops)},
                       {"p_terminal_id", "t-1"}};
        return wait(backend->call(QStringLiteral("fn_sync_push_late"), params));
    };
    // Nothing has been reported as q1 yet. The very same call is applied further down, after the
    // report, so the missing report is what refuses it here.
    std::tie(code, message) =
        refusal([&] { late("q1", closed, "t1", invoice("i1", closed, "2026-03-11")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("late post:"))) << message.toStdString();
    json report = {
        {"p_id", "q1"},          {"p_target_table", "invoices"}, {"p_payload", json::object()},
        {"p_sqlstate", "P0001"}, {"p_message", "closed"},        {"p_target_id", "i1"},
        {"p_terminal_id", "t-1"}};
    wait(backend->call(QStringLiteral("fn_report_quarantine"), report));
    // The first pair names a shift that is not closed; the second names the closed one, but its
    // invoice points at the open one. Both must be refused although q1 is now reported.
    for (const auto& [shift, ops] : {std::pair{open, invoice("i1", open, "2026-03-11")},
                                     std::pair{closed, invoice("i1", open, "2026-03-11")}}) {
        std::tie(code, message) = refusal([&] { late("q1", shift, "t1", ops); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("late post:"))) << message.toStdString();
    }
    // A late post lifts the rule about the closed shift only: a sealed date still refuses with the
    // same code as an ordinary push.
    std::tie(code, message) =
        refusal([&] { late("q1", closed, "t1", invoice("i1", closed, "2026-03-10")); });
    EXPECT_EQ(code, QStringLiteral("P0002"));

    // The transaction id t1 is free to use here because its earlier attempts were refused and so
    // never recorded as applied.
    EXPECT_EQ(late("q1", closed, "t1", invoice("i1", closed, "2026-03-11"))["status"], "applied");
    EXPECT_EQ(standin().store().rows("sync_quarantine").at(0)["resolution"], "reposted");
    // The report is resolved by now, yet a repeat is answered as a retry and not refused.
    EXPECT_EQ(late("q1", closed, "t1", invoice("i1", closed, "2026-03-11"))["status"],
              "already_applied");
}

// Each push fault as the client meets it, and whether the work was done:
// the retry of the same transaction tells (applied: it was not,
// already_applied: it was).
TEST_F(StandinSyncTest, PushFaultsReachTheClientAsScripted) {
    using Fault = standin::BackendStandin::Fault;
    auto backend = client();
    owner(*backend);
    const std::string mine = pharmacy();
    // `meets` is handed the push as a function, since some faults show as an exception and others
    // as an odd answer. `retry` is the status expected when the transaction is sent again.
    struct Case {
        const char* what;
        Fault fault;
        std::function<void(const std::function<json()>&)> meets;
        const char* retry;
    };
    // EXPECT_THROW would check only the type; this also checks that the scripted code reaches the
    // client.
    const auto throwsRest = [](const std::function<json()>& call) {
        try {
            call();
            ADD_FAILURE() << "no refusal";
        } catch (const RestError& error) {
            EXPECT_EQ(error.code(), "40001");
        }
    };
    const auto throwsOffline = [](const std::function<json()>& call) {
        EXPECT_THROW(call(), OfflineError);
    };
    // The delay of 900 ms must stay well above the 300 ms budget set in the loop: the client gives
    // up first and the work is still done afterwards.
    const Case cases[] = {
        {"refusal", Fault{Fault::refuse, "40001", "serialization failure", 500}, throwsRest,
         "applied"},
        {"dropped connection", Fault{Fault::drop, "", "", 0}, throwsOffline, "applied"},
        {"delay past the budget", Fault{Fault::delay, "", "", 900}, throwsOffline,
         "already_applied"},
        {"answer lost after the work", Fault{Fault::lose, "", "", 0}, throwsOffline,
         "already_applied"},
        {"non-object answer", Fault{Fault::nonObject, "", "", 0},
         [](const std::function<json()>& call) { EXPECT_TRUE(call().is_array()); }, "applied"},
        {"unknown status", Fault{Fault::unknownStatus, "", "", 0},
         [](const std::function<json()>& call) { EXPECT_EQ(call()["status"], "queued"); },
         "applied"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `n` names the transaction and the category and is also the expected row count: the third
        // case sends txn-3 with c3 and must leave three rows.
        const std::string txn = "txn-" + std::to_string(++n);
        const json ops =
            json::array({op("categories", "insert", category("c" + std::to_string(n), mine))});
        standin().injectNext("fn_sync_push", c.fault);
        // Only the faulted call runs on the short budget, so that a busy
        // machine cannot time out the retry.
        backend->setTimeoutMs(300);
        c.meets([&] { return push(*backend, txn, ops); });
        backend->setTimeoutMs(10000);
        // A delayed call finishes its work after the client gave up on it.
        waitUntil([&] { return standin().pendingFaults() == 0; });
        // Where the work was done, its row must be in the store before the retry goes out; a retry
        // that overtook a delayed push would be answered "applied".
        if (std::string(c.retry) == "already_applied") {
            waitUntil(
                [&] { return standin().store().rows("categories").size() == std::size_t(n); });
        }
        EXPECT_EQ(push(*backend, txn, ops)["status"], c.retry);
        // Whichever of the two calls did the work, each case adds exactly one row: nothing is lost
        // and nothing doubled.
        EXPECT_EQ(standin().store().rows("categories").size(), std::size_t(n));
    }
}

// Each pull fault reshapes the answer a terminal gets, and only that one.
TEST_F(StandinSyncTest, PullFaultsReshapeOneAnswer) {
    using Fault = standin::BackendStandin::Fault;
    auto backend = client();
    owner(*backend);
    const std::string mine = pharmacy();
    push(*backend, "txn-1", json::array({op("categories", "insert", category("c1", mine))}));
    const auto pull = [&](const std::string& xid, std::int64_t seq) {
        return wait(
            backend->call(QStringLiteral("fn_sync_pull"),
                          {{"p_cursor_xid", xid}, {"p_cursor_seq", seq}, {"p_limit", 2000}}));
    };
    // The unfaulted answer serves twice: its cursor is the position the rewind is measured
    // against, and its tables are compared again at the end.
    const json honest = pull("0", 0);
    ASSERT_TRUE(honest["complete"].get<bool>());
    const std::string xid = honest["cursor"]["xid"].get<std::string>();
    const std::int64_t seq = honest["cursor"]["seq"].get<std::int64_t>();
    // With a cursor at 0 a rewind to 0 could not be told from standing still.
    ASSERT_GT(seq, 0);

    standin().injectNext("fn_sync_pull", Fault{Fault::rewind, "", "", 0});
    json answer = pull(xid, seq);
    EXPECT_EQ(answer["cursor"]["seq"], 0) << "rewound before the cursor asked for";

    standin().injectNext("fn_sync_pull", Fault{Fault::noAdvance, "", "", 0});
    answer = pull("0", 0);
    // The answer claims there is more to fetch, yet brings no rows and hands back the position
    // asked from, so repeating the pull on its cursor makes no progress.
    EXPECT_FALSE(answer["complete"].get<bool>());
    EXPECT_EQ(answer["cursor"]["seq"], 0);
    EXPECT_TRUE(answer["tables"].empty());

    standin().injectNext("fn_sync_pull", Fault{Fault::foreignRows, "", "", 0});
    answer = pull("0", 0);
    // The set counts distinct pharmacies, not rows: two means the tenant's own and one foreign,
    // however many rows each has.
    std::set<std::string> owners;
    for (const json& row : answer["tables"]["categories"]) {
        owners.insert(row["pharmacy_id"].get<std::string>());
    }
    EXPECT_EQ(owners.size(), 2u);
    EXPECT_TRUE(owners.contains(mine));

    standin().injectNext("fn_sync_pull", Fault{Fault::unknownTable, "", "", 0});
    answer = pull("0", 0);
    ASSERT_TRUE(answer["tables"].contains("future_table"));
    EXPECT_EQ(answer["tables"]["future_table"][0]["pharmacy_id"], mine);

    standin().injectNext("fn_sync_pull", Fault{Fault::unknownColumn, "", "", 0});
    answer = pull("0", 0);
    EXPECT_EQ(answer["tables"]["categories"][0]["future_column"], 1);

    // After the faults, the same question gets the honest answer again.
    EXPECT_EQ(pull("0", 0)["tables"], honest["tables"]);
}

// A watermark bump without data moves only the watermark: the poll sees it,
// the pull after it brings nothing new.
TEST_F(StandinSyncTest, AWatermarkBumpCarriesNoRows) {
    auto backend = client();
    owner(*backend);
    // Reads the version through the client, as a polling terminal would, and not from the store.
    const auto watermark = [&] {
        const json rows = wait(backend->select(QStringLiteral("sync_watermark")));
        return rows.at(0)["version"].get<std::int64_t>();
    };
    const json before =
        wait(backend->call(QStringLiteral("fn_sync_pull"),
                           {{"p_cursor_xid", "0"}, {"p_cursor_seq", 0}, {"p_limit", 2000}}));
    const std::int64_t version = watermark();
    standin().store().bumpWatermark();
    EXPECT_GT(watermark(), version);
    // Continues from the first pull's cursor, which already covers the existing rows, so only
    // something new could appear.
    const json after = wait(
        backend->call(QStringLiteral("fn_sync_pull"), {{"p_cursor_xid", before["cursor"]["xid"]},
                                                       {"p_cursor_seq", before["cursor"]["seq"]},
                                                       {"p_limit", 2000}}));
    EXPECT_TRUE(after["complete"].get<bool>());
    EXPECT_TRUE(after["tables"].empty());
    EXPECT_EQ(after["cursor"], before["cursor"]);
    // The pull reports the bumped version although its cursor has not moved.
    EXPECT_EQ(after["watermark"], watermark());
}

class HighXidTest : public BackendFixture {
protected:
    // The base class takes the options in its constructor, so the lambda is called on the spot to
    // fill them in beforehand.
    HighXidTest()
        : BackendFixture([] {
              standin::StandinStore::Options options;
              options.firstXid = standin::StandinStore::kHighXidStart;
              return options;
          }()) {}
};

TEST_F(HighXidTest, TransactionIdsPastSixtyThreeBitsStayDecimalText) {
    auto backend = client();
    owner(*backend);
    const json pulled =
        wait(backend->call(QStringLiteral("fn_sync_pull"),
                           {{"p_cursor_xid", "0"}, {"p_cursor_seq", 0}, {"p_limit", 2000}}));
    const std::string xid = pulled["cursor"]["xid"].get<std::string>();
    // The bound below is 2^63 - 1, which has 19 digits. Text compares like numbers only at equal
    // length ("93" would sort above it), so the length is checked first.
    EXPECT_EQ(xid.size(), 19u);
    EXPECT_GT(xid, std::string("9223372036854775807"));
}

// The program gets the same faults through its loopback control endpoint.
class ControlEndpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        standin::BackendStandin::Options options;
        options.anonKey = "anon";
        options.controlEndpoint = true;
        m_standin = std::make_unique<standin::BackendStandin>(options);
        m_standin->start();
    }
    // Returns the HTTP status, so refusals can be compared as plain numbers; it is 0 when no
    // response arrived. The default key matches the one set in SetUp.
    int post(const std::string& path, const json& body, const QByteArray& key = "anon") {
        QNetworkRequest request(QUrl(QString::fromStdString(m_standin->url() + path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("apikey", key);
        QNetworkReply* reply = m_network.post(request, QByteArray::fromStdString(body.dump()));
        waitUntil([reply] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }
    QNetworkAccessManager m_network;
    std::unique_ptr<standin::BackendStandin> m_standin;
};

TEST_F(ControlEndpointTest, ScriptsFaultsFromOutside) {
    EXPECT_EQ(post("/standin/v1/faults", {{"name", "fn_sync_push"}, {"kind", "lose"}}, "wrong"),
              401);
    EXPECT_EQ(post("/standin/v1/faults", {{"name", "fn_sync_push"}, {"kind", "melt"}}), 400);
    // Neither the wrong key nor the unknown kind has left a fault in the queue.
    EXPECT_EQ(m_standin->pendingFaults(), 0);
    EXPECT_EQ(
        post("/standin/v1/faults",
             {{"name", "fn_sync_push"}, {"kind", "refuse"}, {"code", "40001"}, {"status", 500}}),
        200);
    EXPECT_EQ(post("/standin/v1/faults", {{"name", "fn_sync_pull"}, {"kind", "rewind"}}), 200);
    // Both stay pending because neither function has been called; requests to the control endpoint
    // use up no fault.
    EXPECT_EQ(m_standin->pendingFaults(), 2);
    EXPECT_EQ(post("/standin/v1/watermark_bump", json::object()), 200);
}

TEST(StandinDataFile, KeepsAccountsAndRowsAcrossRestarts) {
    application();
    QTemporaryDir dir;
    standin::StandinStore::Options options;
    options.dataPath = dir.filePath(QStringLiteral("standin.db")).toStdString();
    std::string refresh;
    {
        // The inner scope closes the first store before the second opens the same file, which is
        // what makes this a restart.
        standin::StandinStore store(options);
        const json session = store.signUp("9647701111111@x.invalid", "secret-11");
        refresh = session["refresh_token"].get<std::string>();
        store.bumpWatermark();
    }
    standin::StandinStore again(options);
    // The refresh token and the signing secret survived: a refresh works.
    const json renewed = again.refresh(refresh);
    EXPECT_TRUE(renewed.contains("access_token"));
    // The file holds the signing secret, so neither the group nor others may read it: masking with
    // those two bits must leave nothing.
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("standin.db"))) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

}  // namespace
}  // namespace velora::backend::testing
