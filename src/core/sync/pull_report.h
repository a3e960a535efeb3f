/*
 * Describes how one pull run ended, with its counts, cursor, watermark and error text, for the
 * code that reports it and plans the next run.
 */
#pragma once

#include "core/sync/sync_bundle.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora::sync {

enum class PullStatus { synced, incomplete, retryLater, noSession, noTenant };

QString pullStatusName(PullStatus status);

// The outcome of one pull run.
struct PullReport {
    PullStatus status = PullStatus::synced;
    int pages = 0;
    std::int64_t rows = 0;
    std::int64_t tombstones = 0;
    std::optional<PullCursor> cursor;
    std::optional<std::int64_t> watermark;
    std::optional<QString> error;

    // noTenant counts as an answer here, which also opens the scheduler's watermark-only window.
    bool answeredByServer() const {
        return status == PullStatus::synced || status == PullStatus::incomplete ||
               status == PullStatus::noTenant;
    }
    QString toString() const;
    bool operator==(const PullReport&) const = default;
};

}  // namespace velora::sync
