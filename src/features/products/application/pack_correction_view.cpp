/*
 * Computes what a pack-correction sheet shows from typed text and from the product and holdings as
 * read, then runs the correction. The free functions keep no state: typedPack turns the two count
 * fields into a candidate pack, and the holding functions restate old quantities through that
 * pack. PackCorrectionViewHolder starts reading when constructed and announces the result through
 * loaded. Its correct method sends the pack and holdings from that read, together with the
 * caller's counts and prices, to the repository, so a correction needs a finished read first.
 */
#include "features/products/application/pack_correction_view.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/catalogue/pack_correction_providers.h"
#include "data/catalogue/pack_correction_repository.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"

#include <QPointer>

namespace velora::pack_correction_view {

namespace {

// The 0 for unreadable text is harmless downstream: typedPack rejects it as a count, and
// countsProblem compares only values above 1.
std::int64_t digitsOf(const QString& text) {
    return tryParseDigits(text).value_or(0);
}

QString priceText(const std::optional<std::int64_t>& price) {
    return price ? Iqd::format(*price) + QStringLiteral(" د.ع") : QStringLiteral("بلا سعر");
}

}  // namespace

std::optional<QString> countsProblem(const PackConfig& current, const QString& count,
                                     const QString& pieces) {
    if (!current.sellsByStrip())
        return std::nullopt;
    const std::int64_t a = digitsOf(count);
    const std::int64_t b = digitsOf(pieces);
    // Both numbers describe one box, so 3 strips with 30 pieces pass and 3 with 31 do not. A piece
    // count of 0 or 1 passes too, because typedPack reads it as strips of one piece.
    if (a > 1 && b > 1 && b % a != 0)
        return QStringLiteral("لا ينقسم على عدد الأشرطة (") + QString::number(a) + QLatin1Char(')');
    return std::nullopt;
}

std::optional<PackConfig> typedPack(const PackProduct& product, const QString& count,
                                    const QString& pieces) {
    const std::int64_t a = digitsOf(count);
    if (a <= 0)
        return std::nullopt;
    // Without a strip level the whole count goes into the first number and the pieces field is
    // ignored: a typed 12 gives 12 × 1.
    if (!product.pack.sellsByStrip())
        return PackConfig(product.dosageForm, a, 1);
    if (countsProblem(product.pack, count, pieces))
        return std::nullopt;
    const std::int64_t b = digitsOf(pieces);
    // The pieces field holds the box total, so 3 and 30 give 10 per strip. The division is exact
    // because countsProblem has already turned away a remainder; 0 or 1 gives 1.
    return PackConfig(product.dosageForm, a, b > 1 ? b / a : 1);
}

// The dosage form takes no part in the comparison. An absent next pack counts as different.
bool sameAsNow(const std::optional<PackConfig>& next, const PackConfig& current) {
    return next &&
           next->stripsPerBox() * next->piecesPerStrip() ==
               current.stripsPerBox() * current.piecesPerStrip() &&
           next->piecesPerStrip() == current.piecesPerStrip();
}

std::int64_t loosePieces(const PackHolding& holding, const PackConfig& current,
                         const PackConfig& next) {
    const std::int64_t restated = restatePieces(holding.oldQty, current, next);
    const std::int64_t loose = restated % next.piecesPerStrip();
    // The remainder takes the sign of the dividend in C++, so a negative quantity would give
    // negative loose pieces; these become 0. A restated 25 with 10 per strip leaves 5.
    return loose < 0 ? 0 : loose;
}

std::int64_t newCount(const QString& field, const PackHolding& holding, const PackConfig& current,
                      const PackConfig& next) {
    // With a restated 25 and 10 pieces per strip, proposedText offers 2, and a field left at 2
    // gives 2 × 10 + 5 = 25 again. Untouched fields thus lose no loose pieces.
    return digitsOf(field) * next.piecesPerStrip() + loosePieces(holding, current, next);
}

QString proposedText(const PackHolding& holding, const PackConfig& current,
                     const PackConfig& next) {
    return QString::number(restatePieces(holding.oldQty, current, next) / next.piecesPerStrip());
}

QString describe(const PackConfig& pack) {
    const std::int64_t s = pack.stripsPerBox();
    const std::int64_t p = pack.piecesPerStrip();
    if (s > 1 && pack.sellsByStrip() && p > 1)
        return QStringLiteral("علبة = ") + QString::number(s) + QStringLiteral(" شريط × ") +
               QString::number(p) + QLatin1Char(' ') + pack.pieceName();
    if (s < 2 && p < 2)
        return QStringLiteral("بلا علبة ولا أشرطة");
    if (s < 2)
        return pack.nameOf(PackLevel::strip) + QStringLiteral(" = ") + QString::number(p) +
               QLatin1Char(' ') + pack.pieceName();
    // The box holds at least 2 here, and either the strips hold one piece or the pack has no strip
    // level. One number is enough to describe it.
    return QStringLiteral("علبة = ") + QString::number(s) + QLatin1Char(' ') +
           (pack.sellsByStrip() ? QStringLiteral("شريط") : pack.pieceName());
}

QList<UnitChip> unitChips(const PackConfig& pack) {
    const std::int64_t s = pack.stripsPerBox();
    const std::int64_t p = pack.piecesPerStrip();
    QList<UnitChip> chips;
    if (s > 1 && pack.sellsByStrip())
        chips.append({QStringLiteral("علبة"), s, QStringLiteral("شريط")});
    // A pack of 3 strips of 10 gets two chips, 3 strips and 30 pieces. With strips of one piece
    // the second chip would repeat the first number, so it is left out.
    if ((pack.sellsByStrip() && p > 1) || (!pack.sellsByStrip() && s * p > 1))
        chips.append({QStringLiteral("علبة"), s * p, pack.pieceName()});
    return chips;
}

QString oldContainers(std::int64_t n, const PackConfig& pack) {
    const std::int64_t s = pack.stripsPerBox();
    const std::int64_t p = pack.piecesPerStrip();
    // Packs without a box level keep boxes at 0 and everything falls through to strips. For 55
    // pieces in 3 × 10, boxes is 1, the rest is 25, and that splits into 2 strips and 5 loose.
    const std::int64_t boxes = s >= 2 ? n / (s * p) : 0;
    const std::int64_t rest = n - boxes * s * p;
    const std::int64_t strips = rest / p;
    const std::int64_t loose = rest % p;
    QStringList parts;
    if (boxes > 0)
        parts.append(Iqd::format(boxes) + QStringLiteral(" علبة"));
    if (strips > 0)
        parts.append(Iqd::format(strips) + QLatin1Char(' ') + pack.nameOf(PackLevel::strip));
    if (loose > 0)
        parts.append(QString::number(loose) + QLatin1Char(' ') + pack.pieceName());
    // Parts are added only when above 0, so a zero or negative quantity ends up here as "0".
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QStringLiteral(" + "));
}

