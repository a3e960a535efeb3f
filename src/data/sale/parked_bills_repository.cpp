/*
 * Turns open bills into compact JSON and back, and keeps them as rows of one table. The writes
 * encode each cart and take the time stamp first, then hand a closure of finished values to the
 * guarded write. Reading goes in two steps: readAll returns the payloads as raw text and does not
 * call decode, so a damaged payload does not keep the other rows from being read. The writing and
 * reading helpers share short keys, and a key left out on writing must read back as the value that
 * caused the omission.
 */
#include "data/sale/parked_bills_repository.h"

#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/gate/guarded_write.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kRestoreSql =
    "SELECT id, payload, is_active FROM parked_bills ORDER BY position";
constexpr const char* kPostedSql = "SELECT 1 FROM invoices WHERE id = ? LIMIT 1";
// Inserts the row or overwrites the one with the same id, so the caller need not know whether the
// bill was stored before. Other rows keep their position and is_active as they are.
constexpr const char* kStoreOneSql =
    "INSERT INTO parked_bills (id, position, is_active, payload,  updated_at) VALUES (?,?,?,?,?) "
    "ON CONFLICT(id) DO UPDATE SET position = excluded.position,  is_active = excluded.is_active, "
    "payload = excluded.payload,  updated_at = excluded.updated_at";
constexpr const char* kDeleteAllSql = "DELETE FROM parked_bills";
// A plain insert with no conflict clause: the id is unique (the upsert above relies on that), so
// two bills with one id make it fail.
constexpr const char* kInsertSql =
    "INSERT INTO parked_bills (id, position, is_active, payload,  updated_at) VALUES (?,?,?,?,?)";

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Strip leaves the switch and shares the final return, which also covers a value outside the
// enumerators.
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

// A value that is neither "box" nor "piece" reads as strip. That includes a number or null,
// because comparing JSON values of different types gives false and does not throw.
PackLevel levelFrom(const Json& value) {
    if (value == "box")
        return PackLevel::box;
    if (value == "piece")
        return PackLevel::piece;
    return PackLevel::strip;
}

// Being noreturn, it lets numberAt end on this call without returning a value.
[[noreturn]] void unreadable(const std::string& why) {
    throw UnreadableBillError(why);
}

// A missing key gives a null string. A key that is present with another type, JSON null included,
// makes the whole payload unreadable.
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
    // A fraction is cut towards zero, so 12.9 reads as 12 and -12.9 as -12. The limit of 9.0e18
    // lies below the largest 64-bit value (about 9.22e18), which keeps the cast defined.
    if (it->is_number_float()) {
        const double value = std::trunc(it->get<double>());
        if (!std::isfinite(value) || std::abs(value) > 9.0e18)
            unreadable(std::string("\"") + key + "\" is out of range");
        return static_cast<std::int64_t>(value);
    }
    unreadable(std::string("\"") + key + "\" is not a number");
}

// Lenient, unlike the text and number readers: only a JSON true counts, and a 1 or "true" reads as
// false without an error.
bool billsRepositoryFlagAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

Json lineJson(const CartLine& line) {
    Json json = Json::object();
    json["p"] = utf8(line.productId);
    json["n"] = utf8(line.productName);
    json["u"] = line.unitPriceIqd;
    json["q"] = line.qty;
    json["f"] = utf8(dosage_form::wire(line.dosageForm));
    if (line.discountIqd != 0)
        json["d"] = line.discountIqd;
    if (line.requiresPrescription)
        json["rx"] = true;
    if (line.isControlled)
        json["ctl"] = true;
    // Without these keys lineFrom gives level strip, both pack sizes 1 and strip and piece prices
    // equal to the unit price, so a line that is not split needs none of them. "bp" is left out
    // separately, because a missing box price must come back as no price and not as 0.
    if (line.pack().isSplit()) {
        json["lv"] = levelName(line.level);
        json["sb"] = line.stripsPerBox;
        json["ps"] = line.piecesPerStrip;
        json["sp"] = line.stripPriceIqd;
        if (line.boxPriceIqd)
            json["bp"] = *line.boxPriceIqd;
        json["pp"] = line.piecePriceIqd;
    }
    return json;
}

