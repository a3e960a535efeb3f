/*
 * Turns the JSON answer of a pull into a checked SyncBundle and orders positions in the change
 * stream. parse() checks the cursor, then the complete flag, then the tables, and throws at the
 * first mismatch; the bundle is a local returned only at the end, so callers get all of it or
 * nothing. An unusable watermark does not fail the parse. Cursor comparison works on digit
 * strings, which parse() has limited to ASCII digits.
 */
#include "core/sync/sync_bundle.h"

#include "core/utils/error_text.h"

#include <cmath>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
QString typeOf(const json& value) {
    return QString::fromLatin1(value.type_name());
}

// Strings come without JSON quotes, since the messages add their own.
QString syncBundleTextOf(const json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

bool allDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char ch : text) {
        if (ch < '0' || ch > '9') {
            return false;
        }
    }
    return true;
}

// Keeps the last digit: "000" becomes "0" and "007" becomes "7". Empty text comes back empty.
QString stripZeros(const QString& digits) {
    int i = 0;
    while (i < digits.size() - 1 && digits[i] == QLatin1Char('0')) {
        ++i;
    }
    return digits.mid(i);
}
}  // namespace

// The base class is initialised first and reads code and message, so they may be moved into the
// members only after it.
PullFailure::PullFailure(std::optional<QString> code, QString message)
    : std::runtime_error((QStringLiteral("PullFailure(") + code.value_or(QString()) +
                          QStringLiteral(": ") + message + QLatin1Char(')'))
                             .toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)) {}

QString PullFailure::toString() const {
    return QStringLiteral("PullFailure(") + m_code.value_or(QString()) + QStringLiteral(": ") +
           m_message + QLatin1Char(')');
}

QString pullFailureTextOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PullFailure& failure) {
        return failure.toString();
    } catch (...) {
        return errorTextOf(std::current_exception());
    }
}

