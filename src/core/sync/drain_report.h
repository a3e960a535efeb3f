/*
 * Carries the result of one upload pass as a status, a set of counts, and an optional watermark
 * and error text.
 */
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velora::sync {

// The outcome of one upload pass.
enum class DrainStatus { idle, drained, retryLater, noSession };

QString drainStatusName(DrainStatus status);

struct DrainReport {
    DrainStatus status = DrainStatus::idle;
    int applied = 0;
    std::int64_t appliedOps = 0;
    int alreadyApplied = 0;
    int quarantined = 0;
    // Empty when no answer in the pass carried a watermark.
    std::optional<std::int64_t> watermark;
    std::optional<QString> error;

    // "DrainReport(idle, applied=0/0, alreadyApplied=0, quarantined=0)"
    QString toString() const;
    bool operator==(const DrainReport&) const = default;
};

}  // namespace velora::sync
