/*
 * Converts between the strips staff type and the pieces stored, and prices the difference from the
 * expected stock.
 */
#include "domain/inventory/stocktake_line.h"

#include <algorithm>

namespace velora {

std::int64_t StocktakeLine::varianceIqd() const {
    if (!countedPieces)
        return 0;
    return (*countedPieces - expectedPieces) * unitCostIqd;
}

bool StocktakeLine::hasVariance() const {
    return countedPieces && *countedPieces != expectedPieces;
}

std::int64_t StocktakeLine::loosePieces() const {
    // Guards against a negative remainder when the expected stock is below zero.
    if (!pack || expectedPieces <= 0)
        return 0;
    return expectedPieces % pack->piecesPerStrip();
}

std::int64_t StocktakeLine::piecesFor(std::int64_t typed) const {
    if (!pack)
        return typed;
    // With 10 pieces per strip and 23 expected, typing 2 means 23 pieces, so no variance arises.
    return typed * pack->piecesPerStrip() + loosePieces();
}

std::optional<std::int64_t> StocktakeLine::countedInBox() const {
    if (!countedPieces)
        return std::nullopt;
    if (!pack)
        return *countedPieces;
    // Division drops part strips: 27 counted, with 3 loose, shows 2.
    return std::max<std::int64_t>(0, (*countedPieces - loosePieces()) / pack->piecesPerStrip());
}

}  // namespace velora
