/*
 * Turns the voucher repository's watched queries into providers keyed by direction, limit and, for
 * a search, text. The list and the totals go straight through fromWatchedQuery. The search drives
 * its query by hand: a timer first, then the query and its listener, all three held in one shared
 * state that the run's dispose callback clears. Keys carry their own text and hash, so equal keys
 * find the same family member.
 */
#include "data/parties/voucher_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"

namespace velora {

namespace {

QString voucherKeyDirectionText(const std::optional<VoucherDirection>& direction) {
    return direction ? voucher_direction::entryType(*direction) : QStringLiteral("all");
}

// The added 1 keeps a direction whose enumerator is 0 apart from no direction, which hashes to 0.
std::size_t voucherKeyDirectionHash(const std::optional<VoucherDirection>& direction) {
    return direction ? static_cast<std::size_t>(*direction) + 1 : 0;
}

}  // namespace

// No direction with the default limit reads "all:200".
QString VoucherListKey::toString() const {
    return voucherKeyDirectionText(direction) + QLatin1Char(':') + QString::number(limit);
}

QString VoucherSearchKey::toString() const {
    return text + QLatin1Char(':') + voucherKeyDirectionText(direction) + QLatin1Char(':') +
           QString::number(limit);
}

std::size_t qHash(const VoucherListKey& key, std::size_t seed) {
    return ::qHash(key.limit, seed) ^ voucherKeyDirectionHash(key.direction);
}

// The direction is shifted by 8 bits so that it does not land on the low bits of the limit's and
// the text's hashes.
std::size_t qHash(const VoucherSearchKey& key, std::size_t seed) {
    return ::qHash(key.text, seed) ^ ::qHash(key.limit, seed) ^
           (voucherKeyDirectionHash(key.direction) << 8);
}

const Provider<std::shared_ptr<VoucherRepository>> voucherRepositoryProvider{
    QStringLiteral("voucherRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<VoucherRepository>(ref.watch(databaseProvider),
                                                   *ref.watch(clockProvider));
    }};

const StreamProviderFamily<QList<Voucher>, VoucherListKey> vouchersProvider{
    QStringLiteral("vouchersProvider"), fromWatchedQuery([](Ref& ref, const VoucherListKey& key) {
        return ref.watch(voucherRepositoryProvider)->watchVouchers(key.direction, key.limit);
    })};

const StreamProviderFamily<QList<Voucher>, VoucherSearchKey> voucherSearchProvider{
    QStringLiteral("voucherSearchProvider"),
    [](Ref& ref, Emitter<QList<Voucher>> emitter, const VoucherSearchKey& key) {
        // Keys keep the text as typed, so "ali" and "ali " are two runs that search for the same
        // thing.
        const QString text = key.text.trimmed();
        if (text.isEmpty()) {
            emitter(QList<Voucher>{});
            return;
        }
        const std::shared_ptr<VoucherRepository> repository = ref.watch(voucherRepositoryProvider);
        Clock* clock = ref.watch(clockProvider);
        // What the run holds once the wait is over: the query and its
        // listener, let go of when the run ends.
        struct Search {
            std::shared_ptr<db::WatchedQuery<QList<Voucher>>> query;
            std::optional<int> token;
            std::unique_ptr<ClockTimer> timer;
        };
        // The dispose callback owns this state, while the timer's callback holds it weakly. A
        // strong pointer there would form a cycle, since the state owns the timer.
        auto search = std::make_shared<Search>();
        const auto direction = key.direction;
        const int limit = key.limit;
        // The timer's context is the run's lifetime: a run disposed during
        // the wait never starts its query.
        search->timer = clock->callAfter(
            kVoucherSearchWaitMs, ref.lifetime(),
            [weak = std::weak_ptr<Search>(search), repository, emitter, text, direction, limit] {
                auto held = weak.lock();
                if (!held)
                    return;
                held->query = repository->searchVouchers(text, direction, limit);
                if (const auto& latest = held->query->latest())
                    emitter(*latest);
                held->token = held->query->listen(
                    [emitter](const QList<Voucher>& value) { emitter(value); },
                    [emitter](std::exception_ptr error) { emitter.error(std::move(error)); });
            });
        // The token exists only once the wait has ended. The listener must go before the query is
        // reset, because unlisten needs the query.
        ref.onDispose([search] {
            if (search->timer)
                search->timer->cancel();
            if (search->query && search->token)
                search->query->unlisten(*search->token);
            search->query.reset();
        });
    }};

const StreamProvider<VoucherTotals> voucherTotalsProvider{
    QStringLiteral("voucherTotalsProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(voucherRepositoryProvider)->watchTotals(); }),
    Lifetime::AutoDispose};

}  // namespace velora