CartLine lineFrom(const Json& json, bool& unpacked) {
    if (!json.is_object())
        unreadable("a line is not an object");
    CartLine line;
    line.productId = billsRepositoryTextAt(json, "p");
    line.productName = billsRepositoryTextAt(json, "n");
    line.unitPriceIqd = numberAt(json, "u");
    line.qty = numberAt(json, "q");
    const auto form = json.find("f");
    if (form != json.end() && !form->is_string())
        unreadable("\"f\" is not a text");
    // A missing form goes on as nullopt, so that fromWire settles the default; any type but text
    // was refused above.
    line.dosageForm = dosage_form::fromWire(
        form == json.end()
            ? std::nullopt
            : std::optional<QString>(QString::fromStdString(form->get<std::string>())));
    line.discountIqd = numberAt(json, "d");
    line.requiresPrescription = billsRepositoryFlagAt(json, "rx");
    line.isControlled = billsRepositoryFlagAt(json, "ctl");
    const auto level = json.find("lv");
    line.level = level == json.end() ? PackLevel::strip : levelFrom(*level);
    // Sizes are held at 1 or more: a stored 0 or -3 becomes 1, the same as a missing key.
    line.stripsPerBox = std::max<std::int64_t>(1, numberAt(json, "sb", 1));
    line.piecesPerStrip = std::max<std::int64_t>(1, numberAt(json, "ps", 1));
    // The unit price must be read before this, since it stands in for a missing strip or piece
    // price: "u" of 500 without "sp" gives a strip price of 500.
    line.stripPriceIqd = numberAt(json, "sp", line.unitPriceIqd);
    if (json.contains("bp"))
        line.boxPriceIqd = numberAt(json, "bp");
    line.piecePriceIqd = numberAt(json, "pp", line.unitPriceIqd);
    // lineJson writes "f" on each line, so a level without a form marks a line that encode here
    // did not produce. The fallbacks above have filled its pack and prices, and the flag tells
    // decode to list it.
    unpacked = level != json.end() && form == json.end();
    return line;
}

Json grantJson(const OverrideGrant& grant) {
    Json json = Json::object();
    json["k"] = utf8(override_kind::wire(grant.kind));
    json["a"] = utf8(grant.approvedBy);
    json["r"] = utf8(grant.requestedBy);
    json["why"] = utf8(grant.why);
    if (grant.productId)
        json["p"] = utf8(*grant.productId);
    // Only the exception is written; grantFrom takes a missing "rec" as recorded.
    if (!grant.recorded)
        json["rec"] = false;
    return json;
}

OverrideGrant grantFrom(const Json& json) {
    OverrideGrant grant;
    // A missing or non-text kind keeps the default of OverrideGrant, while a text that fromWire
    // does not know becomes negativeStock.
    const auto kind = json.find("k");
    if (kind != json.end() && kind->is_string())
        grant.kind = override_kind::fromWire(QString::fromStdString(kind->get<std::string>()))
                         .value_or(OverrideKind::negativeStock);
    grant.approvedBy = billsRepositoryTextAt(json, "a");
    grant.requestedBy = billsRepositoryTextAt(json, "r");
    grant.why = billsRepositoryTextAt(json, "why");
    if (json.contains("p"))
        grant.productId = billsRepositoryTextAt(json, "p");
    const auto recorded = json.find("rec");
    // Only an explicit false clears the flag; a missing key or a value of another type counts as
    // recorded.
    grant.recorded = !(recorded != json.end() && recorded->is_boolean() && !recorded->get<bool>());
    return grant;
}

// Keeps "absent" apart from "empty": a note stored as "" comes back as a present, empty text, and
// a missing key as no note.
std::optional<QString> billsRepositoryOptionalTextAt(const Json& object, const char* key) {
    if (!object.contains(key))
        return std::nullopt;
    return billsRepositoryTextAt(object, key);
}

// The open bills are this terminal's drafts, kept on the device and never
// sent: the sale that posts one asks its own rights.
gate::WriteGuard openBillsGuard() {
    return gate::WriteGuard::system(QStringLiteral("this terminal's open bills"));
}

}  // namespace

QString ParkedBillsRepository::encode(const CartState& cart) {
    // The ordered JSON type keeps keys in the order they are assigned, so moving an assignment
    // below changes the stored text.
    Json json = Json::object();
    json["id"] = utf8(cart.id);
    Json lines = Json::array();
    for (const CartLine& line : cart.lines)
        lines.push_back(lineJson(line));
    json["lines"] = std::move(lines);
    json["pay"] = utf8(payment_kind::wire(cart.paymentKind));
    if (cart.cashPaidIqd != 0)
        json["cash"] = cart.cashPaidIqd;
    if (cart.customerId)
        json["cid"] = utf8(*cart.customerId);
    if (cart.customerName)
        json["cnm"] = utf8(*cart.customerName);
    if (cart.note)
        json["note"] = utf8(*cart.note);
    if (cart.invoiceDiscountIqd != 0)
        json["idsc"] = cart.invoiceDiscountIqd;
    if (!cart.overrides.isEmpty()) {
        Json grants = Json::array();
        for (const OverrideGrant& grant : cart.overrides)
            grants.push_back(grantJson(grant));
        json["ovr"] = std::move(grants);
    }
    return QString::fromStdString(json.dump());
}

