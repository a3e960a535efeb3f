/*
 * Prepares a draft's aliases for storage and checks its pack and level prices, without touching a
 * database.
 */
#include "data/catalogue/product_draft.h"

#include "domain/catalogue/catalogue_search.h"

namespace velora {

// Text that splits into no alias at all is stored as none, not as an empty text.
std::optional<QString> ProductDraft::storedAliases() const {
    const QStringList aliases = splitAliases(searchAliases);
    if (aliases.isEmpty())
        return std::nullopt;
    return aliases.join(QStringLiteral("، "));
}

// Bounds come first, so the multiplication below uses a strip count of at most 1000.
std::optional<QString> ProductDraft::packProblem() const {
    if (stripsPerBox < 1 || stripsPerBox > 1000)
        return QStringLiteral("العدد في العلبة بين ١ و ١٠٠٠");
    if (piecesPerStrip < 1 || piecesPerStrip > 1000)
        return QStringLiteral("عدد الحبات في الشريط بين ١ و ١٠٠٠");
    if (boxPriceIqd && *boxPriceIqd < 1)
        return QStringLiteral("سعر العلبة يكون أكبر من صفر");
    // With strips at 500 and 10 in a box, 5000 passes and 5001 is refused.
    if (boxPriceIqd && *boxPriceIqd > stripPriceIqd * stripsPerBox)
        return QStringLiteral("سعر العلبة أعلى من سعر أشرطتها مجتمعة");
    if (piecePriceIqd && *piecePriceIqd < 1)
        return QStringLiteral("سعر الحبة يكون أكبر من صفر");
    if (piecePriceIqd && *piecePriceIqd > stripPriceIqd)
        return QStringLiteral("سعر الحبة أعلى من سعر الشريط كاملاً");
    return std::nullopt;
}

}  // namespace velora
