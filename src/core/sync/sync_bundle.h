#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velora::sync {

// The one failure of the pull side. Codes: "BUNDLE_SHAPE", "BUNDLE_CURSOR",
// "BUNDLE_COLUMNS", "TENANT_MISMATCH", "401", or the code of a REST refusal.
class PullFailure : public std::runtime_error {
public:
    PullFailure(std::optional<QString> code, QString message);
    const std::optional<QString>& code() const { return m_code; }
    const QString& message() const { return m_message; }
    // "PullFailure(<code>: <message>)"
    QString toString() const;

private:
    std::optional<QString> m_code;
    QString m_message;
};

// The text of a failure of the pull side for a log line or a report: a
// PullFailure's toString(), else its what() ("unknown failure" for anything
// that is not a std::exception).
QString pullFailureTextOf(const std::exception_ptr& error);

// A position in the backend's change stream. The xid is a decimal string of
// any length (it can exceed 64 bits); order compares it as a number, equality
// as text.
struct PullCursor {
    QString xid = QStringLiteral("0");
    std::int64_t seq = 0;

    // <0, 0, >0 by (xid as a number, seq).
    int compareTo(const PullCursor& other) const;
    bool operator==(const PullCursor&) const = default;
    // "(<xid>, <seq>)"
    QString toString() const;
    static PullCursor start() { return PullCursor{}; }
};

// Compares two decimal digit strings as numbers.
int compareDecimal(const QString& a, const QString& b);

// One checked answer of "fn_sync_pull".
struct SyncBundle {
    using Row = nlohmann::ordered_json;  // an object
    PullCursor cursor;
    bool complete = false;
    // In answer order; tables whose list was empty have no entry.
    std::vector<std::pair<QString, std::vector<Row>>> tables;
    std::optional<std::int64_t> watermark;

    std::vector<QString> rowTables() const;
    const std::vector<Row>& tombstones() const;
    std::int64_t rowCount() const;
    QString toString() const;

    // Throws PullFailure at the first fault; nothing partial is produced.
    static SyncBundle parse(const nlohmann::ordered_json& answer);
    // The same, moving the rows out of `answer` instead of copying them.
    static SyncBundle parse(nlohmann::ordered_json&& answer);
};

}  // namespace velora::sync
