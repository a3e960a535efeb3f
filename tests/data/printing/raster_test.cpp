/*
 * Checks how pixels become printable dots. Colour input is laid over white, turned into a grey
 * value and cut at a threshold, then packed into rows of bits. The later tests work on finished
 * rasters, trimming empty rows from the bottom and splitting the height into bands, and check by
 * pointer that the results share the bytes of the source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/printing/argument_error.h"
#include "data/printing/raster.h"

namespace velora {
namespace {

// Flattens the pixels into bytes in the order red, green, blue, alpha. The parts must lie within 0
// to 255, because the cast keeps just the low eight bits.
std::vector<std::uint8_t> pixels(std::initializer_list<std::array<int, 4>> list) {
    std::vector<std::uint8_t> out;
    for (const auto& p : list) {
        for (int c : p) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return out;
}

TEST(RasterTest, ThresholdsLuminanceOverWhite) {
    struct Case {
        std::array<int, 4> rgba;
        int grey;
        bool black;
    };
    // A grey below 128 prints as black. Fractions are cut off: pure green weighs 0.587 * 255 =
    // 149.7 and reads as 149. Alpha mixes with white, so black at alpha 128 gives 255 - 128 = 127,
    // black, while alpha 127 gives 128, white.
    const Case cases[] = {
        {{0, 0, 0, 255}, 0, true},
        {{127, 127, 127, 255}, 127, true},
        {{128, 128, 128, 255}, 128, false},
        {{255, 0, 0, 255}, 76, true},
        {{0, 255, 0, 255}, 149, false},
        // Transparent black is white paper; half-transparent black is grey.
        {{0, 0, 0, 0}, 255, false},
        {{0, 0, 0, 128}, 127, true},
        {{0, 0, 0, 127}, 128, false},
    };
    for (const Case& c : cases) {
        const auto px = pixels({c.rgba});
        EXPECT_EQ(GreyscaleImage::fromRgba(px.data(), px.size(), 1, 1).pixels()[0], c.grey);
        EXPECT_EQ(Raster::fromRgba(px.data(), px.size(), 1, 1).dot(0, 0), c.black);
        // The same pixel as QImage holds it natively, on a row padded to 8
        // bytes with ink that must not count.
        const std::uint32_t argb = std::uint32_t(c.rgba[3]) << 24 | std::uint32_t(c.rgba[0]) << 16 |
                                   std::uint32_t(c.rgba[1]) << 8 | std::uint32_t(c.rgba[2]);
        const std::uint32_t row[2] = {argb, 0xFF000000u};
        std::uint8_t bytes[8];
        // Copying the words as memory keeps the machine's own byte order, which is how a 32-bit
        // QImage row is laid out.
        std::memcpy(bytes, row, sizeof bytes);
        EXPECT_EQ(Raster::fromArgb32(bytes, sizeof bytes, 1, 1).dot(0, 0), c.black);
    }
    std::uint8_t none[4] = {};
    // A row of 3 bytes cannot hold even one pixel of 4 bytes, so it is refused before reading.
    EXPECT_THROW(Raster::fromArgb32(none, 3, 1, 1), ArgumentError);
}

TEST(RasterTest, PacksEightDotsToAByteLeftmostFirst) {
    std::vector<std::uint8_t> px(4 * 10, 255);
    // Dots 0 and 7 set the outer bits of the first byte, 0x81. Dots 8 and 9 set the top two bits
    // of the second, 0xC0, and the six bits beyond the width stay clear.
    for (int x : {0, 7, 8, 9}) {
        px[4 * x] = px[4 * x + 1] = px[4 * x + 2] = 0;
    }
    const Raster r = Raster::fromRgba(px.data(), px.size(), 10, 1);
    EXPECT_EQ(r.bytesPerRow(), 2);
    EXPECT_EQ(r.bytes(), QByteArray::fromHex("81c0"));
}

TEST(RasterTest, RefusesTooFewBytes) {
    // One byte short of the 3 * 2 * 4 = 24 that the size asks for.
    std::vector<std::uint8_t> px(4 * 6 - 1, 255);
    try {
        Raster::fromRgba(px.data(), px.size(), 3, 2);
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("rgba is 23 bytes; need 24 for 3x2"));
    }
    EXPECT_THROW(GreyscaleImage::fromRgba(px.data(), px.size(), 3, 2), ArgumentError);
}

TEST(RasterTest, TrimBottomKeepsInkAndAtLeastOneRow) {
    Raster r = Raster::blank(16, 10);
    // Ink in row 4 keeps rows 0 to 4, hence a height of 5.
    r.setDot(3, 4, true);
    const Raster cut = r.trimBottom();
    EXPECT_EQ(cut.height(), 5);
    EXPECT_EQ(cut.data(), r.data());  // a view, not a copy

    EXPECT_EQ(Raster::blank(16, 10).trimBottom().height(), 1);
    Raster full = Raster::blank(16, 3);
    full.setDot(15, 2, true);
    EXPECT_EQ(full.trimBottom().height(), 3);

    std::vector<std::uint8_t> px(4 * 2 * 4, 255);
    px[4 * 2 * 1] = 0;  // row 1, pixel 0: dark
    px[4 * 2 * 1 + 1] = 0;
    px[4 * 2 * 1 + 2] = 0;
    EXPECT_EQ(GreyscaleImage::fromRgba(px.data(), px.size(), 2, 4).trimBottom().height(), 2);
    std::vector<std::uint8_t> white(4 * 2 * 4, 255);
    EXPECT_EQ(GreyscaleImage::fromRgba(white.data(), white.size(), 2, 4).trimBottom().height(), 1);
}

TEST(RasterTest, BandsAreViewsOfAtMost128Rows) {
    // 576 dots take 72 bytes a row, and 300 rows split into 128 + 128 + 44. The dot in row 128 is
    // therefore row 0 of the second band, whose data starts 128 * 72 bytes into the raster.
    Raster r = Raster::blank(576, 300);
    r.setDot(0, 128, true);
    const auto bands = r.bands();
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].height(), 128);
    EXPECT_EQ(bands[1].height(), 128);
    EXPECT_EQ(bands[2].height(), 44);
    EXPECT_EQ(bands[1].data(), r.data() + 128 * 72);
    EXPECT_TRUE(bands[1].dot(0, 0));
    // An exact multiple of 128 gives no empty band at the end.
    EXPECT_EQ(Raster::blank(576, 256).bands().size(), 2u);
}

}  // namespace
}  // namespace velora
