#include "core/backend/backend_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <qcoro/qcoronetworkreply.h>

namespace velora::backend::testing {
namespace {

json op(const std::string& table, const std::string& kind, json payload) {
    const std::string pk = payload.value("id", std::string());
    return {
        {"seq", 1}, {"table", table}, {"op", kind}, {"pk", pk}, {"payload", std::move(payload)}};
}

class StandinSyncTest : public BackendFixture {
protected:
    std::string pharmacy() {
        return standin().store().rows("pharmacies").at(0)["id"].get<std::string>();
    }
    json category(const std::string& id, const std::string& pharmacyId) {
        return {{"id", id},
                {"pharmacy_id", pharmacyId},
                {"name", "n"},
                {"created_at", "2026-01-01T00:00:00.000Z"},
                {"updated_at", "2026-01-01T00:00:00.000Z"}};
    }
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
    EXPECT_THROW(wait(backend->call(QStringLiteral("fn_create_pharmacy"), second)), OfflineError);
}

TEST_F(StandinSyncTest, PushIsAtomicIdempotentAndKeptToTheTenant) {
    auto backend = client();
    auto stranger = client(QStringLiteral("b"));
    wait(stranger->signUp(email(QStringLiteral("9647709999999")), QStringLiteral("secret-22")));
    try {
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
    EXPECT_LT(rows[0]["sync_seq"].get<std::int64_t>(), rows[1]["sync_seq"].get<std::int64_t>());

    // One bad operation refuses the whole transaction.
    const json mixed = json::array({op("categories", "insert", category("c3", mine)),
                                    op("categories", "insert", category("c4", "someone-else"))});
    EXPECT_THROW(push(*backend, "txn-2", mixed), RestError);
    json unknown = category("c5", mine);
    unknown["colour"] = "red";
    EXPECT_THROW(push(*backend, "txn-3", json::array({op("categories", "insert", unknown)})),
                 RestError);
    EXPECT_THROW(
        push(*backend, "txn-4", json::array({op("no_such", "insert", category("x", mine))})),
        RestError);
    EXPECT_EQ(standin().store().rows("categories").size(), 2u);

    // A delete leaves a tombstone in the pull.
    push(*backend, "txn-5", json::array({op("categories", "delete", json{{"id", "c1"}})}));
    const json pulled =
        wait(backend->call(QStringLiteral("fn_sync_pull"),
                           {{"p_cursor_xid", "0"}, {"p_cursor_seq", 0}, {"p_limit", 2000}}));
    ASSERT_TRUE(pulled["tables"].contains("sync_tombstones"));
    EXPECT_EQ(pulled["tables"]["sync_tombstones"][0]["row_id"], "c1");
}

class HighXidTest : public BackendFixture {
protected:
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
    EXPECT_EQ(m_standin->pendingFaults(), 0);
    EXPECT_EQ(
        post("/standin/v1/faults",
             {{"name", "fn_sync_push"}, {"kind", "refuse"}, {"code", "40001"}, {"status", 500}}),
        200);
    EXPECT_EQ(post("/standin/v1/faults", {{"name", "fn_sync_pull"}, {"kind", "rewind"}}), 200);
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
        standin::StandinStore store(options);
        const json session = store.signUp("9647701111111@x.invalid", "secret-11");
        refresh = session["refresh_token"].get<std::string>();
        store.bumpWatermark();
    }
    standin::StandinStore again(options);
    // The refresh token and the signing secret survived: a refresh works.
    const json renewed = again.refresh(refresh);
    EXPECT_TRUE(renewed.contains("access_token"));
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("standin.db"))) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

}  // namespace
}  // namespace velora::backend::testing
