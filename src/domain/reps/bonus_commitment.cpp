/*
 * Derives the state of a bonus commitment from its promised and settled figures, and sums a list
 * of them for the worklist. The kind picks which pair of figures counts, pieces or dinars, and the
 * other pair is ignored. What remains decides whether a commitment is open, and only an open one
 * has an age. The worklist counts rest on that same age, so a change to its limits moves the late
 * and due-soon figures too.
 */
#include "domain/reps/bonus_commitment.h"

#include "domain/common/iqd.h"

#include <QSet>

namespace velora {

namespace bonus_kind {

QString wire(BonusKind kind) {
    return kind == BonusKind::cash ? QStringLiteral("cash") : QStringLiteral("goods");
}

QString label(BonusKind kind) {
    return kind == BonusKind::cash ? QStringLiteral("نقدي") : QStringLiteral("عيني");
}

// Never fails, so a misspelt or empty text silently becomes a goods commitment.
BonusKind fromWire(const QString& wire) {
    return wire == QLatin1String("cash") ? BonusKind::cash : BonusKind::goods;
}

}  // namespace bonus_kind

namespace bonus_entry_type {

QString wire(BonusEntryType type) {
    switch (type) {
        case BonusEntryType::goodsIn:
            return QStringLiteral("goods_in");
        case BonusEntryType::cashIn:
            return QStringLiteral("cash_in");
        case BonusEntryType::writeOff:
            return QStringLiteral("write_off");
        case BonusEntryType::cancel:
            return QStringLiteral("cancel");
        case BonusEntryType::reversal:
            return QStringLiteral("reversal");
    }
    // Reached only by a value outside the enum, since the switch covers each named one.
    return QStringLiteral("goods_in");
}

}  // namespace bonus_entry_type

namespace bonus_age {

QString label(BonusAge age) {
    switch (age) {
        case BonusAge::late:
            return QStringLiteral("متأخر");
        case BonusAge::dueSoon:
            return QStringLiteral("يستحق قريباً");
        case BonusAge::onTime:
            return QStringLiteral("في الموعد");
    }
    return QString();
}

}  // namespace bonus_age

std::int64_t bonusWholeDaysBetween(const QDate& from, const QDate& to) {
    return from.daysTo(to);
}

// Not clamped: 12 settled against 10 promised gives -2, which isOpen treats as paid up.
std::int64_t BonusCommitment::remaining() const {
    return isGoods() ? promisedQty - settledQty : promisedAmountIqd - settledAmountIqd;
}

std::int64_t BonusCommitment::settled() const {
    return isGoods() ? settledQty : settledAmountIqd;
}

std::int64_t BonusCommitment::promised() const {
    return isGoods() ? promisedQty : promisedAmountIqd;
}

double BonusCommitment::progress() const {
    const std::int64_t whole = promised();
    // Guards the division, and lets a commitment that promised nothing show as complete.
    if (whole == 0)
        return 1.0;
    return static_cast<double>(settled()) / static_cast<double>(whole);
}

QString BonusCommitment::quantityLabel(std::int64_t pieces) const {
    if (pack)
        return pack->formatStock(pieces);
    return Iqd::format(pieces) + QStringLiteral(" قطعة");
}

std::optional<BonusAge> BonusCommitment::ageOn(const QDate& day) const {
    if (!isOpen())
        return std::nullopt;
    // Without an expected date an open commitment can never become late.
    if (!expectedBy)
        return BonusAge::onTime;
    const std::int64_t d = bonusWholeDaysBetween(day, *expectedBy);
    if (d < 0)
        return BonusAge::late;
    // Both ends belong to due soon: 0 days (expected today) and 13 days. At 14 days it is on time,
    // and one day past the date it is late.
    if (d <= 13)
        return BonusAge::dueSoon;
    return BonusAge::onTime;
}

std::int64_t BonusCommitment::lateDaysOn(const QDate& day) const {
    // The last two tests are isOpen turned round, so a closed or paid commitment reports no
    // lateness. Expected on the 10th and asked on the 15th, the difference is -5 and the result 5.
    if (!expectedBy || remaining() <= 0 || closedByDecision)
        return 0;
    const std::int64_t d = bonusWholeDaysBetween(day, *expectedBy);
    return d < 0 ? -d : 0;
}

BonusWorklistCounts BonusWorklistCounts::from(const QList<BonusCommitment>& commitments,
                                              const QDate& day) {
    BonusWorklistCounts counts;
    QSet<QString> reps;
    for (const BonusCommitment& c : commitments) {
        ++counts.all;
        // The set keeps each representative once however many commitments they have, closed ones
        // included.
        reps.insert(c.repId);
        // Commitments that are not open have no age: they count in the total but in neither late
        // nor due soon.
        if (const auto age = c.ageOn(day)) {
            if (*age == BonusAge::late)
                ++counts.late;
            else if (*age == BonusAge::dueSoon)
                ++counts.dueSoon;
        }
        // Pieces and dinars go into separate sums because adding them together would mean nothing.
        if (c.isGoods()) {
            ++counts.goods;
            counts.owedPieces += c.remaining();
        } else {
            ++counts.cash;
            counts.owedIqd += c.remaining();
        }
    }
    counts.reps = reps.size();
    return counts;
}

}  // namespace velora
