/*
 * Describes how a box divides into strips and pieces, and turns piece counts into levels, names
 * and display texts. The constructor checks both counts and the factories go through it, so split
 * can divide by the pieces per strip. levels decides which levels exist, and offers, the default
 * levels and splitOrNull follow from it. split breaks a count into strips and leftover pieces for
 * the stock formatters, which put the sign back themselves. The free functions at the end work
 * from plain numbers.
 */
#include "domain/catalogue/pack_config.h"

#include "domain/common/iqd.h"

#include <cstdlib>

namespace velora {

namespace {

const QString kMinus = QStringLiteral("\u2212");

}  // namespace

QString pack_level::toString(PackLevel level) {
    switch (level) {
        case PackLevel::box:
            return QStringLiteral("PackLevel.box");
        case PackLevel::strip:
            return QStringLiteral("PackLevel.strip");
        case PackLevel::piece:
            break;
    }
    return QStringLiteral("PackLevel.piece");
}

QString pieceNameFor(DosageForm form) {
    switch (form) {
        case DosageForm::tablet:
        case DosageForm::capsule:
        case DosageForm::lozenge:
        case DosageForm::gummy:
            return QStringLiteral("حبة");
        case DosageForm::ampule:
            return QStringLiteral("أمبولة");
        case DosageForm::vial:
            return QStringLiteral("فيال");
        case DosageForm::suppository:
            return QStringLiteral("تحميلة");
        case DosageForm::sachet:
            return QStringLiteral("كيس");
        case DosageForm::patch:
            return QStringLiteral("لصقة");
        default:
            return QStringLiteral("وحدة");
    }
}

// A strip of several pieces is sold by strip whatever the form. Tablets and capsules are too, even
// at one piece per strip, which affects both the level names and the default sale level.
PackConfig::PackConfig(DosageForm form, std::int64_t stripsPerBox, std::int64_t piecesPerStrip)
    : m_stripsPerBox(stripsPerBox),
      m_piecesPerStrip(piecesPerStrip),
      m_sellsByStrip(piecesPerStrip > 1 || form == DosageForm::tablet ||
                     form == DosageForm::capsule),
      m_pieceName(pieceNameFor(form)) {
    if (stripsPerBox < 1)
        throw PackArgumentError(QStringLiteral("stripsPerBox"), stripsPerBox,
                                QStringLiteral("must be ≥ 1"));
    if (piecesPerStrip < 1)
        throw PackArgumentError(QStringLiteral("piecesPerStrip"), piecesPerStrip,
                                QStringLiteral("must be ≥ 1"));
}

PackConfig PackConfig::fromPieces(DosageForm form, std::int64_t piecesPerBox,
                                  std::int64_t piecesPerStrip) {
    // The test for a strip below 1 comes first so that the remainder is never taken by zero. A box
    // of 0 would pass the remainder test, so the size comparison refuses it. 30 and 10 give 3
    // strips; 25 and 10 throw.
    if (piecesPerStrip < 1 || piecesPerBox < piecesPerStrip || piecesPerBox % piecesPerStrip != 0) {
        throw PackArgumentError(QString(), piecesPerBox,
                                QStringLiteral("a box of %1 is not a whole number of strips of %2")
                                    .arg(piecesPerBox)
                                    .arg(piecesPerStrip));
    }
    return PackConfig(form, piecesPerBox / piecesPerStrip, piecesPerStrip);
}

std::optional<PackConfig> PackConfig::splitOrNull(DosageForm form, std::int64_t piecesPerBox,
                                                  std::int64_t piecesPerStrip) {
    try {
        PackConfig pack = fromPieces(form, piecesPerBox, piecesPerStrip);
        // Only a 1 × 1 pack has a single level, so it gives none just like a refused pair.
        if (!pack.isSplit())
            return std::nullopt;
        return pack;
    } catch (const PackArgumentError&) {
        return std::nullopt;
    }
}

QList<PackLevel> PackConfig::levels() const {
    QList<PackLevel> list;
    // With one strip per box the strip already is the box, so no separate box level is listed. The
    // strip level is present in every pack.
    if (m_stripsPerBox > 1)
        list.append(PackLevel::box);
    list.append(PackLevel::strip);
    if (m_piecesPerStrip > 1)
        list.append(PackLevel::piece);
    return list;
}

std::int64_t PackConfig::factor(PackLevel level) const {
    switch (level) {
        case PackLevel::box:
            return m_stripsPerBox * m_piecesPerStrip;
        case PackLevel::strip:
            return m_piecesPerStrip;
        case PackLevel::piece:
            break;
    }
    return 1;
}

QString PackConfig::nameOf(PackLevel level) const {
    switch (level) {
        case PackLevel::box:
            return QStringLiteral("علبة");
        case PackLevel::piece:
            return m_pieceName;
        case PackLevel::strip:
            break;
    }
    if (!m_sellsByStrip)
        return m_pieceName;
    // A lone strip of several pieces is the whole box, so 1 × 10 tablets are called a box, while 3
    // × 10 keep the strip name.
    if (m_stripsPerBox == 1 && m_piecesPerStrip > 1)
        return QStringLiteral("علبة");
    return QStringLiteral("شريط");
}

PackLevel PackConfig::defaultSaleLevel() const {
    // Five ampoules in single-piece strips default to the box; 3 × 10 tablets default to the
    // strip.
    return !m_sellsByStrip && offers(PackLevel::box) ? PackLevel::box : PackLevel::strip;
}

PackLevel PackConfig::defaultBuyLevel() const {
    return offers(PackLevel::box) ? PackLevel::box : PackLevel::strip;
}

std::pair<std::int64_t, std::int64_t> PackConfig::split(std::int64_t pieces) const {
    // The sign is dropped here, so −25 at 10 per strip gives 2 and 5, and the formatters write one
    // minus before the whole text.
    const std::int64_t n = std::llabs(pieces);
    return {n / m_piecesPerStrip, n % m_piecesPerStrip};
}

QString PackConfig::formatStock(std::int64_t pieces) const {
    const auto [s, r] = split(pieces);
    QString text = (pieces < 0 ? kMinus : QString()) + Iqd::format(s) + QLatin1Char(' ') +
                   nameOf(PackLevel::strip);
    if (r != 0)
        text += QStringLiteral(" + ") + QString::number(r) + QLatin1Char(' ') + m_pieceName;
    return text;
}

QString PackConfig::formatShort(std::int64_t pieces) const {
    const auto [s, r] = split(pieces);
    QString text = (pieces < 0 ? kMinus : QString()) + Iqd::format(s);
    if (r != 0)
        text += QLatin1Char('+') + QString::number(r);
    return text;
}

QString PackConfig::formatDelta(std::int64_t pieces) const {
    // Zero is answered first because both parts below would be left out, leaving a bare plus sign.
    if (pieces == 0)
        return QStringLiteral("0");
    const auto [s, r] = split(pieces);
    QStringList parts;
    if (s > 0)
        parts.append(Iqd::format(s) + QLatin1Char(' ') + nameOf(PackLevel::strip));
    if (r > 0)
        parts.append(QString::number(r) + QLatin1Char(' ') + m_pieceName);
    return (pieces < 0 ? kMinus : QStringLiteral("+")) + parts.join(QStringLiteral(" + "));
}

QString PackConfig::toString() const {
    return QStringLiteral("PackConfig(%1 × %2 %3)")
        .arg(m_stripsPerBox)
        .arg(m_piecesPerStrip)
        .arg(m_pieceName);
}

std::int64_t suggestPiecePrice(std::int64_t marginPct, std::int64_t piecesPerStrip,
                               std::int64_t stripPriceIqd) {
    const std::int64_t p = piecesPerStrip;
    const std::int64_t s = stripPriceIqd;
    if (p < 2)
        return s;
    if (s <= 0)
        return 0;
    const std::int64_t m = marginPct < 0 ? 0 : marginPct;
    // v is the marked-up strip price times 100, which keeps the arithmetic in integers. The step
    // grows with the price per piece: 250 from 500 dinars, 50 from 100, otherwise 25.
    const std::int64_t v = s * (100 + m);
    const std::int64_t step = v >= p * 50'000 ? 250 : v >= p * 10'000 ? 50 : 25;
    // Rounds the price per piece to the nearest step, halves going up. A strip at 1000 with 10
    // pieces and 25% margin comes to 125 per piece, step 50, so 150.
    std::int64_t price = ((2 * v + 100 * p * step) / (2 * 100 * p * step)) * step;
    if (price < step)
        price = step;
    if (price < s)
        return price;
    // When a piece would cost as much as the strip or more, 80% of the strip price is used,
    // rounded to the step. A strip at 250 with 2 pieces and 100% margin first gives 250, then 200.
    const std::int64_t fallback = ((8 * s + 5 * step) / (10 * step)) * step;
    return fallback < step ? step : fallback;
}

QString soldQuantityLabel(std::int64_t unitFactor, std::int64_t pieces, const QString& unitName) {
    // The factor is tested before the remainder to avoid dividing by zero; a factor of 0 or less
    // falls through to the fraction form.
    if (unitFactor > 0 && pieces % unitFactor == 0)
        return QString::number(pieces / unitFactor) + QLatin1Char(' ') + unitName;
    return QString::number(pieces) + QLatin1Char('/') + QString::number(unitFactor) +
           QLatin1Char(' ') + unitName;
}

}  // namespace velora
