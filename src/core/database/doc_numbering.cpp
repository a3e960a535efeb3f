#include "core/database/doc_numbering.h"

#include "core/database/connection.h"
#include "core/database/statement.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace velora::db {

namespace {

struct SeriesInfo {
    const char* name;
    const char* prefix;
    const char* table;
    const char* column;
};

// Where the posting code stores each series' numbers; read only to reconcile.
// Table and column are fixed identifiers, never outside input.
const SeriesInfo& info(DocSeries series) {
    static const SeriesInfo table[] = {
        {"sale", "INV", "invoices", "doc_no"},
        {"saleReturn", "RET", "invoices", "doc_no"},
        {"purchase", "PO", "invoices", "doc_no"},
        {"purchaseReturn", "PRT", "invoices", "doc_no"},
        {"waste", "WST", "waste_records", "doc_no"},
        {"transfer", "TRF", "stock_transfers", "doc_no"},
        {"stockCount", "CNT", "stock_counts", "doc_no"},
        {"shift", "SHF", "shifts", "shift_no"},
        {"bonusReceipt", "BON", "invoices", "doc_no"},
        {"receiptVoucher", "RCV", "cash_ledger", "memo"},
        {"paymentVoucher", "PAY", "cash_ledger", "memo"},
    };
    return table[static_cast<int>(series)];
}

// The history floor of each (database file, terminal, series) reconciled in
// this process. Written from the pool's writer threads, hence the lock.
using FloorKey = std::tuple<QString, QString, int>;
std::mutex g_floorsMutex;
std::map<FloorKey, std::int64_t> g_floors;

QString fileKey(const Connection& db) {
    const QFileInfo file(db.path());
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? db.path() : canonical;
}

// Decimal digits beyond this do not fit a 64-bit sequence.
constexpr int kMaxDigits = 18;

}  // namespace

NumberingHeldError::NumberingHeldError(const QString& terminalCode)
    : std::runtime_error(
          QStringLiteral("terminal %1 was taken over on this device; its numbers wait for the "
                         "first complete download")
              .arg(terminalCode)
              .toStdString()) {}

QString NumberingHeldError::userMessage() {
    return QStringLiteral(
        "هذا الجهاز أخذ رمز جهاز سابق، ولا يُصدر أي فاتورة أو مستند قبل اكتمال تنزيل بيانات "
        "الصيدلية، حتى لا تتكرّر أرقامه. انتظر اكتمال المزامنة ثم أعد المحاولة.");
}

QString docSeriesName(DocSeries series) {
    return QString::fromLatin1(info(series).name);
}
QString docSeriesPrefix(DocSeries series) {
    return QString::fromLatin1(info(series).prefix);
}

DocNumbering::DocNumbering(QString terminalCode)
    : DocNumbering(std::move(terminalCode), Clock::system()) {}

DocNumbering::DocNumbering(QString terminalCode, const Clock& clock)
    : m_terminalCode(std::move(terminalCode)), m_clock(&clock) {}

QString DocNumbering::counterId(DocSeries series) const {
    return docSeriesName(series) + ":" + m_terminalCode;
}

QString DocNumbering::format(DocSeries series, std::int64_t sequence) const {
    return docSeriesPrefix(series) + "-" + m_terminalCode + "-" +
           QString::number(sequence).rightJustified(6, QLatin1Char('0'));
}

std::optional<std::int64_t> DocNumbering::sequenceOf(const QString& number) const {
    const QStringList parts = number.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts[1] != m_terminalCode)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = parts[2].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> DocNumbering::lastValue(Connection& db, DocSeries series) const {
    auto v = db.queryValue("SELECT last_value FROM doc_counters WHERE id = ?", {counterId(series)});
    if (!v || !std::holds_alternative<std::int64_t>(*v))
        return std::nullopt;
    return std::get<std::int64_t>(*v);
}