// Without leading zeros the longer number is the larger, and for equal lengths text order is
// number order: "0099" against "100" compares two digits with three and gives -1. Both arguments
// must be plain digits.
int compareDecimal(const QString& a, const QString& b) {
    const QString x = stripZeros(a);
    const QString y = stripZeros(b);
    if (x.size() != y.size()) {
        return x.size() < y.size() ? -1 : 1;
    }
    const int order = x.compare(y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The xid decides and seq only breaks a tie, so (9, 50) comes before (10, 1).
int PullCursor::compareTo(const PullCursor& other) const {
    const int order = compareDecimal(xid, other.xid);
    if (order != 0) {
        return order;
    }
    return seq < other.seq ? -1 : (seq > other.seq ? 1 : 0);
}

QString PullCursor::toString() const {
    return QLatin1Char('(') + xid + QStringLiteral(", ") + QString::number(seq) + QLatin1Char(')');
}

std::vector<QString> SyncBundle::rowTables() const {
    std::vector<QString> names;
    for (const auto& [name, rows] : tables) {
        if (name != QLatin1String("sync_tombstones")) {
            names.push_back(name);
        }
    }
    return names;
}

// The static empty list lets a reference be returned when there are no tombstones; otherwise the
// reference points into this bundle and is valid no longer than it.
const std::vector<SyncBundle::Row>& SyncBundle::tombstones() const {
    static const std::vector<Row> none;
    for (const auto& [name, rows] : tables) {
        if (name == QLatin1String("sync_tombstones")) {
            return rows;
        }
    }
    return none;
}

// Tombstones count as rows here, although rowTables() leaves them out.
std::int64_t SyncBundle::rowCount() const {
    std::int64_t n = 0;
    for (const auto& entry : tables) {
        n += static_cast<std::int64_t>(entry.second.size());
    }
    return n;
}

QString SyncBundle::toString() const {
    return QStringLiteral("SyncBundle(") + cursor.toString() + QStringLiteral(", complete: ") +
           (complete ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", rows: ") + QString::number(rowCount()) + QStringLiteral(", tables: ") +
           QString::number(tables.size()) + QLatin1Char(')');
}

SyncBundle SyncBundle::parse(const json& answer) {
    return parse(json(answer));
}

SyncBundle SyncBundle::parse(json&& answer) {
    const QString shape = QStringLiteral("BUNDLE_SHAPE");
    const QString cursorCode = QStringLiteral("BUNDLE_CURSOR");
    if (!answer.is_object()) {
        throw PullFailure(shape, QStringLiteral("fn_sync_pull returned ") + typeOf(answer) +
                                     QStringLiteral(", expected an object"));
    }
    const auto cursor = answer.find("cursor");
    if (cursor == answer.end() || !cursor->is_object()) {
        throw PullFailure(cursorCode, QStringLiteral("bundle has no cursor object"));
    }
    // contains() comes first because operator[] on a mutable object would add the missing key. A
    // missing xid becomes null and fails the check below.
    const json xid = cursor->contains("xid") ? (*cursor)["xid"] : json();
    if (!xid.is_string() || !allDigits(xid.get<std::string>())) {
        throw PullFailure(cursorCode, QStringLiteral("cursor.xid is ") + typeOf(xid) +
                                          QStringLiteral(" \"") + syncBundleTextOf(xid) +
                                          QStringLiteral("\", expected a decimal string"));
    }
    const json seq = cursor->contains("seq") ? (*cursor)["seq"] : json();
    std::int64_t seqValue = 0;
    bool seqOk = false;
    // is_number_integer() is also true for unsigned numbers, so they are tested first; a value
    // above INT64_MAX is refused rather than wrapped to a negative.
    if (seq.is_number_unsigned()) {
        const auto value = seq.get<std::uint64_t>();
        seqOk = value <= static_cast<std::uint64_t>(INT64_MAX);
        seqValue = static_cast<std::int64_t>(value);
    } else if (seq.is_number_integer()) {
        seqValue = seq.get<std::int64_t>();
        seqOk = seqValue >= 0;
    } else if (seq.is_number_float()) {
        const double value = seq.get<double>();
        // Accepts 12.0 as 12 and refuses 12.5. The bound lies just under 2^63, about 9.22e18, so
        // the cast cannot overflow.
        seqOk = std::isfinite(value) && value >= 0 && std::floor(value) == value && value < 9.2e18;
        seqValue = seqOk ? static_cast<std::int64_t>(value) : 0;
    }
    if (!seqOk) {
        throw PullFailure(cursorCode, QStringLiteral("cursor.seq is \"") + syncBundleTextOf(seq) +
                                          QStringLiteral("\", expected a non-negative integer"));
    }
    const json complete = answer.contains("complete") ? answer["complete"] : json();
    if (!complete.is_boolean()) {
        throw PullFailure(shape, QStringLiteral("bundle.complete is ") + typeOf(complete) +
                                     QStringLiteral(", expected a boolean"));
    }
    // A missing tables key is checked as null and fails like any other wrong type.
    json none;
    const auto found = answer.find("tables");
    json& tables = found != answer.end() ? *found : none;
    if (!tables.is_object()) {
        throw PullFailure(shape, QStringLiteral("bundle.tables is ") + typeOf(tables) +
                                     QStringLiteral(", expected an object"));
    }
    SyncBundle bundle;
    for (auto&& [key, value] : tables.items()) {
        const QString name = QString::fromStdString(key);
        if (!value.is_array()) {
            throw PullFailure(shape, QStringLiteral("bundle.tables[\"") + name +
                                         QStringLiteral("\"] is ") + typeOf(value) +
                                         QStringLiteral(", expected an array"));
        }
        std::vector<Row> rows;
        rows.reserve(value.size());
        for (json& row : value) {
            if (!row.is_object()) {
                throw PullFailure(shape, QStringLiteral("bundle.tables[\"") + name +
                                             QStringLiteral("\"] contains ") + typeOf(row) +
                                             QStringLiteral(", expected objects"));
            }
            // Moved, so the rows before a fault have already left the answer when a later one
            // throws.
            rows.push_back(std::move(row));
        }
        if (!rows.empty()) {
            bundle.tables.emplace_back(name, std::move(rows));
        }
    }
    bundle.cursor = PullCursor{QString::fromStdString(xid.get<std::string>()), seqValue};
    bundle.complete = complete.get<bool>();
    // Lenient, unlike the cursor: a missing or non-numeric watermark leaves the field empty. A
    // fraction is cut off, 12.9 to 12, a float out of range is dropped, and an unsigned value
    // above INT64_MAX is lowered to it.
    const auto watermark = answer.find("watermark");
    if (watermark != answer.end() && watermark->is_number()) {
        if (watermark->is_number_float()) {
            const double value = watermark->get<double>();
            if (std::isfinite(value) && std::fabs(value) < 9.2e18) {
                bundle.watermark = static_cast<std::int64_t>(value);
            }
        } else if (watermark->is_number_unsigned()) {
            bundle.watermark = static_cast<std::int64_t>(
                std::min<std::uint64_t>(watermark->get<std::uint64_t>(), INT64_MAX));
        } else {
            bundle.watermark = watermark->get<std::int64_t>();
        }
    }
    return bundle;
}

}  // namespace velora::sync