QString oldPieces(std::int64_t n, const PackConfig& pack) {
    const bool strips = pack.sellsByStrip() && pack.piecesPerStrip() == 1;
    return Iqd::format(n) + QLatin1Char(' ') +
           (strips ? pack.nameOf(PackLevel::strip) : pack.pieceName());
}

QString newUnit(const PackConfig& next) {
    return next.sellsByStrip() && next.piecesPerStrip() == 1 ? next.nameOf(PackLevel::strip)
                                                             : next.pieceName();
}

QString holdingTitle(const PackHolding& holding) {
    QStringList parts;
    if (!holding.batchNumber.isEmpty())
        parts.append(displayBatchNumber(holding.batchNumber, holding.receivedAt));
    const QString& expiry = holding.expiryDate;
    // Year first, month at position 5: "2027-03-31" becomes "03/2027". Text of six characters or
    // fewer is shown unchanged.
    parts.append(expiry.size() > 6 ? expiry.mid(5, 2) + QLatin1Char('/') + expiry.left(4) : expiry);
    if (!holding.warehouseName.isEmpty())
        parts.append(holding.warehouseName);
    return parts.join(QStringLiteral(" · "));
}

QHash<QString, std::int64_t> newCosts(const QList<PackHolding>& holdings,
                                      const QHash<QString, std::int64_t>& counts) {
    QHash<QString, std::pair<std::int64_t, std::int64_t>> totals;  // old, new per batch
    QHash<QString, std::int64_t> cost;
    for (const PackHolding& h : holdings) {
        auto& t = totals[h.batchId];
        t.first += h.oldQty;
        // A holding without an entry in counts keeps its old quantity. Summing first matters
        // because one batch can have several holdings but gets a single cost.
        t.second += counts.value(h.key(), h.oldQty);
        cost.insert(h.batchId, h.unitCostIqd);
    }
    QHash<QString, std::int64_t> out;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        const std::int64_t unit = cost.value(it.key());
        const auto [oldTotal, newTotal] = it.value();
        // Adding newTotal before dividing by twice newTotal rounds halves up in whole numbers:
        // cost 25 over 10 old and 20 new pieces is (500 + 20) / 40 = 13, for 12.5. The test on
        // newTotal also prevents a division by zero.
        out.insert(it.key(), newTotal >= 1 && newTotal != oldTotal
                                 ? (2 * unit * oldTotal + newTotal) / (2 * newTotal)
                                 : unit);
    }
    return out;
}

