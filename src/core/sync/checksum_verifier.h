#pragma once

#include "core/providers/provider.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>

namespace velora::sync {

enum class DivergenceVerdict { match, diverged, deferred, unreachable };

// The outcome of comparing this device's per-table totals with the backend.
struct DivergenceReport {
    DivergenceVerdict verdict = DivergenceVerdict::deferred;
    // Why, in a few English words (logs only).
    QString detail;
    // A stored earlier divergence returned because no comparison could run.
    bool stale = false;

    // "DivergenceReport(diverged, stale: …)".
    QString toString() const;
    bool operator==(const DivergenceReport&) const = default;
};

// Compares local totals with the backend and keeps the outcome; never throws
// for backend errors. The comparison itself comes with the checksum step of
// the sync engine; until then the verifier checks nothing and says so.
class ChecksumVerifier {
public:
    virtual ~ChecksumVerifier() = default;
    virtual QCoro::Task<DivergenceReport> verify() = 0;
};

// Answers "deferred: not checked" every time.
class UncheckedVerifier : public ChecksumVerifier {
public:
    QCoro::Task<DivergenceReport> verify() override;
};

}  // namespace velora::sync

namespace velora {
// This device's verifier.
extern const Provider<std::shared_ptr<sync::ChecksumVerifier>> checksumVerifierProvider;
}  // namespace velora
