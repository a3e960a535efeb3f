#pragma once

#include "domain/catalogue/dosage_form.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

namespace velora {

// The pack levels, largest first.
enum class PackLevel { box, strip, piece };

namespace pack_level {
QString toString(PackLevel level);
}

// A count or pair of counts that does not make a pack: a programming error
// of the caller, which passes validated counts.
class PackArgumentError : public std::invalid_argument {
public:
    PackArgumentError(QString name, std::int64_t value, const QString& message)
        : std::invalid_argument(message.toStdString()),
          m_name(std::move(name)),
          m_value(value),
          m_message(message) {}
    // The parameter, or empty when the pair as a whole is refused.
    const QString& name() const { return m_name; }
    std::int64_t value() const { return m_value; }
    const QString& message() const { return m_message; }

private:
    QString m_name;
    std::int64_t m_value;
    QString m_message;
};

// The Arabic name of one piece of a dosage form ("حبة", "أمبولة", …).
QString pieceNameFor(DosageForm form);

// Box, strip and piece of one product. Stock is always counted in pieces.
class PackConfig {
public:
    // Throws PackArgumentError when a count is below 1 (stripsPerBox first).
    explicit PackConfig(DosageForm form, std::int64_t stripsPerBox = 1,
                        std::int64_t piecesPerStrip = 1);

    // From the stored pair (pieces per box, pieces per strip). Throws
    // PackArgumentError unless the box is a whole number (≥ 1) of strips.
    static PackConfig fromPieces(DosageForm form, std::int64_t piecesPerBox,
                                 std::int64_t piecesPerStrip);
    // Like fromPieces, but none on a refused pair and for a one-piece box.
    static std::optional<PackConfig> splitOrNull(DosageForm form, std::int64_t piecesPerBox,
                                                 std::int64_t piecesPerStrip);

    std::int64_t stripsPerBox() const { return m_stripsPerBox; }
    std::int64_t piecesPerStrip() const { return m_piecesPerStrip; }
    bool sellsByStrip() const { return m_sellsByStrip; }
    const QString& pieceName() const { return m_pieceName; }

    QList<PackLevel> levels() const;
    bool isSplit() const { return levels().size() > 1; }
    bool offers(PackLevel level) const { return levels().contains(level); }
    std::int64_t factor(PackLevel level) const;
    QString nameOf(PackLevel level) const;
    PackLevel defaultSaleLevel() const;
    PackLevel defaultBuyLevel() const;
    // (whole strips, leftover pieces) of |pieces|.
    std::pair<std::int64_t, std::int64_t> split(std::int64_t pieces) const;

    // "2 شريط + 5 حبة", "−2 شريط + 5 حبة", "0 شريط".
    QString formatStock(std::int64_t pieces) const;
    // "2+5".
    QString formatShort(std::int64_t pieces) const;
    // "0", "+1 شريط + 2 حبة", "−5 حبة".
    QString formatDelta(std::int64_t pieces) const;

    // "PackConfig(3 × 10 حبة)".
    QString toString() const;

    friend bool operator==(const PackConfig&, const PackConfig&) = default;

private:
    std::int64_t m_stripsPerBox;
    std::int64_t m_piecesPerStrip;
    bool m_sellsByStrip;
    QString m_pieceName;
};

inline size_t qHash(const PackConfig& pack, size_t seed = 0) {
    return qHashMulti(seed, pack.stripsPerBox(), pack.piecesPerStrip(), pack.sellsByStrip(),
                      pack.pieceName());
}

// The suggested price of one piece from the strip price and the margin.
std::int64_t suggestPiecePrice(std::int64_t marginPct, std::int64_t piecesPerStrip,
                               std::int64_t stripPriceIqd);

// A posted line's quantity as sold: "3 شريط", or "15/10 شريط" when the pieces
// are not a whole number of units.
QString soldQuantityLabel(std::int64_t unitFactor, std::int64_t pieces, const QString& unitName);

}  // namespace velora