QStringList priceNote(const PackProduct& product, const PackConfig& next,
                      const ProposedPrices& proposed) {
    struct Line {
        QString label;
        std::optional<std::int64_t> before;
        std::optional<std::int64_t> after;
    };
    QList<Line> lines{{QStringLiteral("سعر ال") + next.nameOf(PackLevel::strip),
                       product.stripPriceIqd, proposed.stripPriceIqd}};
    const PackConfig& current = product.pack;
    if (current.stripsPerBox() > 1 || next.stripsPerBox() > 1) {
        std::optional<std::int64_t> box = product.boxPriceIqd;
        // A boxed pack without its own box price is compared at strip price times strips, so 500 ×
        // 3 counts as 1500 and no change is reported if 1500 is proposed.
        if (!box && current.stripsPerBox() >= 2)
            box = product.stripPriceIqd * current.stripsPerBox();
        lines.append({QStringLiteral("سعر العلبة"), box, proposed.boxPriceIqd});
    }
    QStringList out;
    for (const Line& line : lines) {
        if (line.before != line.after)
            out.append(line.label + QStringLiteral(": ") + priceText(line.after) +
                       QStringLiteral(" بدل ") + priceText(line.before));
    }
    if (!out.isEmpty())
        out.append(QStringLiteral("تُعدَّل من النموذج بعد التصحيح إن أردت غيرها."));
    return out;
}

}  // namespace velora::pack_correction_view

namespace velora {

PackCorrectionViewHolder::PackCorrectionViewHolder(ProviderContainer& container, QString productId,
                                                   QObject* parent)
    : StateHolder<PackCorrectionState>(PackCorrectionState{}, parent),
      m_container(container),
      m_productId(std::move(productId)) {
    load();
}

void PackCorrectionViewHolder::load() {
    // Everything the coroutine needs arrives as a parameter, since captures would die with the
    // lambda object while the coroutine is suspended. The container is a reference and has to
    // outlive the read.
    auto run = [](QPointer<PackCorrectionViewHolder> self, ProviderContainer& container,
                  QString productId) -> QCoro::Task<> {
        const auto repository = container.read(packCorrectionRepositoryProvider);
        std::optional<PackProduct> product;
        QList<PackHolding> holdings;
        try {
            auto reading = repository->product(productId);
            product = co_await std::move(reading);
            auto listing = repository->holdings(productId);
            holdings = co_await std::move(listing);
        } catch (const std::exception&) {
            // A failure in either read drops the product, so it is never published without the
            // holdings that belong to it.
            product.reset();
        }
        if (!self)
            co_return;
        // Must be worked out before m_product is overwritten. A reread that replaces a known
        // product reports false.
        const bool first = !self->m_product && product;
        self->m_product = product;
        self->m_holdings = holdings;
        self->m_loaded = true;
        emit self->loaded(first);
    };
    runUnawaited(run(this, m_container, m_productId));
}

void PackCorrectionViewHolder::correct(PostingContext posting, QHash<QString, std::int64_t> counts,
                                       ProposedPrices prices, PackCorrectionReason reason,
                                       PackConfig next) {
    if (state().busy || !m_product)
        return;
    // Set before the task starts, so that a second call stops at the busy test above.
    setState(PackCorrectionState{.busy = true, .error = std::nullopt});
    auto run = [](QPointer<PackCorrectionViewHolder> self, ProviderContainer& container,
                  QString productId, PostingContext posting, PackConfig current,
                  QList<PackHolding> holdings, QHash<QString, std::int64_t> counts,
                  ProposedPrices prices, PackCorrectionReason reason,
                  PackConfig next) -> QCoro::Task<> {
        const auto repository = container.read(packCorrectionRepositoryProvider);
        auto task = repository->correct(posting, current, holdings, counts, prices, productId,
                                        reason, next);
        const PackCorrectionResult result = co_await std::move(task);
        if (!self)
            co_return;
        if (result.succeeded()) {
            // busy stays true after a success, so this holder accepts no further correction.
            emit self->corrected(result.message());
            co_return;
        }
        self->setState(PackCorrectionState{.busy = false, .error = result.message()});
        // The reread leaves the state alone, so the refusal text stays visible beside the fresh
        // numbers.
        if (result.failure == PackCorrectionFailure::stale)
            self->load();
    };
    runUnawaited(run(this, m_container, m_productId, std::move(posting), m_product->pack,
                     m_holdings, std::move(counts), std::move(prices), reason, std::move(next)));
}

}  // namespace velora
