#include "core/sync/checksum_verifier.h"

namespace velora::sync {

QString DivergenceReport::toString() const {
    static const char* const names[] = {"match", "diverged", "deferred", "unreachable"};
    QString text =
        QStringLiteral("DivergenceReport(%1").arg(QLatin1String(names[static_cast<int>(verdict)]));
    if (stale)
        text += QStringLiteral(", stale");
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text + QLatin1Char(')');
}

QCoro::Task<DivergenceReport> UncheckedVerifier::verify() {
    co_return DivergenceReport{DivergenceVerdict::deferred, QStringLiteral("not checked"), false};
}

}  // namespace velora::sync

namespace velora {
const Provider<std::shared_ptr<sync::ChecksumVerifier>> checksumVerifierProvider{
    QStringLiteral("checksumVerifierProvider"),
    [](Ref&) -> std::shared_ptr<sync::ChecksumVerifier> {
        return std::make_shared<sync::UncheckedVerifier>();
    }};
}  // namespace velora
