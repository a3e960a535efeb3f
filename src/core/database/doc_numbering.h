#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velora {
class Clock;
}

namespace velora::db {

class Connection;

// The numbered series, in their fixed order.
enum class DocSeries {
    sale,
    saleReturn,
    purchase,
    purchaseReturn,
    waste,
    transfer,
    stockCount,
    shift,
    bonusReceipt,
    receiptVoucher,
    paymentVoucher,
};

QString docSeriesName(DocSeries series);    // "sale", "saleReturn", ...
QString docSeriesPrefix(DocSeries series);  // "INV", "RET", ...

// A device that took over a registered terminal numbers nothing until a
// download has completed after the take-over: until then the terminal's
// numbers already synced from its old device may not all be here.
class NumberingHeldError : public std::runtime_error {
public:
    explicit NumberingHeldError(const QString& terminalCode);
    // What staff read.
    static QString userMessage();
};

// The device_state row a take-over leaves: the last completed pull's time as
// it stood then ("" for none). Numbering waits for a later one.
inline constexpr const char* kNumberingAfterPullKey = "numbering_after_pull";

// Document numbers of one terminal: prefix + "-" + terminal code + "-" +
// sequence padded to at least six digits (INV-T1-000001). Counters live in the
// local-only doc_counters table, one per series and terminal, and only grow.
//
// The first time a counter of a database file is used in this process it is
// raised to the highest number of its series and terminal already stored in
// the synchronised tables, so that a file whose counters were lost (a local
// rebuild) never re-issues a number it holds. That floor is remembered per
// database file, terminal and series: a pharmacy switch reconciles the other
// file afresh, and a posting that rolls its counter back cannot drop the
// counter below the floor either.
class DocNumbering {
public:
    // Counters are stamped with the clock's time (the system clock unless a
    // test gives one).
    explicit DocNumbering(QString terminalCode);
    DocNumbering(QString terminalCode, const Clock& clock);

    const QString& terminalCode() const { return m_terminalCode; }

    // The next number of `series`. Must run inside the posting's own write
    // transaction on `db`, so that the number is consumed only if it commits.
    QString next(Connection& db, DocSeries series) const;
    QString format(DocSeries series, std::int64_t sequence) const;
    // The highest stored sequence of this series and terminal (compared as
    // numbers, so 1000000 is above 999999), after raising the counter to it.
    std::optional<std::int64_t> reconcileFromHistory(Connection& db, DocSeries series) const;
    // Raises the counter to `sequence`; never lowers it.
    void reconcileTo(Connection& db, DocSeries series, std::int64_t sequence) const;
    // The sequence of a number of this terminal; nothing for any other text.
    std::optional<std::int64_t> sequenceOf(const QString& number) const;

private:
    QString counterId(DocSeries series) const;
    std::optional<std::int64_t> lastValue(Connection& db, DocSeries series) const;

    QString m_terminalCode;
    const Clock* m_clock;
};

}  // namespace velora::db