QString DocNumbering::next(Connection& db, DocSeries series) const {
    const QString file = fileKey(db);
    // A take-over of this terminal waits for a complete download after it;
    // then every series is reconciled afresh against what it brought.
    if (const auto held = db.queryValue("SELECT value FROM device_state WHERE id = ?",
                                        {QString::fromLatin1(kNumberingAfterPullKey)})) {
        const QString before =
            std::holds_alternative<QString>(*held) ? std::get<QString>(*held) : QString();
        const auto pulled = db.queryValue("SELECT pulled_at FROM sync_cursor WHERE id = 1");
        const QString after = pulled && std::holds_alternative<QString>(*pulled)
                                  ? std::get<QString>(*pulled)
                                  : QString();
        if (after.isEmpty() || after <= before) {
            throw NumberingHeldError(m_terminalCode);
        }
        db.exec("DELETE FROM device_state WHERE id = ?",
                {QString::fromLatin1(kNumberingAfterPullKey)});
        std::lock_guard lock(g_floorsMutex);
        for (auto it = g_floors.begin(); it != g_floors.end();) {
            const bool thisTerminal =
                std::get<0>(it->first) == file && std::get<1>(it->first) == m_terminalCode;
            it = thisTerminal ? g_floors.erase(it) : std::next(it);
        }
    }
    const FloorKey key{file, m_terminalCode, static_cast<int>(series)};
    std::int64_t floor = 0;
    {
        std::unique_lock lock(g_floorsMutex);
        auto it = g_floors.find(key);
        if (it != g_floors.end()) {
            floor = it->second;
        } else {
            lock.unlock();
            // Remembered only once the history has been read; a failed read is
            // tried again on the next posting.
            floor = reconcileFromHistory(db, series).value_or(0);
            lock.lock();
            g_floors.emplace(key, floor);
        }
    }
    const auto last = lastValue(db, series);
    // The counter may have been rolled back below the floor by a failed posting
    // of the same process; the floor still holds.
    const std::int64_t sequence = std::max(last.value_or(0), floor) + 1;
    if (!last) {
        db.exec(
            "INSERT INTO doc_counters (id, terminal_code, last_value, updated_at) VALUES (?, ?, ?, "
            "?)",
            {counterId(series), m_terminalCode, sequence, canonicalInstantText(m_clock->now())});
    } else {
        db.exec("UPDATE doc_counters SET last_value = ?, updated_at = ? WHERE id = ?",
                {sequence, canonicalInstantText(m_clock->now()), counterId(series)});
    }
    return format(series, sequence);
}

std::optional<std::int64_t> DocNumbering::reconcileFromHistory(Connection& db,
                                                               DocSeries series) const {
    const SeriesInfo& s = info(series);
    const QString head = docSeriesPrefix(series) + "-" + m_terminalCode + "-";
    const std::string column = s.column;
    // Highest by numeric value: among the texts "head" + digits only, a longer
    // one is the larger number (sequences are never padded past six digits),
    // and texts of equal length compare as numbers. A plain text maximum would
    // rank INV-T1-999999 above INV-T1-1000000.
    const std::string sql = "SELECT " + column + " AS high FROM " + s.table + " WHERE substr(" +
                            column + ", 1, ?1) = ?2 AND length(" + column +
                            ") BETWEEN ?1 + 1 AND ?1 + ?3 AND substr(" + column +
                            ", ?1 + 1) NOT GLOB '*[^0-9]*' ORDER BY length(" + column + ") DESC, " +
                            column + " DESC LIMIT 1";
    auto v = db.queryValue(
        sql, {static_cast<std::int64_t>(head.size()), head, static_cast<std::int64_t>(kMaxDigits)});
    if (!v || !std::holds_alternative<QString>(*v))
        return std::nullopt;
    const auto sequence = sequenceOf(std::get<QString>(*v));
    if (sequence)
        reconcileTo(db, series, *sequence);
    return sequence;
}

void DocNumbering::reconcileTo(Connection& db, DocSeries series, std::int64_t sequence) const {
    const auto last = lastValue(db, series);
    if (!last) {
        db.exec(
            "INSERT INTO doc_counters (id, terminal_code, last_value, updated_at) VALUES (?, ?, ?, "
            "?)",
            {counterId(series), m_terminalCode, sequence, canonicalInstantText(m_clock->now())});
    } else if (*last < sequence) {
        db.exec("UPDATE doc_counters SET last_value = ?, updated_at = ? WHERE id = ?",
                {sequence, canonicalInstantText(m_clock->now()), counterId(series)});
    }
}

}  // namespace velora::db
