#include "data/sale/parked_bills_repository.h"

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace velora {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kRestoreSql =
    "SELECT id, payload, is_active FROM parked_bills ORDER BY position";
constexpr const char* kStoreOneSql =
    "INSERT INTO parked_bills (id, position, is_active, payload,  updated_at) VALUES (?,?,?,?,?) "
    "ON CONFLICT(id) DO UPDATE SET position = excluded.position,  is_active = excluded.is_active, "
    "payload = excluded.payload,  updated_at = excluded.updated_at";
constexpr const char* kDeleteAllSql = "DELETE FROM parked_bills";
constexpr const char* kInsertSql =
    "INSERT INTO parked_bills (id, position, is_active, payload,  updated_at) VALUES (?,?,?,?,?)";

std::string utf8(const QString& text) {
    return text.toStdString();
}

const char* levelName(PackLevel level) {
    switch (level) {
        case PackLevel::box:
            return "box";
        case PackLevel::piece:
            return "piece";
        case PackLevel::strip:
            break;
    }
    return "strip";
}

PackLevel levelFrom(const Json& value) {
    if (value == "box")
        return PackLevel::box;
    if (value == "piece")
        return PackLevel::piece;
    return PackLevel::strip;
}

[[noreturn]] void unreadable(const std::string& why) {
    throw UnreadableBillError(why);
}

QString billsRepositoryTextAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (!it->is_string())
        unreadable(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

std::int64_t numberAt(const Json& object, const char* key, std::int64_t absent = 0) {
    const auto it = object.find(key);
    if (it == object.end())
        return absent;
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double value = std::trunc(it->get<double>());
        if (!std::isfinite(value) || std::abs(value) > 9.0e18)
            unreadable(std::string("\"") + key + "\" is out of range");
        return static_cast<std::int64_t>(value);
    }
    unreadable(std::string("\"") + key + "\" is not a number");
}

// A line that is not one strip of one piece without a piece price keeps its
// level and pack size. The unit's size in pieces is the product of "sb" and
// "ps" for a box, "ps" for a strip and 1 for a piece.
bool singleLevel(const CartLine& line) {
    return line.level == PackLevel::strip && line.unitFactor == 1 && line.piecePriceIqd == 0;
}

Json lineJson(const CartLine& line) {
    Json json = Json::object();
    json["p"] = utf8(line.productId);
    json["n"] = utf8(line.name);
    json["u"] = line.unitPriceIqd;
    json["q"] = line.quantity;
    if (!singleLevel(line)) {
        json["lv"] = levelName(line.level);
        const bool box = line.level == PackLevel::box;
        const bool strip = line.level == PackLevel::strip;
        json["sb"] = box ? line.unitFactor : 1;
        json["ps"] = strip ? line.unitFactor : 1;
        json["pp"] = line.piecePriceIqd;
    }
    return json;
}

CartLine lineFrom(const Json& json) {
    if (!json.is_object())
        unreadable("a line is not an object");
    CartLine line;
    line.productId = billsRepositoryTextAt(json, "p");
    line.name = billsRepositoryTextAt(json, "n");
    line.unitPriceIqd = numberAt(json, "u");
    line.quantity = numberAt(json, "q");
    const auto level = json.find("lv");
    if (level != json.end()) {
        line.level = levelFrom(*level);
        const std::int64_t strips = std::max<std::int64_t>(1, numberAt(json, "sb", 1));
        const std::int64_t pieces = std::max<std::int64_t>(1, numberAt(json, "ps", 1));
        line.unitFactor = line.level == PackLevel::box     ? strips * pieces
                          : line.level == PackLevel::strip ? pieces
                                                           : 1;
        line.piecePriceIqd = numberAt(json, "pp", line.unitPriceIqd);
    }
    return line;
}

}  // namespace

QString ParkedBillsRepository::encode(const QString& id, const CartState& cart) {
    Json json = Json::object();
    json["id"] = utf8(id);
    Json lines = Json::array();
    for (const CartLine& line : cart.lines) {
        lines.push_back(lineJson(line));
    }
    json["lines"] = std::move(lines);
    json["pay"] = "cash";
    return QString::fromStdString(json.dump());
}

CartState ParkedBillsRepository::decode(const QString& payload) {
    const QByteArray text = payload.toUtf8();
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        unreadable("not JSON");
    if (!json.is_object())
        unreadable("not a JSON object");
    billsRepositoryTextAt(json, "id");
    CartState cart;
    const auto lines = json.find("lines");
    if (lines != json.end()) {
        if (!lines->is_array())
            unreadable("\"lines\" is not a list");
        for (const Json& line : *lines) {
            cart.lines.append(lineFrom(line));
        }
    }
    return cart;
}

QCoro::Task<QList<ParkedBillRow>> ParkedBillsRepository::readAll() const {
    return m_db->read([](db::Connection& connection) {
        const auto stored = connection.queryAll(kRestoreSql, {}, [](const db::Row& row) {
            return ParkedBillRow{
                row.get<QString>("id"),
                row.get<std::optional<QString>>("payload").value_or(QString()),
                row.get<std::optional<std::int64_t>>("is_active").value_or(0) == 1};
        });
        return QList<ParkedBillRow>(stored.begin(), stored.end());
    });
}

QCoro::Task<> ParkedBillsRepository::storeActive(QString id, int position, CartState cart) const {
    const QString payload = encode(id, cart);
    const QString at = canonicalInstantText(m_clock->now().toUTC());
    auto writeRow = [id, position, payload, at](db::Connection& connection) {
        connection.exec(kStoreOneSql, {id, std::int64_t{position}, std::int64_t{1}, payload, at});
    };
    return db::syncedTransaction(*m_db, std::move(writeRow));
}

QCoro::Task<> ParkedBillsRepository::storeAll(QList<OpenBill> bills, QString activeId) const {
    struct Row {
        QString id;
        std::int64_t active;
        QString payload;
    };
    QList<Row> rows;
    for (const OpenBill& bill : bills) {
        rows.append({bill.id, bill.id == activeId ? 1 : 0, encode(bill.id, bill.cart)});
    }
    const QString at = canonicalInstantText(m_clock->now().toUTC());
    auto writeRows = [rows, at](db::Connection& connection) {
        connection.exec(kDeleteAllSql);
        std::int64_t position = 0;
        for (const Row& row : rows) {
            connection.exec(kInsertSql, {row.id, position++, row.active, row.payload, at});
        }
    };
    return db::syncedTransaction(*m_db, std::move(writeRows));
}

}  // namespace velora
