#pragma once

#include "domain/sync/quarantine_diagnosis.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora::sync {

// What a held transaction is, by its document.
enum class QuarantinedKind {
    sale,
    saleReturn,
    purchase,
    purchaseReturn,
    receiptVoucher,
    paymentVoucher,
    cashEntry,
    shift,
    dayClosure,
    waste,
    stocktake,
    stockMovement,
    other,
};

namespace quarantined_kind {
// "sale", "saleReturn", … for the support file and logs.
QString name(QuarantinedKind kind);
QString label(QuarantinedKind kind);
}  // namespace quarantined_kind

// One held transaction (a sync_failures row) as reviewed and repaired. `ops`
// is the stored operation list {seq, table, op, pk, payload}, objects only.
// attempts, reporterName, productNames, daySealed, shiftNo and blockedBy are
// filled by the review listing; a freshly parsed row has their defaults.
struct QuarantinedTransaction {
    QString id;
    QDateTime createdAt;
    nlohmann::ordered_json ops = nlohmann::ordered_json::array();
    std::optional<QString> txnId;
    std::optional<QString> op;
    std::optional<QString> targetTable;
    std::optional<QString> targetId;
    std::optional<QString> sqlstate;
    std::optional<QString> message;
    std::optional<QString> refusedTable;
    bool reported = false;
    std::optional<QDateTime> resolvedAt;
    std::optional<QString> resolution;
    int attempts = 1;
    std::optional<QString> reporterName;
    QStringList productNames;
    std::optional<bool> daySealed;
    std::optional<QString> shiftNo;
    QStringList blockedBy;

    // The operation that stands for the document: the first non-delete on
    // the first document table that has one, else the first operation.
    const nlohmann::ordered_json* documentOp() const;
    // The document operation's trimmed, non-blank text column.
    std::optional<QString> documentText(const char* key) const;
    std::optional<QString> docNo() const;
    // total_iqd, else amount_iqd; only a whole number other than 0.
    std::optional<std::int64_t> amountIqd() const;
    QuarantinedKind kind() const;
    int opCount() const { return static_cast<int>(ops.size()); }
    QuarantineDiagnosis diagnosis() const;
    std::optional<QString> refusedAreaAr() const;
    // Products the operations touch, in order of first appearance.
    QStringList productIds() const;
    // Keys of the rows the transaction writes (every op but delete).
    QStringList createdIds() const;
    // "_id" values (but pharmacy_id) of its payloads that it does not create.
    QStringList referencedIds() const;

    bool operator==(const QuarantinedTransaction&) const = default;
};

// The operations as the diagnosis reads them.
std::vector<DiagnosedOp> diagnosedOpsOf(const nlohmann::ordered_json& ops);

// The list with a block that was stored two or more times over kept once
// (operations compared by table, op, pk and payload; seq is ignored).
nlohmann::ordered_json collapseRepeatedOps(const nlohmann::ordered_json& ops);

// The Arabic name of a synchronised table, or none.
std::optional<QString> tableNameAr(const std::optional<QString>& table);

}  // namespace velora::sync
