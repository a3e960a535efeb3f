/*
 * Connects the receipts page to its repositories: each provider runs a watched query or a one-time
 * read, most of them for a key. The key structs get a text form and hashes to go with their
 * equality. The streams go through fromWatchedQuery except the search, which handles its query by
 * hand because it must first wait for the typing to settle. The line, rounding and refund reads
 * are coroutines.
 */
#include "features/receipts/application/receipt_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/sale/receipt_providers.h"

#include <memory>

namespace velora {

// An absent end is written as *, so the key for every date with the default limit reads *..*:200.
QString ReceiptLedgerKey::toString() const {
    return from.value_or(QStringLiteral("*")) + QStringLiteral("..") +
           to.value_or(QStringLiteral("*")) + QLatin1Char(':') + QString::number(limit);
}

QString ReceiptSearchKey::toString() const {
    return text + QLatin1Char(':') + QString::number(limit);
}

// The kind goes in as its enum number, so reordering PaymentKind changes this text.
QString RefundSplitKey::toString() const {
    return saleId + QLatin1Char(':') + QString::number(refundIqd) + QLatin1Char(':') +
           QString::number(static_cast<int>(refundKind));
}

std::size_t qHash(const ReceiptLedgerKey& key, std::size_t seed) {
    // The end's hash is shifted by one bit because a one-day range has equal ends, whose hashes
    // would cancel out under XOR. The last term marks a start that is present, since an absent and
    // an empty one otherwise hash alike.
    return ::qHash(key.from.value_or(QString()), seed) ^
           (::qHash(key.to.value_or(QString()), seed) << 1) ^ ::qHash(key.limit, seed) ^
           (key.from ? 0x9e37u : 0u);
}

std::size_t qHash(const ReceiptSearchKey& key, std::size_t seed) {
    return ::qHash(key.text, seed) ^ ::qHash(key.limit, seed);
}

std::size_t qHash(const RefundSplitKey& key, std::size_t seed) {
    return ::qHash(key.saleId, seed) ^ ::qHash(static_cast<qint64>(key.refundIqd), seed) ^
           (static_cast<std::size_t>(key.refundKind) << 4);
}

const StreamProviderFamily<std::vector<ReceiptRow>, ReceiptLedgerKey> receiptsProvider{
    QStringLiteral("receiptsProvider"), fromWatchedQuery([](Ref& ref, const ReceiptLedgerKey& key) {
        // Half a range counts as none: unless both ends are set, the repository is asked without
        // dates.
        const bool ranged = key.from && key.to;
        return ref.watch(receiptLedgerRepositoryProvider)
            ->watchLedger(ranged ? key.from : std::nullopt, ranged ? key.to : std::nullopt,
                          key.limit);
    }),
    Lifetime::KeepAlive};

const StreamProviderFamily<std::vector<ReceiptRow>, ReceiptSearchKey> receiptSearchProvider{
    QStringLiteral("receiptSearchProvider"),
    [](Ref& ref, Emitter<std::vector<ReceiptRow>> emitter, const ReceiptSearchKey& key) {
        // Trimmed first, so a text of spaces alone counts as empty and ends the run without a
        // timer or query.
        const QString text = key.text.trimmed();
        if (text.isEmpty()) {
            emitter(std::vector<ReceiptRow>{});
            return;
        }
        const std::shared_ptr<ReceiptLedgerRepository> repository =
            ref.watch(receiptLedgerRepositoryProvider);
        Clock* clock = ref.watch(clockProvider);
        // What the run holds once the wait is over: the query and its
        // listener, let go of when the run ends.
        struct Search {
            std::shared_ptr<db::WatchedQuery<std::vector<ReceiptRow>>> query;
            std::optional<int> token;
            std::unique_ptr<ClockTimer> timer;
        };
        auto search = std::make_shared<Search>();
        const int limit = key.limit;
        // The timer's context is the run's lifetime: a run disposed during
        // the wait never starts its query.
        search->timer = clock->callAfter(
            kReceiptSearchWaitMs, ref.lifetime(),
            [weak = std::weak_ptr<Search>(search), repository, emitter, text, limit] {
                // The Search owns the timer, so the timer's callback holds the Search weakly; a
                // strong pointer would let the two keep each other alive. The dispose handler
                // below holds the strong one.
                auto held = weak.lock();
                if (!held)
                    return;
                held->query = repository->watchSearch(text, limit);
                // A value the query already holds is passed on before the listener is added for
                // later ones.
                if (const auto& latest = held->query->latest())
                    emitter(*latest);
                held->token = held->query->listen(
                    [emitter](const std::vector<ReceiptRow>& value) { emitter(value); },
                    [emitter](std::exception_ptr error) { emitter.error(std::move(error)); });
            });
        // Parts may be missing: a run disposed during the wait has a timer but no query yet. The
        // listener is removed before the query is released, as unlisten() is called on that query.
        ref.onDispose([search] {
            if (search->timer)
                search->timer->cancel();
            if (search->query && search->token)
                search->query->unlisten(*search->token);
            search->query.reset();
        });
    }};

const StreamProviderFamily<ReceiptDays, QString> receiptDaysProvider{
    QStringLiteral("receiptDaysProvider"), fromWatchedQuery([](Ref& ref, const QString& today) {
        return ref.watch(receiptLedgerRepositoryProvider)->watchDays(today);
    })};

const StreamProviderFamily<std::optional<ReceiptRow>, QString> receiptByIdProvider{
    QStringLiteral("receiptByIdProvider"), fromWatchedQuery([](Ref& ref, const QString& id) {
        return ref.watch(receiptLedgerRepositoryProvider)->watchById(id);
    })};

const StreamProvider<ReceiptTotals> receiptTotalsProvider{
    QStringLiteral("receiptTotalsProvider"), fromWatchedQuery([](Ref& ref) {
        // Watching the date, not reading it once, lets the totals move on when the business day
        // changes.
        const QString today = ref.watch(businessDateProvider);
        return ref.watch(receiptLedgerRepositoryProvider)->watchTotals(today);
    })};

const FutureProviderFamily<QList<ReturnableLine>, QString> receiptLinesProvider{
    QStringLiteral("receiptLinesProvider"),
    [](Ref ref, const QString& id) -> QCoro::Task<QList<ReturnableLine>> {
        // The local shared pointer keeps the repository alive while the read is awaited.
        const std::shared_ptr<ReturnsRepository> returns = ref.watch(returnsRepositoryProvider);
        co_return co_await returns->returnableLines(id);
    }};

const FutureProviderFamily<ReturnRoundingBasis, QString> returnRoundingProvider{
    QStringLiteral("returnRoundingProvider"),
    [](Ref ref, const QString& id) -> QCoro::Task<ReturnRoundingBasis> {
        const std::shared_ptr<ReturnsRepository> returns = ref.watch(returnsRepositoryProvider);
        co_return co_await returns->roundingBasis(id);
    }};

const FutureProviderFamily<RefundSplit, RefundSplitKey> refundSplitProvider{
    QStringLiteral("refundSplitProvider"),
    [](Ref ref, const RefundSplitKey& key) -> QCoro::Task<RefundSplit> {
        const std::shared_ptr<ReturnsRepository> returns = ref.watch(returnsRepositoryProvider);
        co_return co_await returns->refundSplit(key.saleId, key.refundIqd, key.refundKind);
    }};

}  // namespace velora