StoredBill ParkedBillsRepository::decode(const QString& payload) {
    const QByteArray text = payload.toUtf8();
    // With exceptions switched off the parser returns a discarded value, so bad syntax is reported
    // as UnreadableBillError like the other faults. An empty text, which readAll gives for a NULL
    // payload, ends here too.
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        unreadable("not JSON");
    if (!json.is_object())
        unreadable("not a JSON object");
    StoredBill stored;
    CartState& cart = stored.cart;
    cart.id = billsRepositoryTextAt(json, "id");
    const auto lines = json.find("lines");
    if (lines != json.end()) {
        if (!lines->is_array())
            unreadable("\"lines\" is not a list");
        for (const Json& line : *lines) {
            bool unpacked = false;
            cart.lines.append(lineFrom(line, unpacked));
            // The line is already appended, so its index is the size less one: for the third line,
            // 3 - 1 = 2.
            if (unpacked)
                stored.unpacked.append(cart.lines.size() - 1);
        }
    }
    // A missing or non-text kind leaves the default of CartState; an unknown text becomes cash.
    const auto pay = json.find("pay");
    if (pay != json.end() && pay->is_string())
        cart.paymentKind = payment_kind::fromWire(QString::fromStdString(pay->get<std::string>()))
                               .value_or(PaymentKind::cash);
    cart.cashPaidIqd = numberAt(json, "cash");
    cart.customerId = billsRepositoryOptionalTextAt(json, "cid");
    cart.customerName = billsRepositoryOptionalTextAt(json, "cnm");
    cart.note = billsRepositoryOptionalTextAt(json, "note");
    cart.invoiceDiscountIqd = numberAt(json, "idsc");
    const auto grants = json.find("ovr");
    if (grants != json.end()) {
        if (!grants->is_array())
            unreadable("\"ovr\" is not a list");
        // An entry that is not an object is skipped, whereas a line that is not an object rejects
        // the bill. A wrong type inside a grant's texts still throws.
        for (const Json& grant : *grants) {
            if (grant.is_object())
                cart.overrides.append(grantFrom(grant));
        }
    }
    return stored;
}

QCoro::Task<QList<ParkedBillRow>> ParkedBillsRepository::readAll() const {
    return m_db->read([](db::Connection& connection) {
        const auto stored = connection.queryAll(kRestoreSql, {}, [](const db::Row& row) {
            return ParkedBillRow{row.get<QString>("id"),
                                 row.get<std::optional<QString>>("payload").value_or(QString()),
                                 row.get<std::optional<std::int64_t>>("is_active").value_or(0) == 1,
                                 false};
        });
        QList<ParkedBillRow> rows(stored.begin(), stored.end());
        // The rows are collected first with `posted` false; then each id is looked up among the
        // invoices on the same connection, one query per bill.
        for (ParkedBillRow& row : rows)
            row.posted = connection.queryOne<bool>(kPostedSql, {row.id}).has_value();
        return rows;
    });
}

// The row is keyed by `id`, not by the cart's own id inside the payload, and is stored as active.
// The closure copies what it binds, so it depends on nothing of this call when it runs.
QCoro::Task<> ParkedBillsRepository::storeActive(QString id, int position, CartState cart) const {
    const QString payload = encode(cart);
    const QString at = canonicalInstantText(m_clock->now().toUTC());
    auto writeRow = [id, position, payload, at](db::Connection& connection) {
        connection.exec(kStoreOneSql, {id, std::int64_t{position}, std::int64_t{1}, payload, at});
    };
    return gate::guardedWrite(*m_db, openBillsGuard(), std::move(writeRow));
}

QCoro::Task<> ParkedBillsRepository::storeAll(QList<OpenBill> bills, QString activeId) const {
    struct Row {
        QString id;
        std::int64_t active;
        QString payload;
    };
    QList<Row> rows;
    for (const OpenBill& bill : bills) {
        // An `activeId` that matches no bill leaves no row active.
        rows.append({bill.id, bill.id == activeId ? 1 : 0, encode(bill.cart)});
    }
    const QString at = canonicalInstantText(m_clock->now().toUTC());
    // The delete and the inserts share one closure and so one transaction; split up, a failed
    // insert would leave the table short. Positions follow the list, so three bills get 0, 1 and
    // 2, and an empty list just clears the table.
    auto writeRows = [rows, at](db::Connection& connection) {
        connection.exec(kDeleteAllSql);
        std::int64_t position = 0;
        for (const Row& row : rows) {
            connection.exec(kInsertSql, {row.id, position++, row.active, row.payload, at});
        }
    };
    return gate::guardedWrite(*m_db, openBillsGuard(), std::move(writeRows));
}

}  // namespace velora
