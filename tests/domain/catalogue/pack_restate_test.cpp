// Restating stock in a new pack and the prices proposed for it.

#include "domain/catalogue/pack_restate.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks what happens to stock and prices when a product's pack changes. The pack helper builds
// tablet packs from strips per box and pieces per strip, and both tables write packs as such
// pairs. restatePieces carries a piece count into the new pack, and pricesAfterPack proposes box,
// piece and strip prices for it.
PackConfig pack(std::int64_t strips, std::int64_t pieces) {
    return PackConfig(DosageForm::tablet, strips, pieces);
}

struct RestateCase {
    std::int64_t pieces;
    std::pair<int, int> from;
    std::pair<int, int> to;
    std::int64_t expected;
};

TEST(RestatePieces, KeepsBoxesStripsAndLoosePieces) {
    // Containers are counted in the old pack and refilled at the new size. 47 in 3 × 10 is 30 + 10
    // + 7, which becomes 36 + 12 + 7 = 55. From 2 × 10 to 2 × 5, 19 is one strip and 9 loose, so 5
    // + 9 = 14. Zero and negative counts pass through unchanged.
    const RestateCase cases[] = {
        {47, {3, 10}, {3, 12}, 55},  // 1 box + 1 strip + 7 loose
        {25, {1, 10}, {3, 10}, 65},  // 2 strips become 2 boxes, 5 loose stay
        {7, {1, 1}, {1, 10}, 70},    // every old piece is a container
        {0, {3, 10}, {3, 12}, 0},   {-4, {3, 10}, {3, 12}, -4},
        {47, {3, 10}, {3, 10}, 47},  // same pack
        {19, {2, 10}, {2, 5}, 14},   // loose pieces stay loose, never fill a strip
    };
    for (const RestateCase& c : cases) {
        EXPECT_EQ(restatePieces(c.pieces, pack(c.from.first, c.from.second),
                                pack(c.to.first, c.to.second)),
                  c.expected)
            << c.pieces << " from " << c.from.first << "x" << c.from.second;
    }
}

// An empty box or piece price means none is stored, while the strip price is required.
struct PriceCase {
    const char* what;
    std::optional<std::int64_t> box;
    std::pair<int, int> from;
    std::optional<std::int64_t> piece;
    std::int64_t strip;
    std::pair<int, int> to;
    ProposedPrices expected;
};

TEST(PricesAfterPack, TheBoxKeepsItsPrice) {
    using O = std::optional<std::int64_t>;
    // The base is the box price, or strip price times old strips. A new strip count divides it:
    // 10000 / 3 is rounded to 3500. An unchanged count keeps the strip price, so 8000 over 3
    // strips stays at 3000. One strip per box leaves the box price empty, and one piece per strip
    // clears the piece price.
    const PriceCase cases[] = {
        {"base 10,000 over 3 strips", 10000, {1, 10}, 100, 10000, {3, 10}, {10000, 100, 3500}},
        {"one strip per box takes the box price",
         9000,
         {3, 10},
         100,
         3000,
         {1, 10},
         {O{}, 100, 9000}},
        {"no box price: strip × strips", O{}, {3, 10}, O{}, 3000, {1, 30}, {O{}, O{}, 9000}},
        {"only the pieces change", O{}, {3, 10}, 150, 3000, {3, 1}, {9000, O{}, 3000}},
        {"pieces change, piece price kept", 8000, {3, 10}, 150, 3000, {3, 12}, {8000, 150, 3000}},
        {"base of 0 gives a strip price of 0", O{}, {1, 10}, O{}, 0, {2, 10}, {0, O{}, 0}},
        {"1 × 10 at 5,000 to 2 strips", O{}, {1, 10}, O{}, 5000, {2, 10}, {5000, O{}, 2500}},
    };
    for (const PriceCase& c : cases) {
        const ProposedPrices got = pricesAfterPack(c.box, pack(c.from.first, c.from.second),
                                                   c.piece, c.strip, pack(c.to.first, c.to.second));
        EXPECT_EQ(got.boxPriceIqd, c.expected.boxPriceIqd) << c.what;
        EXPECT_EQ(got.piecePriceIqd, c.expected.piecePriceIqd) << c.what;
        EXPECT_EQ(got.stripPriceIqd, c.expected.stripPriceIqd) << c.what;
    }
}

}  // namespace
}  // namespace velora
